// km730s-gallery: every control in every state.
//   km730s-gallery                       interactive window
//   km730s-gallery --screenshot FILE     renders the window into FILE and exits
//   km730s-gallery --sheet FILE          the skin images enlarged on one sheet
#include <QApplication>
#include <QCommandLineParser>
#include <QTimer>
#include <cstdio>

#include "controls/Skin.h"
#include "gallery/GalleryWindow.h"
#include "gallery/SkinSheet.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("km730s-gallery"));
  QCommandLineParser parser;
  parser.addHelpOption();
  const QCommandLineOption screenshot(QStringLiteral("screenshot"), QStringLiteral("Render the gallery into FILE."),
                                      QStringLiteral("FILE"));
  const QCommandLineOption sheet(QStringLiteral("sheet"), QStringLiteral("Render the skin contact sheet into FILE."),
                                 QStringLiteral("FILE"));
  parser.addOption(screenshot);
  parser.addOption(sheet);
  parser.process(app);

  if (parser.isSet(sheet)) {
    const bool saved = km730s::RenderSkinSheet().save(parser.value(sheet));
    if (!saved) std::fprintf(stderr, "cannot write %s\n", qPrintable(parser.value(sheet)));
    if (!parser.isSet(screenshot)) return saved ? 0 : 1;
  }

  km730s::GalleryWindow window;
  window.setWindowIcon(km730s::SkinIcon(km730s::kIconApp));
  window.show();
  if (!parser.isSet(screenshot)) return app.exec();

  // Let the window map and every posted event and paint run, then pose the
  // states and let those settle too before taking the picture.
  int result = 1;
  QTimer::singleShot(0, &window, [&] {
    window.ApplyShowcaseStates();
    QTimer::singleShot(50, &window, [&] {
      const QString file = parser.value(screenshot);
      result = window.Snapshot().save(file) ? 0 : 1;
      if (result != 0) std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
      app.quit();
    });
  });
  app.exec();
  return result;
}
