/*
 * Converts the sync records to and from JSON objects and shortens prompts for phone pushes. A
 * decoder wraps the value in a StrictObject, reads its fields through it and asks ok() once at the
 * end, so a single failed read discards the whole record. The read helpers report a bad nested
 * value by calling fail() on the enclosing object, which carries the failure outward: a bad badge
 * sinks its run, then the run list, then the snapshot. Only matching key literals tie toJson to
 * fromJson, so change the two together.
 */
#include "sync/SyncRecords.h"

#include "platform/Json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTextBoundaryFinder>

namespace {
QJsonValue date(const QDateTime& t) {
  return referenceSeconds(t);
}
QDateTime readDate(StrictObject& o, const QString& key) {
  return fromReferenceSeconds(o.num(key));
}
std::optional<QDateTime> readOptDate(StrictObject& o, const QString& key) {
  // Tests whether a number is present, not its value: a stored 0 is the real date 2001-01-01,
  // while an absent key gives nullopt.
  if (auto v = o.optNum(key)) return fromReferenceSeconds(*v);
  return std::nullopt;
}
std::optional<AgentKind> readAgent(StrictObject& o) {
  return o.optEnum<AgentKind>(QStringLiteral("agent"), AgentKinds::fromRaw);
}
// Separates absent from invalid. A missing key gives nullopt and leaves the record valid; a key
// whose value is no badge also gives nullopt but marks the object failed, so the caller's ok()
// check rejects the record.
std::optional<Badge> readBadge(StrictObject& o, const QString& key) {
  if (!o.has(key)) return std::nullopt;
  auto b = Badge::fromJson(o.object().value(key));
  if (!b) o.fail();
  return b;
}
template <class R>
QList<R> readList(StrictObject& o, const QString& key) {
  QList<R> out;
  const QJsonArray a = o.arr(key);
  for (const QJsonValue& v : a) {
    auto r = R::fromJson(v);
    if (!r) {
      // One bad entry fails the whole list instead of being skipped. The empty list returned here
      // is not mistaken for real data, because the caller sees ok() turn false.
      o.fail();
      return {};
    }
    out << *r;
  }
  return out;
}
template <class R>
QJsonArray writeList(const QList<R>& list) {
  QJsonArray a;
  for (const R& r : list) a.append(r.toJson());
  return a;
}
// Works like readBadge for any type R with a static fromJson that returns an optional.
template <class R>
std::optional<R> readOpt(StrictObject& o, const QString& key) {
  if (!o.has(key)) return std::nullopt;
  auto r = R::fromJson(o.object().value(key));
  if (!r) o.fail();
  return r;
}
}  // namespace

// The static is built once, on the first call, and later calls return copies of the same value, so
// two snapshots left unstamped have equal dates.
QDateTime distantPast() {
  // The first moment of year 1, as the phone's platform names it.
  static const QDateTime t = fromReferenceSeconds(-63114076800.0);
  return t;
}

// The order of the inserts does not affect the encoded bytes, since QJsonObject keeps its keys
// sorted.
QJsonObject SyncRun::toJson() const {
  QJsonObject o;
  o.insert("id", id);
  if (agent) o.insert("agent", AgentKinds::raw(*agent));
  o.insert("title", title);
  o.insert("detail", detail);
  o.insert("since", date(since));
  if (icon) o.insert("icon", icon->toJson());
  return o;
}
std::optional<SyncRun> SyncRun::fromJson(const QJsonValue& value) {
  StrictObject o(value);
  SyncRun r;
  r.id = o.str("id");
  r.agent = readAgent(o);
  r.title = o.str("title");
  r.detail = o.str("detail");
  r.since = readDate(o, "since");
  r.icon = readBadge(o, "icon");
  // Reads do not stop at the first error, so r may be partly filled here; it must not be returned
  // before this check.
  if (!o.ok()) return std::nullopt;
  return r;
}

QJsonObject SyncJob::toJson() const {
  QJsonObject o;
  o.insert("title", title);
  o.insert("detail", detail);
  o.insert("since", date(since));
  o.insert("state", state);
  if (ended) o.insert("ended", date(*ended));
  if (icon) o.insert("icon", icon->toJson());
  return o;
}
std::optional<SyncJob> SyncJob::fromJson(const QJsonValue& value) {
  StrictObject o(value);
  SyncJob r;
  r.title = o.str("title");
  r.detail = o.str("detail");
  r.since = readDate(o, "since");
  // Any string is accepted, so code that acts on state has to cope with values beyond the three
  // listed in the header.
  r.state = o.str("state");
  r.ended = readOptDate(o, "ended");
  r.icon = readBadge(o, "icon");
  if (!o.ok()) return std::nullopt;
  return r;
}

QJsonObject SyncCrew::Member::toJson() const {
  QJsonObject o;
  if (agent) o.insert("agent", AgentKinds::raw(*agent));
  if (icon) o.insert("icon", icon->toJson());
  return o;
}
// Both fields are optional, so a member with neither is written as {} and reads back as a valid,
// empty member.
std::optional<SyncCrew::Member> SyncCrew::Member::fromJson(const QJsonValue& value) {
  StrictObject o(value);
  Member m;
  m.agent = readAgent(o);
  m.icon = readBadge(o, "icon");
  if (!o.ok()) return std::nullopt;
  return m;
}

QJsonObject SyncCrew::toJson() const {
  QJsonObject o;
  o.insert("count", count);
  o.insert("title", title);
  o.insert("detail", detail);
  o.insert("since", date(since));
  if (agent) o.insert("agent", AgentKinds::raw(*agent));
  if (icon) o.insert("icon", icon->toJson());
  o.insert("members", writeList(members));
  return o;
}
std::optional<SyncCrew> SyncCrew::fromJson(const QJsonValue& value) {
  StrictObject o(value);
  SyncCrew r;
  // Taken as sent: count is not compared with the length of members, so neither can stand in for
  // the other.
  r.count = o.integer("count");
  r.title = o.str("title");
  r.detail = o.str("detail");
  r.since = readDate(o, "since");
  r.agent = readAgent(o);
  r.icon = readBadge(o, "icon");
  r.members = readList<Member>(o, "members");
  if (!o.ok()) return std::nullopt;
  return r;
}

QJsonObject SyncLimit::toJson() const {
  QJsonObject o;
  o.insert("provider", provider);
  o.insert("label", label);
  o.insert("used", used);
  o.insert("resets", date(resets));
  return o;
}
std::optional<SyncLimit> SyncLimit::fromJson(const QJsonValue& value) {
  StrictObject o(value);
  SyncLimit r;
  r.provider = o.str("provider");
  r.label = o.str("label");
  // Only the type is checked, not the range.
  r.used = o.num("used");
  r.resets = readDate(o, "resets");
  if (!o.ok()) return std::nullopt;
  return r;
}

QJsonObject SyncHealth::toJson() const {
  QJsonObject o;
  if (battery) o.insert("battery", *battery);
  o.insert("charging", charging);
  o.insert("thermal", thermal);
  if (temp) o.insert("temp", *temp);
  if (fan) o.insert("fan", *fan);
  if (cpu) o.insert("cpu", *cpu);
  if (memory) o.insert("memory", *memory);
  return o;
}
// Charging and thermal are required; the other readings may be missing. A missing reading stays
// nullopt, which keeps "not known" apart from a measured 0.
std::optional<SyncHealth> SyncHealth::fromJson(const QJsonValue& value) {
  StrictObject o(value);
  SyncHealth r;
  r.battery = o.optInteger("battery");
  r.charging = o.boolean("charging");
  r.thermal = o.integer("thermal");
  r.temp = o.optInteger("temp");
  r.fan = o.optInteger("fan");
  r.cpu = o.optInteger("cpu");
  r.memory = o.optInteger("memory");
  if (!o.ok()) return std::nullopt;
  return r;
}

QJsonObject SyncEvent::toJson() const {
  QJsonObject o;
  o.insert("id", id);
  o.insert("kind", kind);
  o.insert("title", title);
  o.insert("detail", detail);
  o.insert("at", date(at));
  return o;
}
std::optional<SyncEvent> SyncEvent::fromJson(const QJsonValue& value) {
  StrictObject o(value);
  SyncEvent r;
  r.id = o.str("id");
  r.kind = o.str("kind");
  r.title = o.str("title");
  r.detail = o.str("detail");
  r.at = readDate(o, "at");
  if (!o.ok()) return std::nullopt;
  return r;
}

QJsonObject SyncSnapshot::toJson() const {
  QJsonObject o;
  o.insert("mac", mac);
  o.insert("runs", writeList(runs));
  QJsonArray a;
  for (const AgentAsk& ask : asks) a.append(ask.toJson());
  o.insert("asks", a);
  o.insert("limits", writeList(limits));
  o.insert("at", date(at));
  o.insert("builds", writeList(builds));
  if (health) o.insert("health", health->toJson());
  o.insert("events", writeList(events));
  if (job) o.insert("job", job->toJson());
  if (notch) o.insert("notch", notch->toJson());
  if (crew) o.insert("crew", crew->toJson());
  return o;
}
std::optional<SyncSnapshot> SyncSnapshot::fromJson(const QJsonValue& value) {
  StrictObject o(value);
  SyncSnapshot r;
  r.mac = o.str("mac");
  r.runs = readList<SyncRun>(o, "runs");
  for (const QJsonValue& v : o.arr("asks")) {
    auto ask = AgentAsk::fromJson(v);
    if (!ask) {
      // Stops at the first bad ask, as readList does. The remaining fields are still read, but the
      // final ok() check drops the snapshot.
      o.fail();
      break;
    }
    r.asks << *ask;
  }
  r.limits = readList<SyncLimit>(o, "limits");
  r.at = readDate(o, "at");
  r.builds = readList<SyncRun>(o, "builds");
  // An absent part is fine, but a malformed one rejects the whole snapshot, not just that part.
  r.health = readOpt<SyncHealth>(o, "health");
  r.events = readList<SyncEvent>(o, "events");
  r.job = readOpt<SyncJob>(o, "job");
  r.notch = readOpt<SyncNotch>(o, "notch");
  r.crew = readOpt<SyncCrew>(o, "crew");
  if (!o.ok()) return std::nullopt;
  return r;
}

QJsonObject SyncAnswer::toJson() const {
  QJsonObject o;
  o.insert("ask", ask);
  o.insert("reply", reply.toJson());
  o.insert("at", date(at));
  if (phone) o.insert("phone", *phone);
  if (notch) o.insert("notch", notch->toJson());
  if (timer) o.insert("timer", *timer);
  if (refresh) o.insert("refresh", *refresh);
  return o;
}
std::optional<SyncAnswer> SyncAnswer::fromJson(const QJsonValue& value) {
  StrictObject o(value);
  SyncAnswer r;
  r.ask = o.str("ask");
  // For a missing key, value() below hands AskReply::fromJson an undefined value; this check makes
  // the reply required whatever fromJson makes of that.
  if (!o.has("reply")) o.fail();
  if (auto reply = AskReply::fromJson(o.object().value("reply")))
    r.reply = *reply;
  else
    o.fail();
  r.at = readDate(o, "at");
  r.phone = o.optStr("phone");
  r.notch = readOpt<SyncNotch>(o, "notch");
  r.timer = o.optInteger("timer");
  // Three states survive the trip: absent, false and true.
  r.refresh = o.optBool("refresh");
  if (!o.ok()) return std::nullopt;
  return r;
}

QJsonObject SyncGroup::toJson() const {
  QJsonObject o;
  o.insert("g", g);
  o.insert("k", k);
  o.insert("uid", uid);
  o.insert("refresh", refresh);
  return o;
}
// All four texts are required, so a stored pairing that lacks one decodes to nothing.
std::optional<SyncGroup> SyncGroup::fromJson(const QJsonValue& value) {
  StrictObject o(value);
  SyncGroup r;
  r.g = o.str("g");
  r.k = o.str("k");
  r.uid = o.str("uid");
  r.refresh = o.str("refresh");
  if (!o.ok()) return std::nullopt;
  return r;
}

// Walks grapheme boundaries and cuts at the last one reached, so a surrogate pair or a letter with
// its combining marks is not split. For "e", a combining accent, "x", "y" and a count of 2, the
// boundaries are 2 and 3, and left(3) keeps the accented letter and the "x". A count of 0 gives an
// empty text.
QString firstGraphemes(const QString& text, int count) {
  if (text.size() <= count) return text;  // never more clusters than code units
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  int seen = 0;
  qsizetype pos = 0;
  while (seen < count) {
    const qsizetype next = finder.toNextBoundary();
    // The text ran out of boundaries first: it has more code units than count but fewer graphemes,
    // so it is returned whole.
    if (next < 0) return text;
    pos = next;
    ++seen;
  }
  return text.left(pos);
}

// Fields other than the summary and the questions are copied at full length, so these limits alone
// do not cap the encoded size. They count graphemes, and one grapheme can take many bytes.
AgentAsk forPush(const AgentAsk& ask) {
  AgentAsk out = ask;
  out.summary = firstGraphemes(ask.summary, 300);
  out.questions = ask.questions.mid(0, 2);
  // Edits the copy's own list, leaving the caller's ask untouched. mid() accepts lists shorter
  // than the limit and returns what is there.
  for (AgentAsk::Question& q : out.questions) {
    q.question = firstGraphemes(q.question, 200);
    q.options = q.options.mid(0, 4);
    for (QString& option : q.options) option = firstGraphemes(option, 60);
  }
  return out;
}
