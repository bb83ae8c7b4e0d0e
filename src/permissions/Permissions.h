#pragma once
#include <QtQml/qqmlregistration.h>
#include "sensors/NowPlaying.h"
#include "settings/ModuleID.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QVariantList>
#include <functional>
#include <memory>
#include <optional>

// The state of one permission row.
enum class PermState { granted, denied, notAsked, checking, needsApp };
QString rawValue(PermState s);  // the case name, as the log writes it
QString label(PermState s);     // translated

// One permission the application can use.
struct PermItem {
  enum class Group { needed, granted, unused };

  QString id;  // "notifications", "calendar", "camera", "ae.<target>", "js.<browser>", "login"
  QString title;
  QString detail;
  QString symbol;
  std::optional<ModuleID> module;  // absent: the whole application needs it
  PermState state = PermState::notAsked;
  QString panel;   // the desktop settings panel, or the folder (absolute path), that governs it; empty: none
  QString reason;  // why it cannot be had here, shown instead of the state's label; empty: none

  bool operator==(const PermItem&) const = default;

  // A copy where every item with that id has the given state.
  static QList<PermItem> updating(const QList<PermItem>& items, const QString& id, PermState state);
};

// Where the calendar module reads calendars from, as far as this user may read there.
struct CalendarAccess {
  // granted: one place can be read; denied: places exist and none can be read; notAsked: none exists.
  PermState state = PermState::notAsked;
  QString folder;    // the first readable place when granted, the first unreadable one when denied
                     // (a folder or a calendar file; the file manager shows either)
  int readable = 0;  // how many places can be read
};

// What the desktop offers for the permissions; a test double stands in for it. Every call that
// waits on another program answers on the main thread, through `context`, within a bounded time.
class PermissionSystem {
 public:
  virtual ~PermissionSystem() = default;
  // Whether a notification server answers on the session bus.
  virtual void notificationServer(QObject* context, std::function<void(bool)> done) = 0;
  virtual CalendarAccess calendar() = 0;
  // granted: a video device that can be opened; denied: devices, none of them usable;
  // notAsked: no video device at all.
  virtual PermState camera() = 0;
  // Automation targets, by the catalogue's target id: installed here, started, and asked over the
  // bus (granted when it answers; needsApp when it does not run or does not answer).
  virtual bool targetInstalled(const QString& target) = 0;
  virtual bool launchTarget(const QString& target) = 0;
  virtual void automation(const QString& target, QObject* context, std::function<void(PermState)> done) = 0;
  // The installed browsers, in the media sources' order.
  virtual QList<Browser> browsers() = 0;
  // Desktop-file ids of the media sessions on the bus; nothing when the bus cannot be asked.
  virtual void mediaEntries(QObject* context, std::function<void(std::optional<QStringList>)> done) = 0;
  virtual bool loginItem() = 0;
  virtual void setLoginItem(bool on) = 0;
  // Opens the desktop's own settings page; false when no settings program is known here.
  virtual bool openPanel(const QString& panel) = 0;
  // Shows a folder in the file manager; false when nothing could.
  virtual bool showFolder(const QString& path) = 0;
};

// The catalogue of permissions: state, request, withdrawal and the desktop pages. Main thread only.
class Permissions : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the application")
  Q_PROPERTY(int grantedCount READ grantedCount NOTIFY itemsChanged)
  Q_PROPERTY(int count READ count NOTIFY itemsChanged)
  // Set when a request could only be answered with a text: no settings program is known.
  Q_PROPERTY(QString hint READ hint NOTIFY hintChanged)

 public:
  explicit Permissions(PermissionSystem& system, QObject* parent = nullptr);
  ~Permissions() override;

  const QList<PermItem>& items() const { return items_; }
  int grantedCount() const;
  int count() const { return int(items_.size()); }
  QString hint() const { return hint_; }
  std::optional<PermItem> item(const QString& id) const;

  // Rebuilds the list and starts the asynchronous checks. Publishes and logs only on a change.
  Q_INVOKABLE void refresh();
  Q_INVOKABLE void request(const QString& id);
  Q_INVOKABLE void revoke(const QString& id);
  Q_INVOKABLE void openSettings(const QString& id);
  // Forgets the last hint, before an action whose own answer is to be shown.
  void clearHint() { setHint({}); }

  // Seconds between the re-checks that follow a request; at most kRechecks of them.
  static constexpr double kRecheckSeconds = 2.0;
  static constexpr int kRechecks = 30;

  // Marks a check of `id` as running; false when one already runs, so a second is not started.
  static bool claimCheck(QSet<QString>& inFlight, const QString& id);

  // The applications whose media commands the catalogue lists, in display order.
  struct AutomationTarget {
    QString id;
    QString name;
  };
  static const QList<AutomationTarget>& automationTargets();
  // How long an automation check may take before its row says the application must run.
  static constexpr double kAutomationTimeout = 3.0;
  // Targets whose check is running.
  const QSet<QString>& automationInFlight() const { return automationInFlight_; }

  // Set by the application: starts the guide that makes a browser publish its media sessions.
  std::function<void(const QString& browser)> enableBrowser;

 Q_SIGNALS:
  void itemsChanged();
  void hintChanged();

 private:
  void assign(QList<PermItem> items);
  void setState(const QString& id, PermState state, const QString& reason = {});
  void setHint(const QString& hint);
  void refreshSoon();
  void refreshUntilGranted(const QString& id);
  void checkAutomation(const QString& target);

  PermissionSystem& system_;
  QList<PermItem> items_;
  QString hint_;
  // One re-check loop per id: a second request restarts its count instead of adding a loop.
  QHash<QString, int> rechecks_;
  QHash<QString, quint64> recheckTimers_;
  bool soon_ = false;
  QSet<QString> automationInFlight_;
  QHash<QString, quint64> automationTimeouts_;
};
