/*
 * Answers permission queries from fields the test sets, and logs launches, opened panels and shown
 * folders. Callbacks run synchronously, before the asking method returns, except for automation
 * checks with no preset answer: those are parked by target until the test calls answer(). The
 * context arguments are ignored, so a parked callback runs even if its context has gone.
 */
#pragma once
#include "permissions/Permissions.h"

#include <QHash>
#include <QStringList>

// The desktop as the tests set it up; records what the catalogue asked of it.
class FakePermissionSystem : public PermissionSystem {
 public:
  bool server = true;
  CalendarAccess calendarAccess;
  PermState cameraState = PermState::notAsked;
  // Installed automation targets and their answers; a target without an answer holds its check
  // open until answer() is called.
  QStringList installedTargets;
  QHash<QString, PermState> targetAnswers;
  QHash<QString, std::function<void(PermState)>> pendingChecks;
  QHash<QString, int> checks;
  QStringList launched;
  bool launchWorks = true;
  QList<Browser> installedBrowsers;
  // Starts as a known but empty list; nullopt is the separate case of having no list to give.
  std::optional<QStringList> sessions = QStringList{};
  bool login = false;
  bool panelKnown = true;
  QStringList opened;
  QStringList shownFolders;
  int cameraReads = 0;

  void notificationServer(QObject*, std::function<void(bool)> done) override { done(server); }
  CalendarAccess calendar() override { return calendarAccess; }
  PermState camera() override {
    ++cameraReads;
    return cameraState;
  }
  bool targetInstalled(const QString& target) override { return installedTargets.contains(target); }
  bool launchTarget(const QString& target) override {
    // A failed launch leaves no trace in `launched`, so that list holds successful launches only.
    if (!launchWorks || !installedTargets.contains(target)) return false;
    launched << target;
    return true;
  }
  void automation(const QString& target, QObject*, std::function<void(PermState)> done) override {
    // Counted whether the check is answered or parked. One callback is kept per target, so a
    // second parked check takes the place of the first.
    ++checks[target];
    if (targetAnswers.contains(target))
      done(targetAnswers.value(target));
    else
      pendingChecks.insert(target, std::move(done));
  }
  // Lets a held check of `target` answer.
  void answer(const QString& target, PermState state) {
    // take() removes the entry before the callback runs, so the callback may start another check
    // of the same target. With nothing parked it yields an empty function and the call does
    // nothing. The state is not remembered: the next check parks again unless targetAnswers has
    // the target.
    if (auto done = pendingChecks.take(target)) done(state);
  }
  QList<Browser> browsers() override { return installedBrowsers; }
  void mediaEntries(QObject*, std::function<void(std::optional<QStringList>)> done) override {
    done(sessions);
  }
  bool loginItem() override { return login; }
  void setLoginItem(bool on) override { login = on; }
  bool openPanel(const QString& panel) override {
    if (!panelKnown) return false;
    opened << panel;
    return true;
  }
  bool showFolder(const QString& path) override {
    shownFolders << path;
    return true;
  }
};
