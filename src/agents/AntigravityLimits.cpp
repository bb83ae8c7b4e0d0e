#include "agents/AntigravityLimits.h"

#include "agents/LocalHttp.h"
#include "platform/Files.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <limits>

namespace {
constexpr qint64 kMaxDaemonFileBytes = 64 * 1024;

// Internet date-time without fractional seconds: "2026-11-11T07:21:06Z" or with a ±HH:MM offset.
std::optional<QDateTime> internetDate(const QString& text) {
  static const QRegularExpression re(
      QStringLiteral(R"(^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2}):(\d{2})(Z|[+-]\d{2}:\d{2})$)"));
  const auto m = re.match(text);
  if (!m.hasMatch()) return std::nullopt;
  const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
  const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
  if (!date.isValid() || !time.isValid()) return std::nullopt;
  int offset = 0;
  const QString zone = m.captured(7);
  if (zone != QLatin1String("Z")) {
    const int h = zone.mid(1, 2).toInt(), mm = zone.mid(4, 2).toInt();
    if (h > 23 || mm > 59) return std::nullopt;
    offset = (h * 3600 + mm * 60) * (zone.startsWith(QLatin1Char('-')) ? -1 : 1);
  }
  return QDateTime(date, time, Qt::UTC).addSecs(-offset);
}

struct Group {
  QDateTime reset;
  double used;
  QStringList families;
};

bool alive(qint64 pid) {
  if (pid <= 0 || pid > std::numeric_limits<pid_t>::max()) return false;
  return ::kill(pid_t(pid), 0) == 0;
}

std::optional<qint64> integer(const QJsonValue& v) {
  if (!v.isDouble()) return std::nullopt;
  const double d = v.toDouble();
  if (d != std::floor(d) || std::abs(d) > 9e15) return std::nullopt;
  return qint64(d);
}
}  // namespace

QString AntigravityLimits::daemon() {
  return Paths::home() + QStringLiteral("/.gemini/antigravity/daemon");
}

QByteArray AntigravityLimits::requestBody() {
  return QByteArrayLiteral(
      R"({"metadata":{"ideName":"antigravity","extensionName":"antigravity","locale":"en"}})");
}

std::optional<ProviderLimits> AntigravityLimits::parse(const QByteArray& answer, const QDateTime& now) {
  QJsonArray models;
  const QJsonDocument doc = QJsonDocument::fromJson(answer);
  QJsonValue v = doc.isObject() ? QJsonValue(doc.object()) : QJsonValue();
  for (const char* key : {"userStatus", "cascadeModelConfigData", "clientModelConfigs"})
    v = v.isObject() ? v.toObject().value(QLatin1String(key)) : QJsonValue();
  if (v.isArray()) {
    models = v.toArray();
    if (!std::all_of(models.begin(), models.end(), [](const QJsonValue& e) { return e.isObject(); }))
      models = {};
  }

  QList<Group> groups;
  for (const QJsonValue& e : std::as_const(models)) {
    const QJsonObject model = e.toObject();
    const QJsonValue quota = model.value(QStringLiteral("quotaInfo"));
    if (!quota.isObject()) continue;
    const QJsonValue resetText = quota.toObject().value(QStringLiteral("resetTime"));
    const auto reset = resetText.isString() ? internetDate(resetText.toString()) : std::nullopt;
    if (!reset) continue;
    const QJsonValue label = model.value(QStringLiteral("label"));
    if (!label.isString()) continue;
    const QStringList words = label.toString().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty()) continue;
    const QString family = words.first();
    const QJsonValue fraction = quota.toObject().value(QStringLiteral("remainingFraction"));
    const double used = (1.0 - (fraction.isDouble() ? fraction.toDouble() : 0.0)) * 100.0;
    auto same = std::find_if(groups.begin(), groups.end(), [&](const Group& g) {
      return std::abs(double(g.reset.msecsTo(*reset))) < 120000.0 && std::abs(g.used - used) < 0.5;
    });
    if (same != groups.end()) {
      if (!same->families.contains(family)) same->families << family;
    } else {
      groups << Group{*reset, used, {family}};
    }
  }
  std::stable_sort(groups.begin(), groups.end(),
                   [](const Group& a, const Group& b) { return a.used > b.used; });
  if (groups.isEmpty()) return std::nullopt;

  ProviderLimits out{WatchItem::Kind::process,
                     QStringLiteral("Antigravity"),
                     QStringLiteral("com.google.antigravity"),
                     {},
                     now};
  for (const Group& g : std::as_const(groups))
    out.windows << LimitWindow{g.families.join(QLatin1Char('/')), now < g.reset ? g.used : 0.0, g.reset};
  return out;
}

std::optional<ProviderLimits> AntigravityLimits::fetch(const QDateTime& now, const QString& folder,
                                                       int timeoutMs) {
  QFileInfoList files = QDir(folder).entryInfoList({QStringLiteral("*.json")}, QDir::Files | QDir::Hidden);
  // Newest first; a file without a date counts as the oldest.
  std::stable_sort(files.begin(), files.end(), [](const QFileInfo& a, const QFileInfo& b) {
    const QDateTime ma = a.lastModified(), mb = b.lastModified();
    if (!mb.isValid()) return ma.isValid();
    return ma.isValid() && ma > mb;
  });
  for (const QFileInfo& file : std::as_const(files)) {
    if (file.suffix() != QLatin1String("json")) continue;
    const auto bytes = readRegularFile(file.filePath(), kMaxDaemonFileBytes);
    if (!bytes) continue;
    const QJsonDocument doc = QJsonDocument::fromJson(*bytes);
    if (!doc.isObject()) continue;
    const QJsonObject o = doc.object();
    const auto pid = integer(o.value(QStringLiteral("pid")));
    if (!pid || !alive(*pid)) continue;
    const auto port = integer(o.value(QStringLiteral("httpPort")));
    const QJsonValue token = o.value(QStringLiteral("csrfToken"));
    if (!port || !token.isString() || *port < 1 || *port > 65535) continue;
    const QUrl url(QStringLiteral("http://127.0.0.1:") + QString::number(*port) +
                   QStringLiteral("/exa.language_server_pb.LanguageServerService/GetUserStatus"));
    if (!url.isValid()) continue;
    LocalRequest request;
    request.url = url;
    request.method = "POST";
    request.headers = {{"Content-Type", "application/json"},
                       {"Connect-Protocol-Version", "1"},
                       {"X-Codeium-Csrf-Token", token.toString().toUtf8()}};
    request.body = requestBody();
    request.timeoutMs = timeoutMs;
    const auto answer = localHttp(request);
    if (!answer) continue;
    if (auto limits = parse(*answer, now)) return limits;
  }
  return std::nullopt;
}

bool AntigravityLimits::selfTest() {
  const QDateTime now = QDateTime::fromSecsSinceEpoch(1794380000, Qt::UTC);  // 2026-11-11 06:53:20 UTC
  const QByteArray answer = QByteArrayLiteral(
      R"({"userStatus":{"cascadeModelConfigData":{"clientModelConfigs":[)"
      R"({"label":"Gemini 3.8 Flash (High)","quotaInfo":{"remainingFraction":0.25,"resetTime":"2026-11-11T07:21:06Z"}},)"
      R"({"label":"Gemini 3.8 Flash (Low)","quotaInfo":{"remainingFraction":0.25,"resetTime":"2026-11-11T07:21:06Z"}},)"
      R"({"label":"Claude Sonnet 4.6","quotaInfo":{"remainingFraction":1,"resetTime":"2026-11-14T12:19:38Z"}},)"
      R"({"label":"GPT-OSS 120B","quotaInfo":{"remainingFraction":1,"resetTime":"2026-11-14T12:19:38Z"}}]}}})");
  const auto limits = parse(answer, now);
  if (!limits || limits->windows.size() != 2) return false;
  const LimitWindow& gemini = limits->windows[0];
  if (gemini.label != QLatin1String("Gemini") || gemini.used != 75) return false;
  if (limits->windows[1].label != QLatin1String("Claude/GPT-OSS") || limits->windows[1].used != 0) return false;
  // The short reset texts in a fixed locale and zone: a time today, a weekday and time, a day and month.
  const QTimeZone utc("UTC");
  const QString locale = QStringLiteral("en_GB");
  const LimitWindow later{gemini.label, 0, now.addSecs(20 * 86400)};
  return gemini.resetText(now, locale, utc) == QLatin1String("07:21") &&
         limits->windows[1].resetText(now, locale, utc) == QLatin1String("Sat 12:19") &&
         later.resetText(now, locale, utc) == QLatin1String("1 Dec");
}
