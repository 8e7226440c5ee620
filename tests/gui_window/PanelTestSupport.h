#pragma once
// A main window on its own temporary profile, with dialogs answered by the test.
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>
#include <map>
#include <memory>

#include "app/CPanelDlg.h"
#include "app/PanelSettings.h"

namespace km730s {

using ProfileEntries = std::map<QString, QString>;

// One profile key of section "U_FONT_SECTION".
inline ProfileEntries Profile(const char* key, const QString& value) { return {{QString::fromLatin1(key), value}}; }

struct TestPanel {
  QTemporaryDir dir;
  QString ini;
  std::unique_ptr<PanelSettings> settings;
  std::unique_ptr<CPanelDlg> window;
  QString nextOpen;  // what the open / save dialogs answer
  QString nextSave;
  QStringList messages;

  // Loopback unless a test says otherwise: the defaults would reach the local network.
  static PanelOptions Loopback() {
    PanelOptions options;
    options.local = Ipv4{127, 0, 60, 1};
    options.receiver = QStringLiteral("127.0.60.2");
    return options;
  }

  explicit TestPanel(const ProfileEntries& profile = {}, const PanelOptions& options = Loopback()) {
    ini = dir.filePath(QStringLiteral("panel.ini"));
    {
      QSettings store(ini, QSettings::IniFormat);
      for (const auto& [key, value] : profile) store.setValue(QStringLiteral("U_FONT_SECTION/") + key, value);
    }
    settings = std::make_unique<PanelSettings>(ini);
    const Language language = LanguageFromSetting(settings->ReadLanguage());
    window = std::make_unique<CPanelDlg>(*settings, options, language);
    DialogHooks hooks;
    hooks.openFileName = [this](QWidget*) { return nextOpen; };
    hooks.saveFileName = [this](QWidget*) { return nextSave; };
    hooks.message = [this](QWidget*, const QString&, const QString& text) { messages << text; };
    window->SetDialogHooks(hooks);
  }

  QString Stored(const QString& key) const {
    QSettings store(ini, QSettings::IniFormat);
    return store.value(QStringLiteral("U_FONT_SECTION/") + key).toString();
  }

  template <typename T>
  T* Get(int id) const {
    T* control = window->ControlAs<T>(id);
    if (!control) qFatal("no control %d", id);
    return control;
  }
};

}  // namespace km730s
