#pragma once
// The panel's main window: every control of the receiver's two channels at
// its fixed pixel place, the System menu, the band, preset and channel
// handlers over the equalizer model, preset files, the language switch, and
// the link to the receiver (commands are queued, the window never waits).
#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <array>
#include <map>
#include <memory>
#include <optional>
#include <thread>

#include "app/DialogHooks.h"
#include "app/LinkBridge.h"
#include "app/PanelOptions.h"
#include "app/PanelTexts.h"
#include "eq/EditHistory.h"
#include "eq/EqEditing.h"
#include "eq/EqModel.h"
#include "eq/EqText.h"
#include "link/Link.h"
#include "link/OfflineEdits.h"

class QAction;
class QLabel;
class QMenu;
class QToolButton;

namespace km730s {

class CAddressEdit;
class CFader;
class CLinkLogDlg;
class CResponseGraph;
class CSkinButton;
class CTipLabel;
class CTypeSelector;
class CValueButton;
class PanelSettings;

// Control ids the handlers use.
namespace panel_id {
constexpr int kGraph = 1000;
constexpr int kSlotPicture = 1001;   // + 6k
constexpr int kGainButton = 1002;    // + 6k
constexpr int kFreqButton = 1003;    // + 6k
constexpr int kQButton = 1004;       // + 6k
constexpr int kTypeSelector = 1005;  // + 6k; reports as kTypeNotify + k
constexpr int kFader = 1006;         // + 6k
constexpr int kChannelFaderA = 1048;
constexpr int kChannelFaderB = 1054;
constexpr int kTypeNotify = 1061;
constexpr int kCaptionFc = 1071;
constexpr int kCaptionChA = 1075;
constexpr int kCaptionChB = 1076;
constexpr int kScaleA = 1077;
constexpr int kScaleB = 1078;
constexpr int kMeterA = 1079;  // 30 segments, top first
constexpr int kMeterB = 1109;
constexpr int kGainLabelA = 1139;
constexpr int kGainLabelB = 1140;
constexpr int kClearEq = 1141;
constexpr int kBypass = 1142;
constexpr int kReset = 1143;
constexpr int kIndicator = 1144;  // + k
constexpr int kConnection = 1154;
constexpr int kFbk = 1155;
constexpr int kIpCaption = 1156;
constexpr int kAddress = 1159;
constexpr int kApplyAddress = 1160;
constexpr int kChannelA = 1161;
constexpr int kChannelB = 1162;
constexpr int kChannelLinked = 1163;
constexpr int kColumnStep = 6;
constexpr int kMeterSegments = 30;
}  // namespace panel_id

class CPanelDlg : public QMainWindow {
  Q_OBJECT

 public:
  static constexpr int kClientWidth = 1000;
  static constexpr int kClientHeight = 580;
  static constexpr int kTimerPeriodMs = 200;

  // Runs the start-up sequence; `settings` must outlive the window.
  CPanelDlg(PanelSettings& settings, PanelOptions options, Language language, QWidget* parent = nullptr);
  ~CPanelDlg() override;

  // Replaces the file dialogs and message boxes (tests).
  void SetDialogHooks(DialogHooks hooks) { hooks_ = std::move(hooks); }

  // The model and the window state, for the link handlers and tests.
  EqModel& model() { return model_; }
  const EqModel& model() const { return model_; }
  int shownPreset() const { return shownPreset_; }
  Language language() const { return language_; }
  QWidget* client() const { return client_; }
  QAction* MenuAction(int command) const;
  QMenu* systemMenu() const { return systemMenu_; }

  // A control by its id (nullptr for unknown ids), and typed.
  QWidget* Control(int id) const;
  template <typename T>
  T* ControlAs(int id) const {
    return qobject_cast<T*>(Control(id));
  }
  CResponseGraph* graph() const { return graph_; }
  // The curve last handed to the main graph.
  const Curve& shownCurve() const { return shownCurve_; }

  // The link: opened to a receiver (search dialog, tests), its bridge for the
  // supervision handlers, and whether commands go out now.
  bool OpenLink(const Ipv4& receiver);
  Link* link() const { return link_.get(); }
  LinkBridge& bridge() { return bridge_; }
  bool IsConnected() const;
  // Queues commands when connected; drops them otherwise.
  void Send(CommandList commands);

  // --- the live link (ConnectCommands.cpp, LinkHandlers.cpp) -------------
  // The receiver address text and link port: set by the search dialog and
  // an address reply, not stored.
  const QString& receiverAddress() const { return receiverAddress_; }
  uint16_t linkPort() const { return linkPort_; }
  // The clock the link's supervision reads (tests); takes effect for a link
  // created afterwards.
  void SetLinkClock(ClockFunction clock) { linkClock_ = std::move(clock); }
  // System menu Connect / Disconnect / Update Device, and the address
  // change's OK button (1160).
  void OnConnect();
  void OnDisconnect();
  void OnUpdateDevice();
  void OnApplyAddress();
  // --- end of the live link ------------------------------------------------

  // --- reconnect, offline edits, link log (ReconnectHandlers.cpp, LinkLogMenu.cpp)
  // The System menu switch, stored in the profile (off when missing).
  bool AutoReconnect() const { return autoReconnect_; }
  void SetAutoReconnect(bool on);
  // The View menu's link log window, created when first shown.
  void ShowLinkLog();
  CLinkLogDlg* linkLog() const { return linkLog_; }
  // The short link status text at the right of the menu bar.
  QLabel* linkStatusLabel() const { return linkStatus_; }
  QMenu* viewMenu() const { return viewMenu_; }
  const OfflineEditTracker& offlineEdits() const { return offlineEdits_; }
  // --- end of reconnect -----------------------------------------------------

  // Lights the bottom n segments of meter 1 (A) or 2 (B).
  void ShowLevel(int segments, int meter);
  // The connection indicator: pressed with the connected text, or released.
  void SetConnectionIndicator(bool lit);

  // Equalizer operations (also used by the receive side).
  void Recompute(int slot);
  void ApplyPreset(int slot);
  void ShowPreset(int slot);
  void SelectPreset(int slot);
  void SelectChannel(int selection);
  void SelectChannelView(int selection, bool send);
  void SetEditingEnabled(bool enabled);
  void ResetPreset();
  void ToggleBypass();
  void ToggleClearEq();
  void ToggleFbk();
  void SetChannelControlsFromModel();

  void ApplyLanguage(Language language);
  void ToggleLanguage();

  void OnOpenFile();
  void OnSaveFile();

  // Ends at once, without the close sequence.
  void OnExit();

  // --- editing beyond the receiver's panel (EditCommands.cpp, EditMenu.cpp) ---
  // Undo and redo of the last step; each sends what an edit of the restored
  // values sends. Ignored when there is none or it is a band step while
  // editing is locked.
  void Undo();
  void Redo();
  bool CanUndo() const;
  bool CanRedo() const;
  const EditHistory& history() const { return history_; }
  // Compare memories 0 and 1 ("Compare 1", "Compare 2") of the shown channel.
  void StoreCompare(int memory);
  void RecallCompare(int memory);
  bool HasCompare(int memory) const;
  // The memory the shown channel's live bands match, or -1.
  int MatchingCompare() const;
  // System menu Import equalizer / Export equalizer.
  void OnImportEq();
  void OnExportEq();
  // Each band's own curve on the main graph.
  void SetBandCurvesShown(bool shown);
  QMenu* editMenu() const { return editMenu_; }
  // Accessible names and tooltips from the current values (ControlDescriptions.cpp).
  void UpdateControlDescriptions();
  // --- end of editing ------------------------------------------------------

 signals:
  // The close sequence is over and the window has closed.
  void closeFinished();

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct BandColumn {
    CValueButton* gain = nullptr;
    CValueButton* freq = nullptr;
    CValueButton* q = nullptr;
    CTypeSelector* type = nullptr;
    CFader* fader = nullptr;
    CResponseGraph* picture = nullptr;
    CSkinButton* indicator = nullptr;
  };

  // Construction and layout (PanelLayout.cpp).
  void CreateControls();
  void CreateBandControls();
  void CreateStripControls();
  void CreateTopRow();
  void PlaceTopRow();
  void PlaceCaptionsAndSwitches();
  void PlaceColumns();
  void ConfigureSkins();
  void ConfigureColumns();
  void ConfigureGraph();
  void LayoutChannelStrips(int view);
  void ConnectControls();
  template <typename T>
  T* Make(int id);

  // Menus and language (PanelLanguage.cpp).
  void CreateMenus();

  // Editing additions (EditMenu.cpp, EditCommands.cpp).
  friend class ControlDescriber;
  void CreateEditMenus();
  void ApplyEditTexts();
  void UpdateEditActions();
  void ScheduleDescriptions();
  // A step starts before the action changes the model and ends after; a step
  // already open for the same action and index goes on (a drag).
  void BeginStep(EditAction action, int index);
  void EndStep();
  void ApplyStep(const EditStep& step, bool undo);
  void ForgetHistory();
  void ShowRestoredState(bool bypassOn);
  void ShowBandCurves();
  void ShowGraphMenu(const QPoint& at);

  // Band handlers (BandHandlers.cpp).
  void OnValueChanged(int id);
  void OnTypeChanged(int notifyId);
  void OnFaderMove(int id);
  void OnFaderSet(int id);
  void OnGraphNotify(int band, int dragging);
  void OnBandFader(int band, bool released);
  void OnChannelFader(int channel, bool released);
  void SendBand(int band);
  void SetBandControls(int band);
  void SetGraphPointFromModel(int band);
  void SetGraphPointsFromModel();

  // Preset helpers (PresetHandlers.cpp).
  void SetSlotSwitches(int slot);
  void SendAllBands();

  // The live link (ConnectCommands.cpp, LinkHandlers.cpp).
  void ConnectLinkHandlers();
  void StartupConnect();
  void OpenReceiver();
  void ShowReceiverAddress();
  void Warn(const QString& text);
  // The indicator as the link sets it: "Connect"/"Disconnect" ("连接"/"断开").
  void SetLinkIndicator(bool lit, bool connectText);
  void OnStatusReply(const StatusReply& reply, bool completedConnect);
  void OnPresetReply(const PresetReply& reply);
  void OnLevelReport(const LevelReport& report, bool connected);
  void OnStateNotice(const StateNotice& notice);
  void OnAddressReply(const AddressReply& reply);
  void OnReportSilence();
  void OnConnectFailed();
  void OnAddressChanged();
  void OnLinkLost();
  void OnSocketError();

  // Reconnect, offline edits, remembered receivers, link log
  // (ReconnectHandlers.cpp, LinkLogMenu.cpp).
  void CreateLinkMenus();
  void ApplyLinkLanguage();
  void ConnectReconnectHandlers();
  void InstallLinkObserver();
  void MarkLinkDown();
  void OnReadBackStarts(const StatusReply& reply);
  void OnLinkResumed();
  void OnReadBackDone();
  void AskAboutOfflineEdits();
  void SendOfflineEdits();
  void RefreshFromModel();
  QString DescribeOfflineEdits(const OfflineEdits& edits) const;
  void RememberOpenedReceiver();
  void ShowLinkStatus(const QString& text);
  void OnSessionState(const SessionStatus& status);
  // The countdown and the indicator while a lost link is tried again.
  void ShowSessionStatus(const SessionStatus& status);
  // Presets still missing after the read-back asked again, shown until the next read-back.
  void OnPresetsMissing(const QString& presets);
  // Every tick: the settings the receiver shares while online, the countdown.
  void WatchSession();

  void OnLinkTimer();
  void RunCloseSequence();
  void ShowAbout();

  PanelSettings& settings_;
  PanelOptions options_;
  Language language_;
  DialogHooks hooks_ = DialogHooks::Standard();

  EqModel model_;
  int shownPreset_ = 0;
  int selectedGraphPoint_ = 0;
  Curve shownCurve_{};

  QWidget* client_ = nullptr;
  std::map<int, QWidget*> controls_;
  std::array<BandColumn, kSlots> columns_{};
  CResponseGraph* graph_ = nullptr;
  std::array<CFader*, kChannels> channelFaders_{};
  std::array<CTipLabel*, kChannels> gainLabels_{};
  std::array<CTipLabel*, kChannels> stripCaptions_{};
  std::array<CTipLabel*, kChannels> scales_{};
  std::array<std::array<CSkinButton*, panel_id::kMeterSegments>, kChannels> meters_{};
  CSkinButton* clearEq_ = nullptr;
  CSkinButton* bypass_ = nullptr;
  CSkinButton* reset_ = nullptr;
  CSkinButton* connection_ = nullptr;
  CSkinButton* fbk_ = nullptr;
  CSkinButton* applyAddress_ = nullptr;
  std::array<CSkinButton*, 3> channelButtons_{};
  CAddressEdit* address_ = nullptr;

  QMenu* systemMenu_ = nullptr;
  QMenu* helpMenu_ = nullptr;
  QMenu* editMenu_ = nullptr;
  QMenu* viewMenu_ = nullptr;
  std::array<QToolButton*, 2> compareButtons_{};  // beside the menus: recall; checked when matching

  EditHistory history_;
  std::optional<EditStep> openStep_;
  std::array<std::array<std::optional<SevenBands>, 2>, kChannels> compare_{};
  QTimer descriptionTimer_;
  QLabel* linkStatus_ = nullptr;
  CLinkLogDlg* linkLog_ = nullptr;
  bool autoReconnect_ = false;
  bool askingAboutEdits_ = false;
  bool everConnected_ = false;  // a read-back has started once
  QString missingPresets_;      // "A 3, B 7" after an incomplete read-back
  OfflineEditTracker offlineEdits_;
  std::map<int, QAction*> actions_;

  QTimer linkTimer_;
  LinkBridge bridge_;
  std::unique_ptr<Link> link_;
  QString receiverAddress_;
  uint16_t linkPort_ = kDefaultLinkPort;
  ClockFunction linkClock_;
  bool closing_ = false;
  bool closeDone_ = false;
  std::thread linkCloser_;  // runs the link's close during the close sequence
};

}  // namespace km730s
