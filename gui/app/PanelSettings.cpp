#include "app/PanelSettings.h"

#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>
#include <cstdlib>

#include "eq/EqEditing.h"
#include "search/RememberedReceivers.h"

namespace km730s {

namespace {
constexpr const char* kSection = "U_FONT_SECTION";
constexpr const char* kChannelKey = "strcontroltype";
constexpr const char* kLanguageKey = "strcurrentMenu";
constexpr const char* kAutoReconnectKey = "Link/autoReconnect";
constexpr const char* kReceiversArray = "Receivers";
constexpr const char* kBandCurvesKey = "View/bandCurves";
constexpr const char* kOrganization = "Tarnovel";
constexpr const char* kApplication = "KM730S";

// The files the per-user store reads: the user's, then the system's, each
// named after the application and after the organization.
QStringList DefaultProfileFiles() {
  QStringList files;
  for (const QString& folder : QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation)) {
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
  settings_->setValue(QStringLiteral("%1/%2").arg(kSection, key), text);
  settings_->sync();
}

int PanelSettings::ReadChannelSelection() const {
  return ChannelSelectionFromText(ReadText(kChannelKey).toStdString());
}

void PanelSettings::WriteChannelSelection(int selection) { WriteText(kChannelKey, selection); }

int PanelSettings::ReadLanguage() const { return std::atoi(ReadText(kLanguageKey).toLatin1().constData()); }

void PanelSettings::WriteLanguage(int language) { WriteText(kLanguageKey, language); }

bool PanelSettings::ReadBandCurves() const { return settings_->value(kBandCurvesKey).toString() == QLatin1String("1"); }

void PanelSettings::WriteBandCurves(bool shown) {
  settings_->setValue(kBandCurvesKey, QLatin1String(shown ? "1" : "0"));
  settings_->sync();
}

}  // namespace km730s

namespace km730s {

bool PanelSettings::ReadAutoReconnect() const { return settings_->value(kAutoReconnectKey).toString() == "1"; }

void PanelSettings::WriteAutoReconnect(bool on) {
  settings_->setValue(kAutoReconnectKey, QString::fromLatin1(on ? "1" : "0"));
  settings_->sync();
}

std::vector<DeviceEntry> PanelSettings::ReadReceivers() const {
  std::vector<DeviceEntry> stored;
  const int count = settings_->beginReadArray(kReceiversArray);
  // A hand-edited profile may claim any size: a few rows past ten are looked at, to skip bad ones.
  for (int i = 0; i < count && i < static_cast<int>(kMaxRememberedReceivers) * 4; ++i) {
    settings_->setArrayIndex(i);
    stored.push_back(DeviceEntry{
        settings_->value("address").toString().toStdString(), settings_->value("port").toString().toStdString(),
        settings_->value("model").toString().toStdString(), settings_->value("name").toString().toStdString()});
  }
  settings_->endArray();
  return SanitizeRemembered(stored);
}

void PanelSettings::WriteReceivers(const std::vector<DeviceEntry>& receivers) {
  settings_->remove(kReceiversArray);
  settings_->beginWriteArray(kReceiversArray, static_cast<int>(receivers.size()));
  for (int i = 0; i < static_cast<int>(receivers.size()); ++i) {
    const DeviceEntry& row = receivers[static_cast<std::size_t>(i)];
    settings_->setArrayIndex(i);
    settings_->setValue("address", QString::fromStdString(row.address));
    settings_->setValue("port", QString::fromStdString(row.port));
    settings_->setValue("model", QString::fromStdString(row.model));
    settings_->setValue("name", QString::fromStdString(row.name));
  }
  settings_->endArray();
  settings_->sync();
}

}  // namespace km730s
