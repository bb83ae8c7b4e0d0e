// The built-in checks of phone sync: records, sealing, pairing link, timers, crew, push size, framing.
#include "report/MacReport.h"
#include "settings/AppSettings.h"
#include "sync/SyncHub.h"
#include "sync/SyncSeal.h"

#include <QJsonDocument>
#include <QSysInfo>

namespace {
bool notchChecks() {
  const SyncNotch mirror = SyncNotch::of(AppSettings::shared());
  // A failed decode gives nullopt, which also compares unequal to mirror, so one comparison covers
  // both failures.
  if (decodeRecord<SyncNotch>(encodeRecord(mirror)) != mirror) return false;

  Badge a;
  a.image = QStringLiteral("/home/someone/Pictures/a.png");
  Badge b;
  b.image = QStringLiteral("/etc/passwd");
  b.color = QStringLiteral("red");
  b.sprite = QStringLiteral("no-such-sprite");
  Badge c;
  QList<Badge> sent{a, b};
  for (int i = 0; i < 10; ++i) sent << c;
  // Twelve badges go in. Badge a is also in the second list and must keep its image; b is not, and
  // must come out without image, sprite or color.
  const QList<Badge> cleaned = SyncNotch::clean(sent, {a}, [](const QString&) { return false; });
  // A side holds four: A, B and the first two copies of C (copies pass as sent).
  if (cleaned.size() != 4 || cleaned[0].image != a.image || cleaned[3].id != c.id) return false;
  if (cleaned[1].image || cleaned[1].sprite || cleaned[1].color) return false;

  // A valid color is normalized to upper case. The rejected sample is six characters long, like a
  // color without its "#", but is not hexadecimal.
  return SyncNotch::hex(QStringLiteral("#00f5d4")) == QStringLiteral("#00F5D4") &&
         !SyncNotch::hex(QStringLiteral("https:"));
}
}  // namespace

// Runs the checks in sequence and returns false at the first that fails, without telling which. It
// uses the real settings, host name and random source, so the result can depend on the machine.
bool SyncHub::selfTest(const std::function<bool()>& transcripts) {
  // If the random source fails, this key is empty and the first sealing check below returns false.
  const QString key = SyncSeal::base64url(SyncSeal::random(32));
  if (!notchChecks()) return false;
  MacReport::selfTest();

  // Crew pair timing.
  const QDateTime t = QDateTime::fromSecsSinceEpoch(1000, Qt::UTC);
  CrewSig sig = nextSig(CrewSig{}, 1, 5, t);
  if (sig.stamp != t) return false;
  // Pins the boundary of the delay: a change from 1 to 2 is still held back after 599 seconds and
  // is let through at exactly 600.
  if (nextSig(sig, 2, 5, t.addSecs(599)).count != 1 || nextSig(sig, 2, 5, t.addSecs(600)).count != 2)
    return false;

  // Answer sealing round trip.
  SyncAnswer answer{QStringLiteral("x"),
                    AskReply::withAnswers({{QStringLiteral("Q"), QStringLiteral("A")}}),
                    QDateTime::fromSecsSinceEpoch(1, Qt::UTC),
                    std::nullopt,
                    std::nullopt,
                    std::nullopt,
                    std::nullopt};
  auto sealed = SyncSeal::seal(answer, key);
  if (!sealed || SyncSeal::open<SyncAnswer>(*sealed, key) != answer) return false;

  // The built-in pairing text's key.
  const QString builtIn = pairingText(QStringLiteral("AAAAAAAAAAAAAAA"),
                                      SyncSeal::base64url(QByteArray(32, 'k')), QStringLiteral("Mac mini"));
  const QJsonObject parsed = QJsonDocument::fromJson(builtIn.toUtf8()).object();
  // Thirty-two bytes travel as 43 unpadded characters, so this also exercises the padding step in
  // SyncSeal::key.
  if (SyncSeal::key(parsed.value("k").toString()).size() != 32) return false;
  // Turning the text into a link and back must reproduce it exactly.
  if (pairingText(pairURL(builtIn)) != builtIn) return false;

  // A minimal answer must decode, and without a phone.
  const auto minimal = decodeRecord<SyncAnswer>(R"({"ask":"x","reply":{"pass":{}},"at":0})");
  // Keys left out of the JSON must decode as absent, not as an empty string.
  if (!minimal || minimal->phone) return false;

  SyncAnswer second{QString(),
                    AskReply::pass(),
                    QDateTime::fromSecsSinceEpoch(1, Qt::UTC),
                    QStringLiteral("uid-1"),
                    std::nullopt,
                    std::nullopt,
                    std::nullopt};
  sealed = SyncSeal::seal(second, key);
  if (!sealed) return false;
  const auto opened = SyncSeal::open<SyncAnswer>(*sealed, key);
  // Counterpart of the minimal answer: a phone that is set must survive sealing and opening.
  if (!opened || opened->phone != QStringLiteral("uid-1")) return false;

  const QByteArray keyBytes = SyncSeal::random(32);
  if (SyncSeal::key(SyncSeal::base64url(keyBytes)) != keyBytes) return false;

  QString name = QSysInfo::machineHostName();
  if (name.isEmpty()) name = QStringLiteral("Mac");
  const QString g = SyncSeal::base64url(SyncSeal::random(16)), k = SyncSeal::base64url(keyBytes);
  const QString built = pairingText(g, k, name);
  const QJsonDocument doc = QJsonDocument::fromJson(built.toUtf8());
  // Parses the text as JSON instead of comparing strings, so the check does not depend on key
  // order or spacing.
  if (!doc.isObject() || doc.object().value("v") != QJsonValue(1) ||
      doc.object().value("g").toString() != g || doc.object().value("k").toString() != k ||
      doc.object().value("n").toString() != name)
    return false;
  // Uses the real host name, so the QR code is tried with the text length this machine produces.
  if (!qr(built)) return false;

  // Timer parts go together with their separators, while earlier parts joined by the same dot
  // stay. The second sample covers a Vietnamese duration, "9 phút" (9 minutes).
  if (stripTimers(QStringLiteral("clean · Quillmaren · 0:04 · ≈ 40s nữa")) !=
          QStringLiteral("clean · Quillmaren") ||
      stripTimers(QStringLiteral("Đang làm việc · 9 phút")) != QStringLiteral("Đang làm việc"))
    return false;

  const QDateTime epoch = QDateTime::fromSecsSinceEpoch(0, Qt::UTC);
  const QList<SyncRun> runs{{"b", AgentKind::codex, {}, {}, epoch.addSecs(5), std::nullopt},
                            {"a", AgentKind::claude, {}, {}, epoch, std::nullopt},
                            {"c", AgentKind::claude, {}, {}, epoch, std::nullopt}};
  const QList<SyncCrew::Member> m = members(runs);
  // Three runs from two agents must give two members: the claude runs merge, and claude, which
  // started five seconds earlier, comes before codex although codex is first in the list.
  if (m.size() != 2 || m[0].agent != AgentKind::claude || m[1].agent != AgentKind::codex) return false;
  // The callback is optional; an empty function skips this check.
  if (transcripts && !transcripts()) return false;

  AgentAsk ask;
  ask.id = QStringLiteral("a");
  ask.pid = 1;
  ask.session = QStringLiteral("s");
  ask.tool = QStringLiteral("Bash");
  ask.summary = QString(5000, u'x');
  ask.at = QDateTime::currentDateTimeUtc();
  ask.agent = AgentKind::claude;
  sealed = SyncSeal::sealText(forPush(ask).encode(), key);
  // Base64 length is a multiple of 4, so the real ceiling is 2996 characters: a 2247-byte box, or
  // 2219 bytes of encoded ask after nonce and tag. The 5000-character summary fits only because
  // forPush cuts it to 300.
  if (!sealed || sealed->size() > 2999) return false;

  const QByteArray payload(300, 7);
  const QByteArray frame = LinkFrames::wrap(payload);
  // The frame is a 4-byte length followed by the payload, hence 304. A length of 300 does not fit
  // in one byte, so a mix-up in byte order would show.
  if (frame.size() != 304 || LinkFrames::size(frame.left(4)) != 300 || frame.mid(4) != payload) return false;
  const QString service = LinkFrames::serviceName(QStringLiteral("abc"));
  // The name must be repeatable for the same input, yet must not contain that input.
  if (service != LinkFrames::serviceName(QStringLiteral("abc")) || service.contains(QLatin1String("abc")))
    return false;
  return true;
}
