#include "app/PanelSettings.h"

#include <cstdlib>

#include "eq/EqEditing.h"

namespace km730s {

namespace {
constexpr const char* kSection = "U_FONT_SECTION";
constexpr const char* kChannelKey = "strcontroltype";
constexpr const char* kLanguageKey = "strcurrentMenu";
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
