// km730s-panel: the KM730S control panel.
#include <QStringList>
#include <cstdio>

#include "app/CPanelApp.h"
#include "app/PanelOptions.h"

int main(int argc, char** argv) {
  // Check the command line before Qt looks for a display, so --help and
  // --version and mistakes are answered on a terminal without one.
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  QString error;
  if (!km730s::ParsePanelOptions(arguments, &error)) {
    error.replace(QStringLiteral("<executable_name>"), QStringLiteral("km730s-panel"));
    const bool help = arguments.contains(QStringLiteral("--help")) || arguments.contains(QStringLiteral("-h")) ||
                      arguments.contains(QStringLiteral("--help-all")) ||
                      arguments.contains(QStringLiteral("--version"));
    std::fprintf(help ? stdout : stderr, "%s%s", error.toLocal8Bit().constData(), error.endsWith('\n') ? "" : "\n");
    return help ? 0 : 2;
  }
  km730s::CPanelApp app(argc, argv);
  return app.Run();
}
