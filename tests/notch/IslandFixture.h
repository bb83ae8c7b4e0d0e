/*
 * Inline builders fill model records with fixed sample values, so a test states just the ids,
 * counts or flags it cares about. Jobs go into item states through `state`, and a question ask
 * starts as a permission ask. The records are plain values that a test puts into the view's
 * inputs. On the way out, the view calls the recording sink, which carries nothing out and appends
 * a text line per call, so a test compares whole lists of strings and thereby checks order and
 * absence too.
 */
#pragma once
// Records of a busy desktop for the island's tests: agents and builds with jobs, asks, alerts and
// toasts, and an action sink that records what the island asked for.
#include "model/AgentAsk.h"
#include "model/ItemState.h"
#include "model/Toast.h"
#include "notch/NotchActions.h"
#include "watchers/GitLabRunner.h"

#include <QStringList>

namespace island {

inline WatchItem item(const QString& name, WatchItem::Kind kind = WatchItem::Kind::claude,
                      bool build = false) {
  // The process name is the lower-cased display name, so "Make" gives "make". Without the `build`
  // argument the field keeps the default of `WatchItem`.
  WatchItem w;
  w.name = name;
  w.kind = kind;
  w.process = name.toLower();
  if (build) w.build = true;
  return w;
}

// An empty title becomes "session " plus the id, so a job that must have no title needs it cleared
// afterwards.
inline Job job(const QString& id, bool working = true, const QString& title = QString()) {
  Job j;
  j.id = id;
  j.title = title.isEmpty() ? QStringLiteral("session ") + id : title;
  j.detail = QStringLiteral("2:05");
  j.working = working;
  return j;
}

// Working jobs come first with ids from 100, waiting ones follow from 200: `state(w, 2, 1)` gives
// 100, 101, 200. Ids stay unique within one state for up to 100 working jobs, but two states reuse
// the same ones.
inline ItemState state(const WatchItem& w, int working, int waiting = 0) {
  ItemState s{w, {}};
  for (int i = 0; i < working; ++i) s.jobs.append(job(QString::number(100 + i)));
  for (int i = 0; i < waiting; ++i) s.jobs.append(job(QString::number(200 + i), false));
  return s;
}

inline AgentAsk permission(const QString& id, const QString& summary = QStringLiteral("rm -rf build/")) {
  AgentAsk a;
  a.id = id;
  a.pid = 4242;
  a.session = QStringLiteral("shop");
  a.tool = QStringLiteral("Bash");
  a.summary = summary;
  // Taken at the call, so two asks built alike may still differ in time.
  a.at = QDateTime::currentDateTimeUtc();
  a.agent = AgentKind::claude;
  return a;
}

// Shares the pid, session and agent of `permission`; the summary is passed empty because the
// questions carry the content.
inline AgentAsk question(const QString& id, const QList<AgentAsk::Question>& qs) {
  AgentAsk a = permission(id, QString());
  a.tool = QStringLiteral("AskUserQuestion");
  a.questions = qs;
  return a;
}

inline JobAlert alert(const QString& id, bool withUrl = true) {
  JobAlert a;
  a.id = id;
  a.name = QStringLiteral("unit tests");
  a.project = QStringLiteral("shop");
  a.reason = QStringLiteral("exit code 1");
  if (withUrl) a.url = QUrl(QStringLiteral("https://ci.example.org/jobs/") + id);
  return a;
}

// Every call the island makes, as one line each.
class RecordingActions : public NotchActions {
 public:
  QStringList calls;
  // Filled together with the "reply" lines in `calls`, which hold just the ask's id; check the
  // chosen answer here. Clearing one list leaves the other untouched.
  QList<AskReply> replies;
  // A bool is written as 1 or 0, so opening records "expanded 1".
  void setExpanded(bool open) override { calls << QStringLiteral("expanded %1").arg(open); }
  void reply(const AgentAsk& ask, const AskReply& r) override {
    calls << QStringLiteral("reply ") + ask.id;
    replies << r;
  }
  void showNextToast() override { calls << QStringLiteral("next toast"); }
  void showSettings(const QString& pane) override { calls << QStringLiteral("settings ") + pane; }
  void dismissAlert(const JobAlert& a) override { calls << QStringLiteral("dismiss ") + a.id; }
  void openItem(const WatchItem& w) override { calls << QStringLiteral("open item ") + w.name; }
  void startTimer(int m) override { calls << QStringLiteral("timer %1").arg(m); }
  void extendTimer(int m) override { calls << QStringLiteral("extend %1").arg(m); }
  void stopTimer() override { calls << QStringLiteral("stop timer"); }
  void setMirrorOn(bool on) override { calls << QStringLiteral("mirror %1").arg(on); }
  void pickShelfFiles(bool folders) override {
    calls << (folders ? QStringLiteral("pick folders") : QStringLiteral("pick files"));
  }
  void quit() override { calls << QStringLiteral("quit"); }
  void openLink(const QUrl& u) override { calls << QStringLiteral("link ") + u.toString(); }
  void reveal(const QUrl& u) override { calls << QStringLiteral("reveal ") + u.toString(); }
  // File URLs are joined by single spaces in the order given; an empty list leaves the prefix with
  // its trailing space.
  void revealAll(const QList<QUrl>& files) override {
    QStringList names;
    for (const QUrl& u : files) names << u.toString();
    calls << QStringLiteral("reveal all ") + names.join(QLatin1Char(' '));
  }
  void openEvent(const CalEvent& e) override { calls << QStringLiteral("open event ") + e.id; }
  void dismissEvent(const QString& id) override { calls << QStringLiteral("dismiss event ") + id; }
  // Records how many URLs arrived, not which: one accepted file out of two dropped reads "drop 1".
  void receiveDrop(const QList<QUrl>& urls) override { calls << QStringLiteral("drop %1").arg(urls.size()); }
  void setShelf(const QList<QUrl>& urls) override { calls << QStringLiteral("shelf %1").arg(urls.size()); }
  void seek(double s) override { calls << QStringLiteral("seek %1").arg(s); }
  // The bare file name keeps the expected text independent of the temporary folder.
  void openFile(const QUrl& u) override { calls << QStringLiteral("open file ") + u.fileName(); }
  void setDragging(bool on) override { calls << QStringLiteral("dragging %1").arg(on); }
  void setPresenting(bool on) override { calls << QStringLiteral("presenting %1").arg(on); }
  void toggleMute() override { calls << QStringLiteral("mute"); }
  void openCallApp() override { calls << QStringLiteral("open call app"); }
  void openSystemMonitor() override { calls << QStringLiteral("system monitor"); }
  void launchEntry(const QUrl& u) override { calls << QStringLiteral("launch ") + u.fileName(); }
  void shareFiles(const QList<QUrl>& urls) override { calls << QStringLiteral("share %1").arg(urls.size()); }
};

}  // namespace island
