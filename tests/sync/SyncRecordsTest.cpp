// Wire records, sealing, frames, the settings mirror and the pairing link, as a phone relies on them.
#include "settings/AppSettings.h"
#include "support/TempHome.h"
#include "sync/LinkFrames.h"
#include "sync/SyncHub.h"
#include "sync/SyncSeal.h"

#include <gtest/gtest.h>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {
QByteArray hex(const char* text) {
  return QByteArray::fromHex(text);
}
// Bytes that do not parse come back as an empty object, not as an error. A check that a key is
// absent therefore needs a partner, such as the round trip through decodeRecord, to prove that the
// record was readable at all.
QJsonObject json(const QByteArray& bytes) {
  return QJsonDocument::fromJson(bytes).object();
}
const QString kKey = SyncSeal::base64url(QByteArray(32, '\x42'));
}  // namespace

TEST(SyncRecords, OptionalFieldsAreLeftOutAndRequiredOnesChecked) {
  SyncSnapshot s;
  s.mac = QStringLiteral("desk");
  const QJsonObject o = json(encodeRecord(s));
  for (const char* absent : {"health", "job", "notch", "crew"}) EXPECT_FALSE(o.contains(absent)) << absent;
  EXPECT_EQ(decodeRecord<SyncSnapshot>(encodeRecord(s)), s);

  // Each row changes one thing about a valid answer. A null timer counts as absent and an unknown
  // key is ignored, but a missing "at", a fractional timer, a number for the phone or a reply
  // other than the known names refuses the whole record instead of dropping the field.
  const struct {
    QByteArray json;
    bool decodes;
  } answers[] = {
      {R"({"ask":"a","reply":{"allow":{}},"at":0.5,"timer":null})", true},
      {R"({"ask":"a","reply":{"allow":{}}})", false},
      {R"({"ask":"a","reply":{"allow":{}},"at":1,"timer":1.5})", false},
      {R"({"ask":"a","reply":{"allow":{}},"at":1,"phone":7})", false},
      {R"({"ask":"a","reply":{"maybe":{}},"at":1})", false},
      {R"({"ask":"a","reply":{"pass":{}},"at":1,"unknown":[1]})", true},
  };
  for (const auto& c : answers)
    EXPECT_EQ(decodeRecord<SyncAnswer>(c.json).has_value(), c.decodes) << c.json.constData();
  const auto half = decodeRecord<SyncAnswer>(answers[0].json);
  ASSERT_TRUE(half);
  EXPECT_FALSE(half->timer);
  // Times travel as seconds counted from the start of 2001 in UTC, with fractions kept: 0.5 is
  // half a second past midnight on 1 January 2001. The event below, one minute before that moment,
  // must come out as -60.
  EXPECT_EQ(half->at, QDateTime(QDate(2001, 1, 1), QTime(0, 0, 0, 500), Qt::UTC));

  QJsonObject snap = json(encodeRecord(s));
  // An empty list is still written, and its key is required when reading. Leaving out "builds" is
  // thus an error, unlike the four optional keys checked above.
  snap.remove("builds");
  EXPECT_FALSE(SyncSnapshot::fromJson(snap));

  EXPECT_EQ(json(encodeRecord(SyncCrew::Member{})), QJsonObject());
  SyncEvent e{"id", "ciFailed", "t", "d", QDateTime(QDate(2000, 12, 31), QTime(23, 59), Qt::UTC)};
  EXPECT_EQ(json(encodeRecord(e)).value("at").toDouble(), -60.0);

  // The time takes part in equality, so two snapshots with the same content taken at different
  // moments compare as different.
  SyncSnapshot later = s;
  later.at = QDateTime::currentDateTimeUtc();
  EXPECT_NE(later, s);
}

TEST(SyncRecords, PushCopyCutsByUserPerceivedCharacters) {
  AgentAsk ask;
  ask.summary = QString(301, u'a');
  const QString family = QStringLiteral("👨‍👩‍👧‍👦");
  for (int i = 0; i < 3; ++i)
    ask.questions << AgentAsk::Question{
        QString(250, u'q'), QString(300, u'h'), {"1", "2", "3", "4", "5"}, false};
  // The family emoji is four emoji held together by three joiners, 11 UTF-16 units but one
  // character to a reader. With 59 letters before it, it is the 60th character, so the cut must
  // keep it whole and drop only the "x". A cut by size() would split it.
  ask.questions[0].options[0] = QString(59, u'o') + family + QStringLiteral("x");
  const AgentAsk push = forPush(ask);
  EXPECT_EQ(push.summary.size(), 300);
  // The push copy is smaller in every direction checked here: 301 summary letters become 300,
  // three questions two, 250 question letters 200 and five options four. The 300-letter header
  // passes uncut.
  ASSERT_EQ(push.questions.size(), 2);
  EXPECT_EQ(push.questions[0].question.size(), 200);
  EXPECT_EQ(push.questions[0].header, ask.questions[0].header);
  EXPECT_EQ(push.questions[0].options.size(), 4);
  EXPECT_EQ(push.questions[0].options[0], QString(59, u'o') + family);
  ask.summary = QStringLiteral("twelve chars");
  EXPECT_EQ(forPush(ask).summary, ask.summary);
}

// Published AES-GCM known-answer vectors (256-bit key cases 13-16 of the original GCM test set).
TEST(SyncSeal, MatchesPublishedVectors) {
  const QByteArray key0(32, '\0');
  const QByteArray nonce0(12, '\0');
  // A sealed box is the 12-byte nonce, then the ciphertext, then the 16-byte tag. Nothing to
  // encrypt leaves just nonce and tag, 28 bytes; the 16-byte plaintext below gives 12 + 16 + 16 =
  // 44.
  EXPECT_EQ(SyncSeal::sealWithNonce({}, key0, nonce0), nonce0 + hex("530f8afbc74536b9a963b4f1c4cb738b"));
  EXPECT_EQ(SyncSeal::sealWithNonce(QByteArray(16, '\0'), key0, nonce0),
            nonce0 + hex("cea7403d4d606b6e074ec5d3baf39d18d0d1c8a799996bf0265b98b5d48ab919"));
  const QByteArray key = hex("feffe9928665731c6d6a8f9467308308feffe9928665731c6d6a8f9467308308");
  const QByteArray nonce = hex("cafebabefacedbaddecaf888");
  const QByteArray plain =
      hex("d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a721c3c0c95956809532fcf0e2449a6b525b1"
          "6aedf5aa0de657ba637b391aafd255");
  const QByteArray box = nonce + hex("522dc1f099567d07f47f37a32a84427d643a8cdcbfe5c0c97598a2bd2555d1aa8cb08e4"
                                     "8590dbb3da7b08b1056828838c5f61e6393ba7a0abcc9f662898015ad"
                                     "b094dac5d93471bdec1a502270e3cc6c");
  EXPECT_EQ(SyncSeal::sealWithNonce(plain, key, nonce), box);
  EXPECT_EQ(SyncSeal::openBytes(box, key), plain);
  QByteArray tampered = box;
  // Byte 20 lies past the 12-byte nonce, so this flips one bit of the ciphertext. GCM checks the
  // tag over it, and openBytes must return nothing rather than slightly wrong plaintext.
  tampered[20] = char(tampered[20] ^ 1);
  EXPECT_FALSE(SyncSeal::openBytes(tampered, key));
}

TEST(SyncSeal, SealedTextsOpenOnlyWithTheirKeyAndIntact) {
  const SyncAnswer a{"x", AskReply::allow(), QDateTime::fromSecsSinceEpoch(1, Qt::UTC), {}, {}, {}, {}};
  const auto one = SyncSeal::seal(a, kKey), two = SyncSeal::seal(a, kKey);
  ASSERT_TRUE(one && two);
  // The same record under the same key must seal differently each time, because a GCM nonce may
  // not be used twice with one key.
  EXPECT_NE(*one, *two);
  EXPECT_EQ(SyncSeal::open<SyncAnswer>(*one, kKey), a);
  const qsizetype n = encodeRecord(a).size();
  // The text is padded base64 of the record plus 28 bytes of nonce and tag; adding 2 before the
  // division rounds up to whole groups of three. A record of 30 bytes gives 58 bytes, so 20 groups
  // and 80 characters.
  EXPECT_EQ(one->size(), 4 * ((n + 28 + 2) / 3));

  QString changed = *one;
  // Swapping to A, or to B where A already stands, guarantees a real change. Character 10 carries
  // bits of bytes 7 and 8, inside the nonce, so this shows that a damaged nonce is refused as well
  // as damaged ciphertext.
  changed[10] = changed[10] == u'A' ? u'B' : u'A';
  // In order: another key, a changed text, text that is not base64, 27 bytes where nonce and tag
  // alone take 28, and a key that cannot be decoded. Each gives an empty result, so callers cannot
  // tell the causes apart from it.
  const struct {
    QString text, key;
  } refused[] = {
      {*one, SyncSeal::base64url(QByteArray(32, '\x43'))},
      {changed, kKey},
      {QStringLiteral("not base64!"), kKey},
      {QString::fromLatin1(QByteArray(27, 'x').toBase64()), kKey},
      {*one, QStringLiteral("a key with spaces")},
  };
  for (const auto& c : refused)
    EXPECT_FALSE(SyncSeal::open<SyncAnswer>(c.text, c.key)) << c.text.toStdString();
  const SyncEvent e{"i", "k", "t", "d", QDateTime::currentDateTimeUtc()};
  // The key is right and the box intact, yet opening still fails: after decryption the JSON must
  // also decode as the record type that was asked for.
  EXPECT_FALSE(SyncSeal::open<SyncAnswer>(*SyncSeal::seal(e, kKey), kKey));
  EXPECT_FALSE(SyncSeal::seal(a, QStringLiteral("a*b")));

  for (int i = 0; i < 20; ++i) {
    const QString g = SyncSeal::base64url(SyncSeal::random(16)),
                  k = SyncSeal::base64url(SyncSeal::random(32));
    // Unpadded base64url carries 6 bits a character, so 16 bytes need 22 characters (128 / 6
    // rounded up) and 32 bytes need 43 (256 / 6 rounded up).
    EXPECT_EQ(g.size(), 22);
    EXPECT_EQ(k.size(), 43);
    static const QRegularExpression alphabet(QStringLiteral("^[A-Za-z0-9_-]+$"));
    EXPECT_TRUE(alphabet.match(g + k).hasMatch());
    EXPECT_EQ(SyncSeal::key(k).size(), 32);
  }
  // Bytes of 0xfb encode to "+/v7" in standard base64, so this key holds both characters that
  // base64url replaces, plus padding. key() has to accept that spelling too and give the same 32
  // bytes.
  const QByteArray raw(32, '\xfb');
  EXPECT_EQ(SyncSeal::key(QString::fromLatin1(raw.toBase64())), raw);
}

TEST(LinkFrames, FramesNamesAndReaderLimits) {
  const QByteArray payload(300, 7);
  const QByteArray frame = LinkFrames::wrap(payload);
  // A frame is a 4-byte length followed by the payload, hence 304 for 300. Payloads of 1 to 999999
  // bytes are framed; an empty or larger one yields an empty array, which a sender must not take
  // for a frame.
  ASSERT_EQ(frame.size(), 304);
  EXPECT_EQ(LinkFrames::size(frame.left(4)), 300u);
  EXPECT_TRUE(LinkFrames::wrap(QByteArray(1000000, 'x')).isEmpty());
  EXPECT_FALSE(LinkFrames::wrap(QByteArray(999999, 'x')).isEmpty());
  EXPECT_TRUE(LinkFrames::wrap({}).isEmpty());

  // The name is stable for one input, so both sides can work it out separately, and has a fixed
  // length of 23. The input itself must not be readable in it.
  const QString name = LinkFrames::serviceName(QStringLiteral("abc"));
  EXPECT_EQ(name, LinkFrames::serviceName(QStringLiteral("abc")));
  EXPECT_EQ(name.size(), 23);
  EXPECT_FALSE(name.contains(QLatin1String("abc")));

  LinkFrames::Reader r;
  QByteArray out;
  // Three bytes do not even complete the length, so the reader asks for more. The next feed brings
  // the rest of that frame and a whole second one; next() hands out one frame a call, and the
  // caller must keep calling to drain the buffer.
  r.feed(frame.left(3));
  EXPECT_EQ(r.next(out), LinkFrames::Reader::Status::more);
  r.feed(frame.mid(3) + frame);
  EXPECT_EQ(r.next(out), LinkFrames::Reader::Status::frame);
  EXPECT_EQ(out, payload);
  EXPECT_EQ(r.next(out), LinkFrames::Reader::Status::frame);
  for (quint32 bad : {0u, 1000000u}) {
    LinkFrames::Reader b;
    // Writes the length as eight hex digits, most significant first: 1000000 becomes 000f4240.
    // Both values just outside the allowed range are refused from the header alone, before a
    // payload byte arrives.
    b.feed(QByteArray::fromHex(QByteArray::number(bad, 16).rightJustified(8, '0')));
    EXPECT_EQ(b.next(out), LinkFrames::Reader::Status::bad) << bad;
  }
}

TEST(SyncHubText, LiveTimersAreStripped) {
  // Only parts set off by a spaced separator are taken out, so "a·0:04" stays as it is. Parts
  // after a timer survive: "build · 1:02:03 · step 4" keeps its step.
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"clean · Quillmaren · 0:04 · ≈ 40s nữa", "clean · Quillmaren"},
      {"Đang làm việc · 9 phút", "Đang làm việc"},
      {"build · 1:02:03 · step 4", "build · step 4"},
      {"a · ≈ 4s · b", "a· b"},  // a remainder runs up to the next separator
      {"a · 3 giây còn · b", "a· b"},
      {"a·0:04", "a·0:04"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SyncHub::stripTimers(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(SyncPairing, TextLinkAndCodeSurviveAnyComputerName) {
  const QString g = SyncSeal::base64url(SyncSeal::random(16)), k = SyncSeal::base64url(SyncSeal::random(32));
  // These names hold quotes, a backslash, a tab and a control character, which break the JSON
  // unless they are escaped.
  for (const QString& name :
       {QStringLiteral("Bảo's \"desk\""), QStringLiteral("back\\slash\ttab\x01"), QStringLiteral("Mac")}) {
    const QString text = SyncHub::pairingText(g, k, name);
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    ASSERT_TRUE(doc.isObject()) << text.toStdString();
    // The text has a fixed key order, v before g. Serializing a QJsonObject would sort the keys
    // and put g first.
    EXPECT_TRUE(text.startsWith(QStringLiteral("{\"v\":1,\"g\":\"")));
    EXPECT_EQ(doc.object().value("n").toString(), name);
    const QString link = SyncHub::pairURL(text);
    // Braces, quotes and spaces must be percent-encoded in the link, while colons and commas stay
    // bare. Reading the link back restores the exact text, even with whitespace around it.
    for (QChar c : {u'{', u'}', u'"', u' '}) EXPECT_FALSE(link.contains(c)) << link.toStdString();
    EXPECT_TRUE(link.contains(u':') && link.contains(u','));
    EXPECT_EQ(SyncHub::pairingText(QStringLiteral("  ") + link + QStringLiteral("\n")), text);
  }
  const QString link = SyncHub::pairURL(SyncHub::pairingText(g, k, "Mac"));
  const QString host = SyncHub::kSiteHost;
  // Each entry breaks one part of a good link: bare JSON, the wrong scheme, host or path, a
  // fragment that is no pairing text, an empty or absent fragment, and an escape cut short. The
  // QString copies matter because replace() edits in place.
  for (const QString& bad :
       QStringList{SyncHub::pairingText(g, k, "Mac"), QString(link).replace("https:", "http:"),
                   QString(link).replace(host, "example.com"), QString(link).replace("/pair#", "/pair/x#"),
                   QString(QStringLiteral("https://") + host + QStringLiteral("/#x")),
                   QString(QStringLiteral("https://") + host + QStringLiteral("/pair#")),
                   QString(QStringLiteral("https://") + host + QStringLiteral("/pair")),
                   QString(link + QStringLiteral("%4"))})
    EXPECT_FALSE(SyncHub::pairingText(bad)) << bad.toStdString();
}

// The QR picture, written as PNG, reads back as the link with a real decoder.
TEST(SyncPairing, QrCodeDecodesToTheLink) {
  const QString zbar = QStandardPaths::findExecutable(QStringLiteral("zbarimg"));
  if (zbar.isEmpty()) GTEST_SKIP() << "zbarimg is not installed";
  const QString link = SyncHub::pairURL(SyncHub::pairingText(
      SyncSeal::base64url(SyncSeal::random(16)), SyncSeal::base64url(SyncSeal::random(32)), "Bảo"));
  const auto image = SyncHub::qr(link);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width() % 10, 0);
  // The picture has a device pixel ratio of 2: it is laid out at half its pixel size and stays
  // sharp on dense screens.
  EXPECT_EQ(image->deviceIndependentSize(), QSizeF(image->size()) / 2);
  QTemporaryDir dir;
  const QString png = dir.filePath("code.png");
  ASSERT_TRUE(image->save(png));
  QProcess p;
  // QR codes only: a stretch of modules can read as a spurious linear barcode too.
  p.start(zbar, {"--quiet", "--raw", "-Sdisable", "-Sqrcode.enable", png});
  ASSERT_TRUE(p.waitForFinished(20000));
  EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()).trimmed().toStdString(), link.toStdString());
}

class SyncNotchApply : public ::testing::Test {
 protected:
  // Members are built from top to bottom and destroyed in reverse, so the temporary home exists
  // before the settings do and outlives them. The mirror starts as a copy of those settings, so a
  // test changes only the fields it is about.
  TempHome home;
  std::unique_ptr<AppSettings> settings = AppSettings::makeDetached();
  SyncNotch mirror = SyncNotch::of(*settings);
  SyncNotch::SpriteCheck sprites = [](const QString& id) { return id == QLatin1String("cat"); };
};

TEST_F(SyncNotchApply, MirrorRoundTripsAndSortsSets) {
  settings->setVolume(0.456);
  settings->setDisabled({ModuleID::mirror, ModuleID::agents});
  QStringList tools;
  for (int i = 0; i < 20; ++i) tools << QStringLiteral("t%1").arg(i);
  settings->setSeenTools(tools);
  const SyncNotch n = SyncNotch::of(*settings);
  // The mirror rounds the volume to two decimals and sorts the disabled set, which has no order of
  // its own, so equal settings give equal records. Of the 20 tools, 12 arrive.
  EXPECT_EQ(n.volume, 0.46);
  EXPECT_EQ(n.disabled, QStringList({"agents", "mirror"}));
  EXPECT_EQ(n.seenTools.size(), 12);
  EXPECT_EQ(decodeRecord<SyncNotch>(encodeRecord(n)), n);
  QJsonObject o = n.toJson();
  o.remove("seenTools");
  EXPECT_FALSE(SyncNotch::fromJson(o));
  o = n.toJson();
  o.insert("volume", "loud");
  EXPECT_FALSE(SyncNotch::fromJson(o));
}

TEST_F(SyncNotchApply, EveryValueIsCheckedBeforeItIsWritten) {
  // One bad value does not stop the others. An unknown size or a colour that is not hex leaves the
  // setting as it was, unknown names are dropped from lists, and numbers are pulled to the nearest
  // limit: 1.7 to 1, -5 to 0, 150 to 100.
  mirror.size = "huge";
  mirror.background = "glow";
  mirror.accent = "custom";
  mirror.customAccent = "#00f5d4";
  mirror.gradientA = "red";
  mirror.modules = {"mirror", "nope", "agents", "mirror"};
  mirror.disabled = {};
  mirror.placements = {{"media", "left"}, {"calls", "up"}, {"nomodule", "left"}};
  mirror.volume = 1.7;
  mirror.doneAfter = -5;
  mirror.limitWarn = 150;
  mirror.lockShows = {"badge", "nothing"};
  const NotchSize sizeBefore = settings->size();
  const QString gradientBefore = settings->gradientA();
  mirror.apply(*settings, sprites);
  EXPECT_EQ(settings->size(), sizeBefore);
  EXPECT_EQ(settings->background(), NotchBackground::glow);
  EXPECT_EQ(settings->accent(), "custom");
  EXPECT_EQ(settings->customAccent(), "#00F5D4");
  EXPECT_EQ(settings->gradientA(), gradientBefore);
  // The sent order comes first, without the repeat and the unknown name. The modules that were not
  // sent follow, here from ci on, so a short list cannot make a module disappear.
  ASSERT_EQ(settings->modules().size(), 16);
  EXPECT_EQ(settings->modules()[0], ModuleID::mirror);
  EXPECT_EQ(settings->modules()[1], ModuleID::agents);
  EXPECT_EQ(settings->modules()[2], ModuleID::ci);
  EXPECT_TRUE(settings->disabled().isEmpty());
  EXPECT_EQ(settings->placements(), StringMap({{"media", "left"}}));
  EXPECT_EQ(settings->volume(), 1.0);
  EXPECT_EQ(settings->doneAfter(), 0.0);
  EXPECT_EQ(settings->limitWarn(), 100.0);
  EXPECT_EQ(settings->lockShows(), LockContentSet({LockContent::badge}));

  mirror.doneAfter = 5000;
  mirror.seenTools = {"evil"};
  mirror.apply(*settings, sprites);
  EXPECT_EQ(settings->doneAfter(), 3600.0) << "a phone may ask for more than the window offers";
  // Seen tools are read-only for the phone: the mirror reports them, but apply() does not write
  // them back.
  EXPECT_NE(settings->seenTools(), QStringList({"evil"}));
}

TEST_F(SyncNotchApply, BadgesCarryNoPathsFramesOrUnknownSprites) {
  Badge kept;
  kept.image = "/home/u/cat.gif";
  kept.frames = 4;
  kept.fps = 8;
  Badge stranger;
  stranger.image = "/etc/shadow";
  stranger.sprite = "dragon";
  stranger.text = QStringLiteral("abcdef");
  stranger.color = "#00f5d4";
  stranger.fg = "red";
  Badge known = Badge{};
  known.sprite = "cat";
  known.text = QString();
  // The copy keeps the id of the stored badge, and that id is how clean() finds it. Image and
  // frames are then taken from the stored badge, whatever was sent.
  Badge sentKept = kept;
  sentKept.image = "/etc/passwd";
  sentKept.frames = 99;
  // Ten badges are sent, four on the left and six on the right; the limit of four a side drops the
  // last two.
  QList<Badge> sent{sentKept, stranger, known, known};
  for (int i = 0; i < 6; ++i) {
    Badge r;
    r.right = true;
    sent << r;
  }
  const QList<Badge> out = SyncNotch::clean(sent, {kept}, sprites);
  ASSERT_EQ(out.size(), 8);  // four left (a repeated id passes as sent) and four right
  EXPECT_EQ(out[0].image, kept.image);
  EXPECT_EQ(out[0].frames, kept.frames);
  EXPECT_FALSE(out[1].image);
  EXPECT_FALSE(out[1].sprite);
  EXPECT_EQ(out[1].text, "abcd");
  EXPECT_EQ(out[1].color, "#00F5D4");
  EXPECT_FALSE(out[1].fg);
  EXPECT_EQ(out[2].sprite, "cat");
  EXPECT_FALSE(out[2].text);
  EXPECT_EQ(out[3].id, out[2].id);

  // A symbol is cut after 60 user-perceived characters, never inside one.
  const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467");
  Badge longSymbol;
  longSymbol.symbol = QString(59, 'a') + family + "bc";
  EXPECT_EQ(SyncNotch::clean({longSymbol}, {}, sprites).value(0).symbol, QString(59, 'a') + family);
  longSymbol.symbol = QString(60, 'a');
  EXPECT_EQ(SyncNotch::clean({longSymbol}, {}, sprites).value(0).symbol, QString(60, 'a'));

  settings->setSeenTools({"cargo"});
  mirror.toolIcons = {{"cargo", stranger}, {"make", known}};
  mirror.apply(*settings, sprites);
  // Icons are accepted only for tools the settings have already seen, so "make" is dropped. The
  // icon for "cargo" loses its sent image, as a badge on the board does.
  EXPECT_EQ(settings->toolIcons().keys(), QStringList({"cargo"}));
  EXPECT_FALSE(settings->toolIcons().value("cargo").image);
}
