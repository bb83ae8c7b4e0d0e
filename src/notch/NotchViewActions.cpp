// What the island's controls do: taps, toast buttons, answers to asks, the shelf, the timer and
// the media and call controls. Each goes to the actions the application gave the view.
#include "notch/NotchView.h"

#include "l10n/L10n.h"
#include "notch/Toasts.h"
#include "notch/cards/CardFaces.h"
#include "notch/cards/FileThumbs.h"
#include "platform/Json.h"
#include "settings/AppSettings.h"

void NotchView::tap() {
  actions_.setExpanded(true);
}

void NotchView::toastButton(const QString& action) {
  // A press can arrive when no toast is showing any more, and then it does nothing.
  if (!in_.toast) return;
  // The toast is copied because the actions below may replace in_.toast while `t` and its ask are
  // still in use.
  const Toast t = *in_.toast;
  if (action == QLatin1String("close")) {
    actions_.showNextToast();
  } else if (action == QLatin1String("open")) {
    openToast();
  } else if (t.ask && (action == QLatin1String("allow") || action == QLatin1String("deny"))) {
    // Only "allow" and "deny" get this far, and only with an ask on the toast, so whatever is not
    // "allow" here is a denial. Other words match no branch and are ignored.
    actions_.reply(*t.ask, action == QLatin1String("allow") ? AskReply::allow() : AskReply::deny());
  }
}

void NotchView::openToast() {
  if (!in_.toast) return;
  const Toast t = *in_.toast;
  const Toasts::Open o = Toasts::open(t);
  switch (o.kind) {
    case Toasts::Open::Kind::expand:
      // This case moves to the next toast before it expands the island, then returns, so the
      // shared showNextToast() at the end does not skip a second one. The other kinds break and
      // reach that call after their own action.
      actions_.showNextToast();
      actions_.setExpanded(true);
      return;
    case Toasts::Open::Kind::pane:
      actions_.showSettings(o.pane);
      break;
    case Toasts::Open::Kind::reveal:
      actions_.reveal(o.url);
      break;
    case Toasts::Open::Kind::link:
      actions_.openLink(o.url);
      break;
    case Toasts::Open::Kind::app:
      actions_.launchEntry(o.url);
      break;
    case Toasts::Open::Kind::nothing:
      break;
  }
  actions_.showNextToast();
}

void NotchView::reply(const QString& askId, const QString& kind) {
  const AgentAsk* a = askById(askId);
  if (!a) return;
  // askById() points into in_.asks, so the ask is copied before an action that may change that
  // list. pick() and send() do the same.
  const AgentAsk ask = *a;
  if (kind == QLatin1String("allow"))
    actions_.reply(ask, AskReply::allow());
  else if (kind == QLatin1String("deny"))
    actions_.reply(ask, AskReply::deny());
  else if (kind == QLatin1String("pass"))
    actions_.reply(ask, AskReply::pass());
}

void NotchView::pick(const QString& askId, int question, const QString& label) {
  const AgentAsk* a = askById(askId);
  if (!a) return;
  const AgentAsk ask = *a;
  // The index operator makes an empty entry for the ask's first tap, whereas send() reads with
  // value() and adds none. When tapOption() returns no reply, nothing is sent here and the answer
  // is left to send().
  const std::optional<AskReply> r = Cards::tapOption(ask, picks_[askId], question, label);
  refresh();
  if (r) actions_.reply(ask, *r);
}

void NotchView::send(const QString& askId) {
  const AgentAsk* a = askById(askId);
  if (!a) return;
  const AgentAsk ask = *a;
  const Cards::Picks picks = picks_.value(askId);
  // The same test sets `ready` on the ask's card, so a send that comes before the picks are
  // complete is dropped.
  if (!Cards::ready(ask, picks)) return;
  actions_.reply(ask, AskReply::withAnswers(Cards::answers(ask, picks)));
}

void NotchView::openItem(const QString& itemId) {
  // Builds are passed over, which matches cardFor() marking their cards as not tappable.
  for (const ItemState& st : in_.states)
    if (uuidText(st.item.id) == itemId && !Chips::isBuild(st.item)) {
      actions_.openItem(st.item);
      // Leave at once: `st` refers into in_.states, and going on with the loop would be invalid if
      // the action changed that list. The alert and event lookups below return for the same
      // reason.
      return;
    }
}

void NotchView::openJob(const QString& url) {
  const QUrl u(url);
  // Only a "file:" address counts as local. A bare path such as "/tmp/a.log" has no scheme and
  // would go to openLink().
  if (u.isLocalFile())
    actions_.openFile(u);  // a log file opens in its application
  else
    actions_.openLink(u);
}

void NotchView::openAlert(const QString& alertId) {
  for (const JobAlert& a : in_.alerts)
    if (a.id == alertId && a.url) {
      actions_.openLink(*a.url);
      return;
    }
}

void NotchView::dismissAlert(const QString& alertId) {
  for (const JobAlert& a : in_.alerts)
    if (a.id == alertId) {
      actions_.dismissAlert(a);
      return;
    }
}

void NotchView::openEvent(const QString& eventId) {
  for (const CalEvent& e : in_.events)
    if (e.id == eventId) {
      actions_.openEvent(e);
      return;
    }
}

void NotchView::joinMeeting(const QString& eventId) {
  for (const CalEvent& e : in_.events)
    if (e.id == eventId) {
      // The single event goes through eventList(), the function that builds the events card, so
      // the link is the one its row was made from. That row may come out as featured, all-day or
      // ordinary, hence the three places looked at.
      const Cards::EventList l = Cards::eventList({e}, now());
      // With no row at all, value(0) gives a default one instead of failing. The const reference
      // keeps that temporary alive until the link has been read.
      const Cards::EventRow& r =
          l.featured ? *l.featured : (l.allDay.isEmpty() ? l.rows.value(0) : l.allDay.first());
      if (r.link) actions_.openLink(*r.link);
      return;
    }
}

void NotchView::dismissEvent(const QString& eventId) {
  actions_.dismissEvent(eventId);
}

bool NotchView::dropFiles(const QList<QUrl>& urls) {
  // Cleared before the early return, so a refused drop ends the highlight as well.
  setDropTargeted(false);
  // With the shelf off the drop is refused, so the drag source does not count it as delivered.
  if (settings_.disabled().contains(ModuleID::shelf)) return false;
  const QList<QUrl> files = Cards::acceptedDrops(urls);
  if (!files.isEmpty()) actions_.receiveDrop(files);
  return true;
}

void NotchView::shelfToggle(const QString& url) {
  const QUrl u(url);
  // remove() returns false when the address was not picked, and only then is it inserted, so each
  // call flips the pick.
  if (!shelfPicked_.remove(u)) shelfPicked_.insert(u);
  refresh();
}

void NotchView::shelfSelectAll() {
  QSet<QUrl> onShelf(in_.shelf.begin(), in_.shelf.end());
  // Picks of files that have left the shelf go first, since removeFile() does not touch
  // shelfPicked_ and the sizes compared next would be wrong. With A, B, C on the shelf and A, B, X
  // picked, two of three remain, so all three become picked; the next call finds three of three
  // and clears them.
  shelfPicked_.intersect(onShelf);
  shelfPicked_ = shelfPicked_.size() == onShelf.size() ? QSet<QUrl>() : onShelf;
  refresh();
}

void NotchView::shelfReveal() {
  actions_.revealAll(Cards::shelfTargets(in_.shelf, shelfPicked_));
}

void NotchView::shelfShare() {
  const QList<QUrl> targets = Cards::shelfTargets(in_.shelf, shelfPicked_);
  if (!targets.isEmpty()) actions_.shareFiles(targets);
}

void NotchView::shareFile(const QString& url) {
  const QUrl u(url);
  if (u.isLocalFile()) actions_.shareFiles({u});
}

void NotchView::shelfRemove() {
  const QList<QUrl> targets = Cards::shelfTargets(in_.shelf, shelfPicked_);
  QList<QUrl> kept;
  for (const QUrl& u : in_.shelf)
    if (!targets.contains(u)) kept << u;
  // The picks decide `targets`, so they may be cleared only after shelfTargets() has read them.
  shelfPicked_.clear();
  actions_.setShelf(kept);
}

void NotchView::revealFile(const QString& url) {
  const QUrl u(url);
  if (u.isLocalFile()) actions_.reveal(u);
}

void NotchView::startTimer(int minutes) {
  actions_.startTimer(minutes);
}
void NotchView::extendTimer(int minutes) {
  actions_.extendTimer(minutes);
}
void NotchView::stopTimer() {
  actions_.stopTimer();
}
void NotchView::openMirror() {
  actions_.setMirrorOn(true);
}
void NotchView::closeMirror() {
  actions_.setMirrorOn(false);
}
void NotchView::pickShelf(bool folders) {
  actions_.pickShelfFiles(folders);
}
void NotchView::openSystemMonitor() {
  if (!in_.systemMonitor) return;
  actions_.openSystemMonitor();
  // The island collapses only when the monitor was asked for; without in_.systemMonitor the press
  // changes nothing.
  actions_.setExpanded(false);
}

void NotchView::openSettings() {
  actions_.showSettings(QString());
}
void NotchView::quit() {
  actions_.quit();
}

QString NotchView::tr(const QString& source) const {
  return L(source);
}

double NotchView::maxPanelHeight(double availableHeight, double islandTop) const {
  return Panel::maxHeight(availableHeight, islandTop);
}

void NotchView::media(const QString& command) {
  actions_.media(command);
}

void NotchView::seek(double seconds) {
  actions_.seek(seconds);
}

void NotchView::shelfOpen() {
  // Collected first, so in_.shelf is not being walked while files are opened. Walking the shelf
  // rather than the set also opens them in shelf order.
  QList<QUrl> picked;
  for (const QUrl& u : in_.shelf)
    if (shelfPicked_.contains(u)) picked << u;
  for (const QUrl& u : picked) actions_.openFile(u);
}

void NotchView::openFile(const QString& url) {
  const QUrl u(url);
  if (u.isLocalFile()) actions_.openFile(u);
}

void NotchView::removeFile(const QString& url) {
  QList<QUrl> kept = in_.shelf;
  kept.removeAll(QUrl(url));
  actions_.setShelf(kept);
}

QString NotchView::shelfDrag(const QString& url) const {
  // shelfDragImage() makes the same dragFiles() call. Keep the two alike, or the picture will show
  // other files than the drag carries.
  return Cards::uriList(Cards::dragFiles(in_.shelf, shelfPicked_, QUrl(url)));
}

QString NotchView::shelfDragImage(const QString& url) const {
  return FileThumbs::dragImage(Cards::dragFiles(in_.shelf, shelfPicked_, QUrl(url)), 40);
}

void NotchView::dragBegan() {
  actions_.setDragging(true);
}

void NotchView::setPresenting(bool on) {
  actions_.setPresenting(on);
}

void NotchView::callMute() {
  actions_.toggleMute();
}

void NotchView::callOpen() {
  actions_.openCallApp();
}
