/*
 * Keeps the panel's profile in one QSettings store, chosen at construction and used by all readers
 * and writers. Numbers are stored as decimal text. Writers sync at once, so a change goes to the
 * file without waiting for the object to be destroyed. ProfileProblem is static so that it can run
 * before an object opens the store.
 */
#include "app/PanelSettings.h"

#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>
#include <cstdlib>

#include "eq/EqEditing.h"

namespace km730s {

namespace {
constexpr const char* kSection = "U_FONT_SECTION";
constexpr const char* kChannelKey = "strcontroltype";
constexpr const char* kLanguageKey = "strcurrentMenu";
constexpr const char* kBandCurvesKey = "View/bandCurves";
constexpr const char* kOrganization = "Tarnovel";
constexpr const char* kApplication = "KM730S";

// The files the per-user store reads: the user's, then the system's, each
// named after the application and after the organization.
QStringList DefaultProfileFiles() {
  QStringList files;
  for (const QString& folder : QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation)) {
    // For the folder /home/u/.config this gives /home/u/.config/Tarnovel/KM730S.conf and then
    // /home/u/.config/Tarnovel.conf. QSettings falls back to the second for keys the first lacks,
    // so both need checking.
    files << QStringLiteral("%1/%2/%3.conf").arg(folder, kOrganization, kApplication)
          << QStringLiteral("%1/%2.conf").arg(folder, kOrganization);
  }
  return files;
}

}  // namespace

PanelSettings::PanelSettings(const QString& iniPath)
    : settings_(iniPath.isEmpty() ? std::make_unique<QSettings>(kOrganization, kApplication)
                                  : std::make_unique<QSettings>(iniPath, QSettings::IniFormat)) {}

QString PanelSettings::ProfileProblem(const QString& iniPath) {
  for (const QString& file : iniPath.isEmpty() ? DefaultProfileFiles() : QStringList{iniPath}) {
    const QFileInfo info(file);  // follows links
    // A missing file is no problem, since the store then starts empty, and a dangling link counts
    // as missing. A directory is refused like a device.
    if (info.exists() && !info.isFile()) return QStringLiteral("settings file %1 is not a regular file").arg(file);
  }
  return {};
}

QString PanelSettings::ReadText(const QString& key) const {
  return settings_->value(QStringLiteral("%1/%2").arg(kSection, key)).toString();
}

void PanelSettings::WriteText(const QString& key, int value) {
  const QString text = QString::asprintf("%d", value);
  // Every status reply stores the view again: the file is written only when it changes.
  if (ReadText(key) == text) return;
  // A missing key reads as empty text, which no number prints as, so the first write gets past the
  // comparison.
  settings_->setValue(QStringLiteral("%1/%2").arg(kSection, key), text);
  settings_->sync();
}

int PanelSettings::ReadChannelSelection() const {
  return ChannelSelectionFromText(ReadText(kChannelKey).toStdString());
}

void PanelSettings::WriteChannelSelection(int selection) { WriteText(kChannelKey, selection); }

// atoi gives 0 for missing or non-numeric text, which LanguageFromSetting turns into English.
int PanelSettings::ReadLanguage() const { return std::atoi(ReadText(kLanguageKey).toLatin1().constData()); }

void PanelSettings::WriteLanguage(int language) { WriteText(kLanguageKey, language); }

// Only the exact text "1" means on. The key already carries its section, so it does not go through
// ReadText, which would put kSection in front.
bool PanelSettings::ReadBandCurves() const { return settings_->value(kBandCurvesKey).toString() == QLatin1String("1"); }

void PanelSettings::WriteBandCurves(bool shown) {
  settings_->setValue(kBandCurvesKey, QLatin1String(shown ? "1" : "0"));
  settings_->sync();
}

}  // namespace km730s
