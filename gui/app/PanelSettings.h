#pragma once
// The panel's profile: section "U_FONT_SECTION" with the channel view
// ("strcontroltype") and the interface language ("strcurrentMenu"), both
// decimal text, and the search dialog's maker link ("Links/makerUrl"). Stored
// in an ini file when one is given, else per user.
#include <QSettings>
#include <QString>
#include <memory>

namespace km730s {

class PanelSettings {
 public:
  // Empty path: the platform's per-user store.
  explicit PanelSettings(const QString& iniPath = {});

  // Why the profile cannot be used, or empty. Reading a FIFO or a device would
  // wait for ever, so a profile file that exists and is not a regular file is
  // refused before it is read.
  static QString ProfileProblem(const QString& iniPath = {});

  // The whole profile, for readers of other groups (the maker link).
  const QSettings& Store() const { return *settings_; }

  // The stored channel view, 1 when missing or outside 1..3.
  int ReadChannelSelection() const;
  void WriteChannelSelection(int selection);

  // The stored language value (0 when missing).
  int ReadLanguage() const;
  void WriteLanguage(int language);

  QString ReadText(const QString& key) const;

  // The per-band curves of the View menu, in a section of our own ("View");
  // off when missing.
  bool ReadBandCurves() const;
  void WriteBandCurves(bool shown);

 private:
  void WriteText(const QString& key, int value);

  std::unique_ptr<QSettings> settings_;
};

}  // namespace km730s
