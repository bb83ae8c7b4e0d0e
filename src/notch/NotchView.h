#pragma once
#include <array>
#include "model/Toast.h"
#include "notch/Chips.h"
#include "notch/Extras.h"
#include "notch/GlideSpace.h"
#include "notch/IslandMotion.h"
#include "notch/IslandSystem.h"
#include "notch/IslandTypes.h"
#include "notch/NotchActions.h"
#include "notch/Panel.h"
#include "notch/ViewList.h"
#include "notch/cards/Cards.h"

#include <QtQml/qqmlregistration.h>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QVariant>
#include <functional>

class AppSettings;

// Everything the island's stores publish, as plain records. The store adapter fills it.
struct IslandInputs {
  QList<WatchItem> items;
  QList<ItemState> states;
  QList<AgentAsk> asks;
  QHash<QString, QString> askErrors;  // ask id → why its answer could not be written
  std::optional<Toast> toast;
  QList<JobAlert> alerts;
  QList<ProviderLimits> limits;
  std::optional<QDateTime> timerEnd;
  double timerTotal = 0;
  QList<QUrl> shelf;
  bool mirrorOn = false;
  bool updatePending = false;
  std::optional<PlayingNow> nowPlaying;
  QStringList browserBlocked;
  QList<CalEvent> events;
  std::optional<CallInput> call;
  SensorInput sensors;
  std::optional<LevelInput> level;
  std::optional<QPair<double, double>> load;  // cpu, memory
  bool devices = false;
  // The lock screen's own inputs: the unlock attempt being reported, the battery.
  std::optional<AuthEvent> authFlash;
  QDateTime authFlashAt;
  std::optional<BatteryState> battery;
  QList<Device> deviceList;
  IslandMachine machine;
  // The desktop's system monitor (its desktop-file id), when one is installed.
  std::optional<QString> systemMonitor;
};

// The view-model of the island: chips and wings, the toast, the expanded panel's cards, the quick
// bar and the level indicator. QML only draws what it publishes and calls its invokables.
class NotchView : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the application")
  // Geometry, written by the root view from the shell's state.
  Q_PROPERTY(double notchWidth READ notchWidth WRITE setNotchWidth NOTIFY geometryChanged)
  Q_PROPERTY(bool island READ island WRITE setIsland NOTIFY geometryChanged)
  Q_PROPERTY(bool expanded READ expanded WRITE setExpanded NOTIFY geometryChanged)
  Q_PROPERTY(bool dropTargeted READ dropTargeted WRITE setDropTargeted NOTIFY changed)
  // This copy stands on the lock screen: extras follow the lock-screen settings.
  Q_PROPERTY(bool lockScreen READ lockScreen WRITE setLockScreen NOTIFY geometryChanged)
  // The time of the failed unlock attempt shown on the lock screen; each change shakes the notch.
  Q_PROPERTY(QString failedAt READ failedAt NOTIFY changed)
  // The curve the latest change moves the outline with: "open" or "close".
  Q_PROPERTY(QString curve READ curve NOTIFY curveChanged)

  Q_PROPERTY(QVariantList chips READ chips NOTIFY changed)
  Q_PROPERTY(QVariantList leftChips READ leftChips NOTIFY changed)
  Q_PROPERTY(QVariantList rightChips READ rightChips NOTIFY changed)
  Q_PROPERTY(QVariant single READ single NOTIFY changed)
  // The extras beside the island (badges; the padlock and battery on the lock screen), from the
  // outer end of each wing inwards.
  Q_PROPERTY(QVariantList leftExtras READ leftExtras NOTIFY changed)
  Q_PROPERTY(QVariantList rightExtras READ rightExtras NOTIFY changed)
  Q_PROPERTY(bool hasCollapsed READ hasCollapsed NOTIFY changed)
  Q_PROPERTY(bool idleIsland READ idleIsland NOTIFY changed)
  Q_PROPERTY(QVariant toast READ toast NOTIFY changed)
  Q_PROPERTY(bool inlineToast READ inlineToast NOTIFY changed)
  Q_PROPERTY(bool cardToast READ cardToast NOTIFY changed)
  Q_PROPERTY(QVariant level READ level NOTIFY changed)
  // The toast, level and lone chip last shown: what their views draw while they leave.
  Q_PROPERTY(QVariant heldToast READ heldToast NOTIFY changed)
  Q_PROPERTY(QVariant heldLevel READ heldLevel NOTIFY changed)
  Q_PROPERTY(QVariant heldSingle READ heldSingle NOTIFY changed)
  Q_PROPERTY(QVariantList cards READ cards NOTIFY changed)
  // The same lists as models that keep a row's view while only its face changes.
  Q_PROPERTY(ViewList* cardModel READ cardModel CONSTANT)
  Q_PROPERTY(ViewList* leftModel READ leftModel CONSTANT)
  Q_PROPERTY(ViewList* rightModel READ rightModel CONSTANT)
  Q_PROPERTY(ViewList* leftExtrasModel READ leftExtrasModel CONSTANT)
  Q_PROPERTY(ViewList* rightExtrasModel READ rightExtrasModel CONSTANT)
  Q_PROPERTY(bool emptyLine READ emptyLine NOTIFY changed)
  Q_PROPERTY(QString summary READ summary NOTIFY changed)
  Q_PROPERTY(QVariantList meters READ meters NOTIFY changed)
  // The meters are a button that opens the system monitor (one is installed).
  Q_PROPERTY(bool metersOpen READ metersOpen NOTIFY changed)
  Q_PROPERTY(double panelWidth READ panelWidth NOTIFY panelWidthChanged)
  Q_PROPERTY(bool presets READ presets NOTIFY changed)
  Q_PROPERTY(bool mirrorButton READ mirrorButton NOTIFY changed)
  Q_PROPERTY(bool picker READ picker NOTIFY changed)
  Q_PROPERTY(bool updateDot READ updateDot NOTIFY changed)
  Q_PROPERTY(QVariantList presetMinutes READ presetMinutes CONSTANT)
  // The header's temperature and fans, and the fan panel.
  Q_PROPERTY(IslandSystem* system READ system CONSTANT)
  // Where an agent's icon glides from between its chip and its card.
  Q_PROPERTY(GlideSpace* glides READ glides CONSTANT)
  // Looks chosen in the settings.
  Q_PROPERTY(QString background READ background NOTIFY changed)
  Q_PROPERTY(QString motion READ motion NOTIFY changed)
  Q_PROPERTY(QString gradientA READ gradientA NOTIFY changed)
  // The card toast's surface: the diagonal gradient of the gradient background, or plain black.
  Q_PROPERTY(bool cardGradient READ cardGradient NOTIFY changed)
  Q_PROPERTY(QColor cardGradientStart READ cardGradientStart NOTIFY changed)
  Q_PROPERTY(QColor cardGradientEnd READ cardGradientEnd NOTIFY changed)
  Q_PROPERTY(QString gradientB READ gradientB NOTIFY changed)
  Q_PROPERTY(QString toastStyle READ toastStyle NOTIFY changed)
  Q_PROPERTY(QColor accent READ accent NOTIFY changed)
  Q_PROPERTY(int iconSize READ iconSize NOTIFY changed)
  // Moves once a second while something counts (a timer, a call, a waiting ask).
  Q_PROPERTY(QDateTime now READ now NOTIFY nowChanged)

 public:
  // `now` gives the current time (tests pass their own); `settings` is read on every refresh.
  NotchView(AppSettings& settings, NotchActions& actions, std::function<QDateTime()> now = {},
            QObject* parent = nullptr);

  void setInputs(const IslandInputs& in);
  const IslandInputs& inputs() const { return in_; }
  IslandInputs& edit();  // change in place, then refresh() (or wait for the next event loop turn)
  // Works everything out now (otherwise it happens once per turn of the event loop).
  void refresh();

  double notchWidth() const { return notchWidth_; }
  void setNotchWidth(double w);
  bool island() const { return island_; }
  void setIsland(bool v);
  bool expanded() const { return expanded_; }
  void setExpanded(bool v);
  bool dropTargeted() const { return dropTargeted_; }
  void setDropTargeted(bool v);
  bool lockScreen() const { return lockScreen_; }
  QString failedAt() const { return Extras::failedAt(lockScreen_, in_.authFlash, in_.authFlashAt); }
  QString curve() const { return curve_; }
  // The list whose changes animate the notch's size.
  QStringList layoutKey(const QDateTime& now) const;
  void setLockScreen(bool v);

  QVariantList chips() const { return chips_; }
  QVariantList leftChips() const { return left_; }
  QVariantList rightChips() const { return right_; }
  QVariant single() const { return single_; }
  QVariantList leftExtras() const { return leftExtras_; }
  QVariantList rightExtras() const { return rightExtras_; }
  bool hasCollapsed() const;
  bool idleIsland() const;
  QVariant toast() const { return toast_; }
  bool inlineToast() const;
  bool cardToast() const;
  QVariant level() const { return expanded_ ? QVariant() : level_; }
  QVariant heldToast() const { return heldToast_; }
  QVariant heldLevel() const { return heldLevel_; }
  QVariant heldSingle() const { return heldSingle_; }
  QVariantList cards() const { return cards_; }
  ViewList* cardModel() { return &cardModel_; }
  ViewList* leftModel() { return &leftModel_; }
  ViewList* rightModel() { return &rightModel_; }
  ViewList* leftExtrasModel() { return &leftExtrasModel_; }
  ViewList* rightExtrasModel() { return &rightExtrasModel_; }
  bool emptyLine() const { return emptyLine_; }
  QString summary() const { return summary_; }
  QVariantList meters() const { return meters_; }
  bool metersOpen() const { return !meters_.isEmpty() && in_.systemMonitor.has_value(); }
  double panelWidth() const;
  bool presets() const { return quick_.presets; }
  bool mirrorButton() const { return quick_.mirror; }
  bool picker() const { return quick_.picker; }
  bool updateDot() const { return quick_.updateDot; }
  QVariantList presetMinutes() const;
  IslandSystem* system() { return &system_; }
  GlideSpace* glides() { return &glides_; }
  QString background() const;
  QString motion() const;
  QString gradientA() const;
  QString gradientB() const;
  bool cardGradient() const { return background() == QLatin1String("gradient"); }
  QColor cardGradientStart() const;  // indigo when the text is no colour
  QColor cardGradientEnd() const;    // black when the text is no colour
  QString toastStyle() const;
  QColor accent() const;
  int iconSize() const;
  QDateTime now() const { return now_ ? now_() : QDateTime::currentDateTimeUtc(); }

  // Faces for tests: the chip list as worked out, and the ask picks.
  const QList<Chip>& chipList() const { return chipList_; }
  Q_INVOKABLE QString chipText(const QString& id) const;
  Q_INVOKABLE QString waitText(const QString& askId) const;
  Q_INVOKABLE QString timerText() const;
  Q_INVOKABLE double timerFraction() const;
  Q_INVOKABLE QString callText() const;

  // A text of the views, in the interface language.
  Q_INVOKABLE QString tr(const QString& source) const;
  // The open panel's height cap: it never runs below the screen's usable area.
  Q_INVOKABLE double maxPanelHeight(double availableHeight, double islandTop) const;

  // Actions.
  Q_INVOKABLE void tap();
  Q_INVOKABLE void toastButton(const QString& action);
  Q_INVOKABLE void openToast();
  Q_INVOKABLE void reply(const QString& askId, const QString& kind);  // "allow", "deny", "pass"
  Q_INVOKABLE void pick(const QString& askId, int question, const QString& label);
  Q_INVOKABLE void send(const QString& askId);
  Q_INVOKABLE void openItem(const QString& itemId);
  Q_INVOKABLE void openJob(const QString& url);
  Q_INVOKABLE void openAlert(const QString& alertId);
  Q_INVOKABLE void dismissAlert(const QString& alertId);
  Q_INVOKABLE void openEvent(const QString& eventId);
  Q_INVOKABLE void joinMeeting(const QString& eventId);
  Q_INVOKABLE void dismissEvent(const QString& eventId);
  // Files dragged over and dropped on the island; the shelf card's choices.
  // False: refused (the shelf is off), and the drop is not accepted.
  Q_INVOKABLE bool dropFiles(const QList<QUrl>& urls);
  Q_INVOKABLE void shelfToggle(const QString& url);
  Q_INVOKABLE void shelfSelectAll();
  Q_INVOKABLE void shelfReveal();
  Q_INVOKABLE void shelfRemove();
  Q_INVOKABLE void revealFile(const QString& url);
  // Opens the picked files, or one file (a double click, a tile's menu); never runs one.
  Q_INVOKABLE void shelfOpen();
  Q_INVOKABLE void openFile(const QString& url);
  // Takes one file off the shelf (a tile's menu); the file itself stays where it is.
  Q_INVOKABLE void removeFile(const QString& url);
  // The text/uri-list a drag from this tile carries: the picked files when it is picked.
  Q_INVOKABLE QString shelfDrag(const QString& url) const;
  // The drag's picture: the carried files' icons, fanned out.
  Q_INVOKABLE QString shelfDragImage(const QString& url) const;
  Q_INVOKABLE void dragBegan();
  Q_INVOKABLE void setPresenting(bool on);
  Q_INVOKABLE void callMute();
  Q_INVOKABLE void callOpen();
  Q_INVOKABLE void seek(double seconds);
  Q_INVOKABLE void startTimer(int minutes);
  Q_INVOKABLE void extendTimer(int minutes);
  Q_INVOKABLE void stopTimer();
  // "toggle", "next", "previous", "raise" or "enableControl" on what plays.
  Q_INVOKABLE void media(const QString& command);
  Q_INVOKABLE void openMirror();
  Q_INVOKABLE void closeMirror();
  // The shelf's pickers: of files, or of folders.
  Q_INVOKABLE void pickShelf(bool folders = false);
  Q_INVOKABLE void openSettings();
  Q_INVOKABLE void openSystemMonitor();
  Q_INVOKABLE void shelfShare();
  Q_INVOKABLE void shareFile(const QString& url);
  Q_INVOKABLE void quit();

 Q_SIGNALS:
  void changed();
  void geometryChanged();
  void nowChanged();
  void curveChanged();
  void panelWidthChanged();

 private Q_SLOTS:
  void settingsChanged();

 private:
  void schedule();
  QVariant toastView(const Toast& t) const;
  QVariant cardFor(ModuleID module, const Panel::CardRef& ref) const;
  Chips::FaceContext faceContext() const;
  ItemIcons::IconLookups iconLookups() const;
  QColor itemTint(const WatchItem& item) const;
  const AgentAsk* askById(const QString& id) const;
  void updateTicker();
  static QString curveName(IslandMoves::Curve c);
  IslandMoves::Curve curveFallback() const;
  IslandMoves::ChangeState changeState(const QDateTime& now) const;

  AppSettings& settings_;
  NotchActions& actions_;
  std::function<QDateTime()> now_;
  IslandInputs in_;
  double notchWidth_ = 200;
  bool island_ = true;
  bool expanded_ = false;
  bool dropTargeted_ = false;
  bool lockScreen_ = false;
  bool pending_ = false;
  bool badgesSet_ = false;
  bool extrasSet_ = false;
  QString failedSeen_;
  QString curve_ = QStringLiteral("close");
  IslandMoves::ChangeState lastChange_;

  QList<Chip> chipList_;
  QVariantList chips_, left_, right_, cards_, meters_, leftExtras_, rightExtras_;
  QVariant single_, toast_, level_, heldToast_, heldLevel_, heldSingle_;
  bool emptyLine_ = true;
  QString summary_;
  Panel::QuickBar quick_;
  QStringList looks_;
  QHash<QString, Cards::Picks> picks_;
  QSet<QUrl> shelfPicked_;
  QTimer ticker_;
  static constexpr double kEventsRefresh = 30;  // seconds
  std::optional<quint64> eventsRefresh_;        // the calendar card's own refresh, while it shows
  ViewList cardModel_, leftModel_, rightModel_, leftExtrasModel_, rightExtrasModel_;
  IslandSystem system_;
  GlideSpace glides_;
  double shownWidth_ = 0;  // the panel width last announced
  void checkWidth();
  std::array<bool, 4> lookFlags_{};  // idle, inline toast, card toast, collapsed: as last told
};
