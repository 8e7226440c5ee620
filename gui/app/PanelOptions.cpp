/*
 * Turns the command line into a PanelOptions, or into one text for the caller to show. The
 * arguments are parsed first, then help and version end the run early, then the given values are
 * checked and copied, and the demo settings come last so that they override the addresses. An
 * empty result covers a bad option as well as a plain help or version request; *error holds the
 * text in each case, so error must not be null.
 */
#include "app/PanelOptions.h"

#include <QCommandLineParser>
#include <QStandardPaths>

#include "Version.h"
#include "link/Frame.h"

namespace km730s {

// Joins a fixed file name to the per-user configuration folder. Nothing is created here, so
// neither the folder nor the file need exist yet.
QString DemoProfilePath() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
         QStringLiteral("/Tarnovel/KM730S-demo.ini");
}

std::optional<PanelOptions> ParsePanelOptions(const QStringList& arguments, QString* error) {
  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("KM730S control panel"));
  parser.addHelpOption();
  // Long form only: the panel has no -v of its own.
  const QCommandLineOption version(QStringLiteral("version"), QStringLiteral("Print the version and exit."));
  const QCommandLineOption local(QStringLiteral("local"), QStringLiteral("Own IPv4 address."), QStringLiteral("ADDR"));
  const QCommandLineOption receiver(QStringLiteral("receiver"), QStringLiteral("Receiver address."),
                                    QStringLiteral("ADDR"));
  const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Link port."), QStringLiteral("N"));
  const QCommandLineOption settings(QStringLiteral("settings"), QStringLiteral("Profile ini file."),
                                    QStringLiteral("FILE"));
  const QCommandLineOption screenshot(QStringLiteral("screenshot"), QStringLiteral("Save the window and quit."),
                                      QStringLiteral("FILE"));
  const QCommandLineOption screenshotDelay(QStringLiteral("screenshot-delay"),
                                           QStringLiteral("Milliseconds before the screenshot."), QStringLiteral("MS"));
  const QCommandLineOption demo(QStringLiteral("demo"), QStringLiteral("Run against an in-process simulator."));
  const QCommandLineOption demoConnect(QStringLiteral("demo-connect"),
                                       QStringLiteral("--demo, opening the simulator without the search dialog."));
  const QCommandLineOption demoSearch(QStringLiteral("demo-search"),
                                      QStringLiteral("--demo, the search dialog searching by itself."));
  const QCommandLineOption demoState(QStringLiteral("demo-state"),
                                     QStringLiteral("--demo, the simulator starting from a .dat preset file."),
                                     QStringLiteral("FILE"));
  parser.addOptions({version, local, receiver, port, settings, screenshot, screenshotDelay, demo, demoConnect,
                     demoSearch, demoState});
  // parse() reports a failure through its return value, where process() would print the message
  // and end the program itself. That leaves the decision to the caller, and is why help has to be
  // tested by hand below.
  if (!parser.parse(arguments)) {
    *error = parser.errorText();
    return std::nullopt;
  }
  // Asking by the long name also finds -h, since both belong to the one option that addHelpOption
  // registered.
  if (parser.isSet(QStringLiteral("help"))) {
    *error = parser.helpText();
    return std::nullopt;
  }
  if (parser.isSet(version)) {
    *error = QStringLiteral("km730s-panel %1\n").arg(QString::fromLatin1(kVersion));
    return std::nullopt;
  }
  PanelOptions options;
  if (parser.isSet(local)) {
    Ipv4 address{};
    // Kept as octets, because the field is an Ipv4; without --local the optional stays empty.
    if (!ParseIpv4(parser.value(local).toStdString(), address)) {
      *error = QStringLiteral("--local needs an IPv4 address");
      return std::nullopt;
    }
    options.local = address;
  }
  if (parser.isSet(receiver)) {
    Ipv4 address{};
    // The octets serve as a check here and are then dropped: options.receiver is a string and
    // takes the text as typed.
    if (!ParseIpv4(parser.value(receiver).toStdString(), address)) {
      *error = QStringLiteral("--receiver needs an IPv4 address");
      return std::nullopt;
    }
    options.receiver = parser.value(receiver);
  }
  if (parser.isSet(port)) {
    bool ok = false;
    // toUInt clears ok for empty, non-numeric or overflowing text. The range test makes the
    // narrowing cast below lossless: 65535 passes, while 65536 would wrap to 0 and is refused.
    const uint value = parser.value(port).toUInt(&ok);
    if (!ok || value == 0 || value > 65535) {
      *error = QStringLiteral("--port needs a number 1..65535");
      return std::nullopt;
    }
    options.port = static_cast<uint16_t>(value);
  }
  // An option that was not given has an empty value, as none of them declares a default, so these
  // need no isSet test.
  options.settingsFile = parser.value(settings);
  options.screenshot = parser.value(screenshot);
  if (parser.isSet(screenshotDelay)) {
    bool ok = false;
    // Zero is accepted and means no delay; without the option the default of 300 stays.
    const int value = parser.value(screenshotDelay).toInt(&ok);
    if (!ok || value < 0) {
      *error = QStringLiteral("--screenshot-delay needs a number of milliseconds");
      return std::nullopt;
    }
    options.screenshotDelayMs = value;
  }
  options.openAtStart = parser.isSet(demoConnect);
  options.searchOnOpen = parser.isSet(demoSearch);
  options.demoState = parser.value(demoState);
  // Each demo variant implies --demo, so --demo-connect alone is enough to enter the block below.
  // --demo-state counts through its file name, so an empty name does not switch the demo on.
  options.demo = parser.isSet(demo) || options.openAtStart || options.searchOnOpen || !options.demoState.isEmpty();
  if (options.demo) {
    // The demo receiver is on loopback; the panel talks to it from 127.0.0.1.
    options.local = kDemoLocal;
    // Replaces a --receiver given beside the demo, just as --local is replaced above. Both were
    // checked earlier, so a malformed address still fails in a demo. --port is kept.
    options.receiver = QString::fromLatin1(kDemoReceiver);
    // A demo keeps its channel view and language apart from the real profile.
    if (options.settingsFile.isEmpty()) options.settingsFile = DemoProfilePath();
  }
  options.connectAtStart = true;
  return options;
}

}  // namespace km730s
