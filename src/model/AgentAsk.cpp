/*
 * Turns agent prompts and the replies to them into compact JSON and back, and maps agent kinds to
 * their stored words, shown names and commands. Writing goes from encode to toJson, which nests
 * the JSON of questions and icon; reading goes from decode through parseJsonObject to fromJson.
 * Reading is all or nothing: a field that fails its check empties the whole result, so callers
 * never get a half-filled record. Times travel as seconds since 2001.
 */
#include "model/AgentAsk.h"

#include "platform/Json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <cmath>
#include <limits>

namespace {
// Milliseconds from the Unix epoch to 2001: 11323 days of 86400 seconds make 978307200 seconds.
constexpr qint64 kReferenceEpochMs = 978307200000LL;  // 2001-01-01T00:00:00Z
}

namespace AgentKinds {
const std::array<AgentKind, 6>& all() {
  static const std::array<AgentKind, 6> kinds{AgentKind::claude,      AgentKind::codex,  AgentKind::gemini,
                                              AgentKind::antigravity, AgentKind::cursor, AgentKind::opencode};
  return kinds;
}

QString raw(AgentKind kind) {
  switch (kind) {
    case AgentKind::claude:
      return QStringLiteral("claude");
    case AgentKind::codex:
      return QStringLiteral("codex");
    case AgentKind::gemini:
      return QStringLiteral("gemini");
    case AgentKind::antigravity:
      return QStringLiteral("antigravity");
    case AgentKind::cursor:
      return QStringLiteral("cursor");
    case AgentKind::opencode:
      return QStringLiteral("opencode");
  }
  // Reached only by a value outside the enumerators, such as a cast integer; the result is then a
  // null string.
  return {};
}

// Searches all() and compares with raw(), so a new kind can be read back only once it is in that
// array too, not just in the switch.
std::optional<AgentKind> fromRaw(const QString& text) {
  for (AgentKind k : all()) {
    if (raw(k) == text) return k;
  }
  return std::nullopt;
}

QString displayName(AgentKind kind) {
  switch (kind) {
    case AgentKind::claude:
      return QStringLiteral("Claude");
    case AgentKind::codex:
      return QStringLiteral("Codex");
    case AgentKind::gemini:
      return QStringLiteral("Gemini");
    case AgentKind::antigravity:
      return QStringLiteral("Antigravity");
    case AgentKind::cursor:
      return QStringLiteral("Cursor");
    case AgentKind::opencode:
      return QStringLiteral("OpenCode");
  }
  return {};
}

// Differs from raw() for two kinds, agy and cursor-agent, so the stored word cannot stand in for
// the command.
QString command(AgentKind kind) {
  switch (kind) {
    case AgentKind::claude:
      return QStringLiteral("claude");
    case AgentKind::codex:
      return QStringLiteral("codex");
    case AgentKind::gemini:
      return QStringLiteral("gemini");
    case AgentKind::antigravity:
      return QStringLiteral("agy");
    case AgentKind::cursor:
      return QStringLiteral("cursor-agent");
    case AgentKind::opencode:
      return QStringLiteral("opencode");
  }
  return {};
}
}  // namespace AgentKinds

double referenceSeconds(const QDateTime& time) {
  return double(time.toMSecsSinceEpoch() - kReferenceEpochMs) / 1000.0;
}

QDateTime fromReferenceSeconds(double seconds) {
  // Rounds to the nearest millisecond, because a decimal fraction held in a double can land just
  // under the intended value. Callers must pass a finite number in range, as fromJson does.
  return QDateTime::fromMSecsSinceEpoch(std::llround(seconds * 1000.0) + kReferenceEpochMs, Qt::UTC);
}

QJsonObject AgentAsk::Question::toJson() const {
  QJsonObject o;
  o.insert("question", question);
  if (header) o.insert("header", *header);
  o.insert("options", QJsonArray::fromStringList(options));
  o.insert("multiSelect", multiSelect);
  return o;
}

std::optional<AgentAsk::Question> AgentAsk::Question::fromJson(const QJsonValue& value) {
  StrictObject s(value);
  Question q;
  q.question = s.str("question");
  q.header = s.optStr("header");
  q.options = s.strList("options");
  q.multiSelect = s.boolean("multiSelect");
  // One check covers the four reads above; q is dropped if any of them failed.
  if (!s.ok()) return std::nullopt;
  return q;
}

QJsonObject AgentAsk::toJson() const {
  QJsonObject o;
  o.insert("id", id);
  o.insert("pid", pid);
  if (pidStart) o.insert("pidStart", *pidStart);
  o.insert("session", session);
  o.insert("tool", tool);
  o.insert("summary", summary);
  QJsonArray qs;
  for (const Question& q : questions) qs.append(q.toJson());
  o.insert("questions", qs);
  o.insert("at", referenceSeconds(at));
  if (agent) o.insert("agent", AgentKinds::raw(*agent));
  if (icon) o.insert("icon", icon->toJson());
  return o;
}

QByteArray AgentAsk::encode() const {
  return QJsonDocument(toJson()).toJson(QJsonDocument::Compact);
}

std::optional<AgentAsk> AgentAsk::fromJson(const QJsonValue& value) {
  StrictObject s(value);
  AgentAsk a;
  a.id = s.str("id");
  const qint64 pid = s.integer("pid");
  // Tested before the narrowing below, which would turn 2147483648 into a negative pid. fail()
  // does not leave the function; the ok() test further down does.
  if (pid < std::numeric_limits<qint32>::min() || pid > std::numeric_limits<qint32>::max()) s.fail();
  a.pid = qint32(pid);
  a.pidStart = s.optInteger("pidStart");
  a.session = s.str("session");
  a.tool = s.str("tool");
  a.summary = s.str("summary");
  const QJsonArray qs = s.arr("questions");
  const double at = s.num("at");
  // The bound of 1e13 seconds is 1e16 milliseconds, well inside qint64, so the conversion cannot
  // overflow. A rejected time is replaced by 0 on the next line and never reaches llround.
  if (!std::isfinite(at) || std::fabs(at) > 1.0e13) s.fail();
  a.at = fromReferenceSeconds(s.ok() ? at : 0.0);
  a.agent = s.optEnum<AgentKind>("agent", AgentKinds::fromRaw);
  const auto icon = s.optObj("icon");
  if (!s.ok()) return std::nullopt;
  if (icon) {
    a.icon = Badge::fromJson(*icon);
    if (!a.icon) return std::nullopt;  // a broken badge fails the ask as a whole
  }
  for (const QJsonValue& v : qs) {
    auto q = Question::fromJson(v);
    if (!q) return std::nullopt;
    a.questions.append(*q);
  }
  return a;
}

std::optional<AgentAsk> AgentAsk::decode(const QByteArray& bytes) {
  auto o = parseJsonObject(bytes);
  if (!o) return std::nullopt;
  return fromJson(*o);
}

QJsonObject AskReply::toJson() const {
  QJsonObject o;
  switch (kind) {
    case Kind::allow:
      o.insert("allow", QJsonObject());
      break;
    case Kind::deny:
      o.insert("deny", QJsonObject());
      break;
    case Kind::pass:
      o.insert("pass", QJsonObject());
      break;
    case Kind::answers: {
      QJsonObject map;
      for (auto it = answers.cbegin(); it != answers.cend(); ++it) map.insert(it.key(), it.value());
      // fromJson looks for the map under this exact inner key and rejects the reply without it.
      o.insert("answers", QJsonObject{{"_0", map}});
      break;
    }
  }
  return o;
}

QByteArray AskReply::encode() const {
  return QJsonDocument(toJson()).toJson(QJsonDocument::Compact);
}

std::optional<AskReply> AskReply::fromJson(const QJsonValue& value) {
  if (!value.isObject()) return std::nullopt;
  const QJsonObject o = value.toObject();
  static const std::array<std::pair<const char*, Kind>, 4> cases{
      {{"allow", Kind::allow}, {"deny", Kind::deny}, {"pass", Kind::pass}, {"answers", Kind::answers}}};
  std::optional<Kind> found;
  QJsonValue payload;
  // Goes through all four keys instead of stopping at the first hit, so {"allow":{},"deny":{}} is
  // refused rather than read as allow. Keys other than these four are not looked at.
  for (const auto& [key, k] : cases) {
    auto it = o.find(QLatin1String(key));
    if (it == o.end()) continue;
    if (found) return std::nullopt;  // more than one case key
    found = k;
    payload = *it;
  }
  // The payload has to be an object even where it carries nothing: {"allow":true} gives no reply.
  if (!found || !payload.isObject()) return std::nullopt;
  AskReply r{*found, {}};
  if (r.kind == Kind::answers) {
    const QJsonValue inner = payload.toObject().value("_0");
    if (!inner.isObject()) return std::nullopt;
    const QJsonObject map = inner.toObject();
    for (auto it = map.begin(); it != map.end(); ++it) {
      // One answer that is not text voids the reply, so a partial set is never passed on. An empty
      // map is accepted.
      if (!it->isString()) return std::nullopt;
      r.answers.insert(it.key(), it->toString());
    }
  }
  return r;
}

std::optional<AskReply> AskReply::decode(const QByteArray& bytes) {
  auto o = parseJsonObject(bytes);
  if (!o) return std::nullopt;
  return fromJson(*o);
}
