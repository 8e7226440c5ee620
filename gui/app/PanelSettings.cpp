#include "app/PanelSettings.h"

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
}  // namespace

PanelSettings::PanelSettings(const QString& iniPath)
    : settings_(iniPath.isEmpty() ? std::make_unique<QSettings>("Tarnovel", "KM730S")
                                  : std::make_unique<QSettings>(iniPath, QSettings::IniFormat)) {}

QString PanelSettings::ReadText(const QString& key) const {
  return settings_->value(QStringLiteral("%1/%2").arg(kSection, key)).toString();
}

void PanelSettings::WriteText(const QString& key, int value) {
  settings_->setValue(QStringLiteral("%1/%2").arg(kSection, key), QString::asprintf("%d", value));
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
