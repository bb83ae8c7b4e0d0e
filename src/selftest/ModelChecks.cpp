// Shared records and rules: durations, meeting links, battery, watch items and presets, badges,
// symbols, calendar events, sound packs and module groups.
#include "selftest/Check.h"
#include "selftest/SelfTest.h"

#include "badges/SymbolLibrary.h"
#include "l10n/Duration.h"
#include "l10n/L10n.h"
#include "model/Badge.h"
#include "model/BatteryState.h"
#include "model/CalEvent.h"
#include "model/Presets.h"
#include "model/SoundPackFile.h"
#include "model/WatchItem.h"
#include "platform/ProcessTable.h"
#include "settings/ModuleID.h"
#include "sprites/Animations.h"
#include "sprites/Frames.h"
#include "sprites/SpriteLibrary.h"

#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>
#include <cstdlib>

namespace SelfCheck {

// Checks the shared records and rules with small hand-made values: it builds a record, applies one
// rule and compares the result, or writes a record out and reads it back. The sound pack and GIF
// checks go through real files, which must be closed before they are read. The sprite check is
// declared ahead of its caller and defined near the end, after the writer that builds its sample
// GIF byte by byte.
void durationsAndLinks() {
  // 3725 seconds is 3600 + 2 × 60 + 5, so 1:02:05: minutes get a leading zero only once there are
  // hours. Negative input is held at 0:00.
  QM_CHECK(mmss(65) == QLatin1String("1:05") && mmss(3725) == QLatin1String("1:02:05") &&
           mmss(-3) == QLatin1String("0:00"));

  const QString location = L(QString::fromUtf8("Phòng A / https://us02web.zoom.us/j/123?pwd=abc"));
  // Both the location and the last text hold a link; the one in the location must win.
  const auto link = meetingLink(std::nullopt, fixture("meeting-location", location),
                                QStringLiteral("fallback https://meet.google.com/abc-defg-hij"));
  QM_CHECK(link && link->host() == QLatin1String("us02web.zoom.us"));

  const auto battery = BatteryState::read();
  // A machine without a battery gives no value, which passes.
  QM_CHECK(!battery || (battery->percent >= 0 && battery->percent <= 100));
}

void watchItems() {
  const QList<WatchItem>& all = presets();
  const auto g = std::find_if(all.begin(), all.end(),
                              [](const WatchItem& w) { return w.name == QLatin1String("Gemini CLI"); });
  QM_CHECK(g != all.end());
  const WatchItem& gemini = *g;

  // Each entry is a process id, its parent and a name. All three are called "node", so only the
  // arguments can tell them apart.
  const std::vector<PInfo> procs = {
      {100, 1, QStringLiteral("node")}, {101, 100, QStringLiteral("node")}, {102, 1, QStringLiteral("node")}};
  // Stands in for the live process table, so the result doesn't depend on what is running. Process
  // 103 is missing from procs and is tested on its own below.
  const ArgvLookup argv = [](qint32 pid) -> QStringList {
    switch (pid) {
      case 100:
        return {QStringLiteral("node"), QStringLiteral("/x/@google/gemini-cli/bundle/gemini.js")};
      case 101:
        return {QStringLiteral("node"), QStringLiteral("/x/gemini-cli/worker.js")};
      case 102:
        return {QStringLiteral("node"), QStringLiteral("/y/vite")};
      case 103:
        return {QStringLiteral("zsh"), QStringLiteral("-c"), QStringLiteral("echo gemini-cli")};
      default:
        return {};
    }
  };
  const std::vector<PInfo> roots = gemini.roots(procs, argv);
  // 100 and 101 both run from a gemini-cli path, but 101 is a child of 100 and so not a root. 102
  // runs vite and doesn't match.
  QM_CHECK(roots.size() == 1 && roots[0].pid == 100);
  // A shell that merely has the words in its command text must not count as the tool.
  QM_CHECK(!gemini.matches(PInfo{103, 1, QStringLiteral("zsh")}, argv));

  WatchItem bare;
  bare.name = QStringLiteral("x");
  // An item with a name and no rule must match nothing, rather than every process.
  QM_CHECK(bare.roots(procs, argv).empty());

  const auto decoded = WatchItem::fromJsonArray(
      QJsonDocument::fromJson(
          R"([{"id":"7B1A1F1E-1C1D-4E2B-9E1F-1A2B3C4D5E6F","name":"R","kind":"process","process":"gitlab-runner","childTasks":true,"enabled":true}])")
          .array());
  // The JSON gives no threshold, so 0.5 has to come from the code's own default.
  QM_CHECK(decoded && !decoded->isEmpty() && decoded->first().cpuThreshold() == 0.5);

  for (const WatchItem& w : buildPresets()) QM_CHECK(w.inBuild());
  QM_CHECK(!gemini.inBuild() && buildItem().inBuild());
}

void badges() {
  const auto minimal = Badge::fromJson(
      QJsonDocument::fromJson(
          R"({"id":"7B1A1F1E-1C1D-4E2B-9E1F-1A2B3C4D5E6F","symbol":"star.fill","shape":"circle","border":false,"right":false})")
          .object());
  // The record has no image, text or colour, and must still load.
  QM_CHECK(minimal);

  // The first badge keeps its defaults while the other two set different fields, so the round trip
  // covers both empty and filled values.
  Badge a, b, c;
  b.image = QStringLiteral("/tmp/x.png");
  b.shape = BadgeShape::rounded;
  b.border = true;
  b.right = true;
  c.text = QStringLiteral("HN");
  c.color = QStringLiteral("#FF0000");
  c.plain = true;
  const QList<Badge> list{a, b, c};
  QM_CHECK(decodeBadges(encodeBadges(list)) == list);

  // The calls below find badges by id, so this relies on each default-made badge having an id of
  // its own.
  QList<Badge> row(3);
  const char* symbols[] = {"a", "b", "c"};
  for (int i = 0; i < 3; ++i) {
    row[i].symbol = QString::fromLatin1(symbols[i]);
    row[i].right = i == 2;
  }
  swapBadges(row, row[0].id, row[2].id);
  QM_CHECK(row[0].symbol == QLatin1String("c") && row[1].symbol == QLatin1String("b") &&
           row[2].symbol == QLatin1String("a"));
  // Swapping exchanges the badges but not the sides: positions stay left, left, right, so "a" is
  // now on the right and "c" on the left.
  QM_CHECK(!row[0].right && !row[1].right && row[2].right);
  // Sends "c", now first, to the right side. It lands at the end, and with "a" already there two
  // badges are on the right.
  moveBadge(row, row[0].id, true);
  QM_CHECK(row[0].symbol == QLatin1String("b") && row[1].symbol == QLatin1String("a") &&
           row[2].symbol == QLatin1String("c"));
  QM_CHECK(std::count_if(row.begin(), row.end(), [](const Badge& x) { return x.right; }) == 2);
}

void sprites();

void spritesAndSymbols() {
  sprites();
  // The shipped set holds the icons the alias table names, not a whole platform catalogue.
  QM_CHECK(SymbolLibrary::all().size() > 100);
  QM_CHECK(SymbolLibrary::search(QStringLiteral("star"), QStringLiteral("all"))
               .contains(QStringLiteral("star.fill")));
  // Without a search word the category alone selects the symbols.
  QM_CHECK(
      SymbolLibrary::search(QString(), QStringLiteral("weather")).contains(QStringLiteral("cloud.fill")));
}

void calendarEvents() {
  CalEvent e;
  e.id = QStringLiteral("e");
  e.title = QStringLiteral("x");
  e.start = QDateTime::fromSecsSinceEpoch(1000, Qt::UTC);
  e.end = QDateTime::fromSecsSinceEpoch(2000, Qt::UTC);
  e.color = Qt::blue;
  QM_CHECK(e.running(QDateTime::fromSecsSinceEpoch(1500, Qt::UTC)));
  // (1250 − 1000) / (2000 − 1000) is exactly 0.25, so comparing with == is sound.
  QM_CHECK(e.elapsed(QDateTime::fromSecsSinceEpoch(1250, Qt::UTC)) == 0.25);
  // The end is exclusive: at second 2000 the event is over.
  QM_CHECK(!e.running(QDateTime::fromSecsSinceEpoch(2000, Qt::UTC)));
  e.allDay = true;
  // The same instant passed above; being an all-day event is what makes it not running now.
  QM_CHECK(!e.running(QDateTime::fromSecsSinceEpoch(1500, Qt::UTC)));

  CalEvent day;
  day.id = QStringLiteral("a");
  day.title = QStringLiteral("x");
  day.allDay = true;
  day.start = QDateTime(QDate::currentDate(), QTime(0, 0));
  // 86400 seconds is one day, and a one-day event needs no "until" text. The 259200 used below is
  // three days, which does.
  day.end = day.start.addSecs(86400);
  QM_CHECK(!day.untilText());
  day.id = QStringLiteral("b");
  day.end = day.start.addSecs(259200);
  const auto until = day.untilText();
  QM_CHECK(until && until->startsWith(QString::fromUtf8("đến ")));
}

void soundPackAndGroups() {
  const QString fixturePath =
      QDir::tempPath() + QStringLiteral("/selftest-") + QString::number(::getpid()) + QStringLiteral(".aiff");
  {
    // The scope closes the file, and so flushes it, before the pack is built from its path.
    QFile f(fixturePath);
    if (f.open(QIODevice::WriteOnly)) f.write("FORM-test");
  }
  // One sound by name, one by file path, and one under an event that doesn't exist.
  const SoundPackFile pack({{QStringLiteral("taskDone"), QStringLiteral("Glass")},
                            {QStringLiteral("ciFailed"), fixturePath},
                            {QStringLiteral("bogus"), QStringLiteral("Glass")}},
                           0.5);
  auto decoded = SoundPackFile::fromJson(pack.toJson());
  // Unlike the other expectations here, this one prints a line and aborts by itself. Going on
  // would use an empty optional.
  if (!decoded) {
    std::fputs("selftest: the sound pack did not read back after writing\n", stderr);
    std::fflush(stderr);
    std::abort();
  }
  // A pack from elsewhere may name files outside its own folder; those are refused.
  decoded->sounds.insert(QStringLiteral("meeting"), QStringLiteral("file:../../evil.sh"));
  // The contents are supplied together with the reference, so the entry can't be dropped merely
  // because its data is missing.
  decoded->files.insert(QStringLiteral("../../evil.sh"),
                        QString::fromLatin1(QByteArray("rm -rf").toBase64()));
  const QMap<QString, QString> resolved = decoded->resolved({QStringLiteral("Glass")});
  QM_CHECK(resolved.value(QStringLiteral("taskDone")) == QLatin1String("Glass"));
  // "bogus" asks for the same sound as "taskDone", so it is the event name that gets it dropped.
  QM_CHECK(!resolved.contains(QStringLiteral("bogus")) && !resolved.contains(QStringLiteral("meeting")));
  const QString stored = resolved.value(QStringLiteral("ciFailed"));
  // The file sound resolves to a copy in the pack folder, not to the path it came from. The bytes
  // are compared next.
  QM_CHECK(stored.startsWith(SoundPackFile::folder()));
  {
    QFile f(stored);
    QM_CHECK(f.open(QIODevice::ReadOnly) && f.readAll() == "FORM-test");
  }
  // This copy lies in SoundPackFile::folder(), not in the temporary folder, so it must be cleaned
  // up here.
  QFile::remove(stored);
  QFile::remove(fixturePath);

  QSet<ModuleID> grouped;
  qsizetype count = 0;
  for (const ModuleID::Group& g : ModuleID::groups()) {
    for (ModuleID m : g.modules) grouped.insert(m);
    count += g.modules.size();
  }
  // count adds up the group sizes while grouped drops repeats, so equal numbers mean no module
  // sits in two groups. Matching allCases means none is left out. Adding a module means changing
  // both 16s.
  QM_CHECK(count == 16 && grouped.size() == 16 && grouped.size() == ModuleID::allCases().size());
}

}  // namespace SelfCheck

namespace SelfCheck {

namespace {
// A GIF of the given frames and delays (hundredths of a second), palette from the frames' own
// colours. Pixel data is written without compression: a clear code before the table can grow.
QByteArray gifOf(const QList<QImage>& frames, const QList<int>& delays) {
  // The first frame sets the canvas. Later frames are read over the same width and height, so they
  // must be at least as large.
  const QImage first = frames.value(0).convertToFormat(QImage::Format_ARGB32);
  const int w = first.width(), h = first.height();
  // Index 0 is kept for transparent pixels; the control block of each frame names it.
  QList<QRgb> palette{qRgba(0, 0, 0, 0)};
  QList<QByteArray> indexed;
  for (const QImage& frame : frames) {
    const QImage f = frame.convertToFormat(QImage::Format_ARGB32);
    QByteArray pixels;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        // GIF pixels are either opaque or transparent: alpha below 128 becomes index 0, and the
        // rest is made fully opaque, so one colour at alpha 200 and 255 shares an entry.
        const QRgb c = qAlpha(f.pixel(x, y)) < 128 ? qRgba(0, 0, 0, 0) : (f.pixel(x, y) | 0xFF000000u);
        qsizetype at = palette.indexOf(c);
        if (at < 0 && palette.size() < 256) {
          palette << c;
          at = palette.size() - 1;
        }
        // Once the palette holds 256 entries, a new colour isn't found and falls back to index 0,
        // which is transparent.
        pixels.append(char(at < 0 ? 0 : at));
      }
    indexed << pixels;
  }
  QByteArray out("GIF89a");
  // Low byte first, as GIF requires: 300 is 0x012C and goes out as 2C 01.
  auto u16 = [&](int v) { out.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF)); };
  u16(w);
  u16(h);
  out.append(char(0xF7)).append('\0').append('\0');  // 256-colour global table
  // The header announces 256 colours, so the table must always be 768 bytes; unused entries are
  // filled with black.
  for (int i = 0; i < 256; ++i) {
    const QRgb c = palette.value(i, 0);
    out.append(char(qRed(c))).append(char(qGreen(c))).append(char(qBlue(c)));
  }
  // The length is given because the block contains zero bytes that would otherwise end the string
  // early. Its loop count of 0 means repeat forever.
  out.append("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19);
  for (qsizetype i = 0; i < indexed.size(); ++i) {
    out.append("\x21\xF9\x04\x01", 4);  // transparency on, index 0
    u16(delays.value(i));
    // The first zero is the transparent index, the second ends the block.
    out.append('\0').append('\0');
    out.append('\x2C');
    u16(0), u16(0), u16(w), u16(h);
    out.append('\0');
    // Clear is 256 and end is 257. Every code is written 9 bits wide, one more than minCode.
    const int minCode = 8, clear = 1 << minCode, end = clear + 1;
    QByteArray packed;
    quint32 acc = 0;
    int bits = 0;
    // Packs codes from the lowest bit up. Clear (256) puts out byte 00 and leaves one bit, 1; a
    // following index 5 gives 1 + (5 << 1) = 11, so byte 0B goes out and two bits wait. At most 7
    // bits wait between calls, so acc can't overflow.
    auto put = [&](int code) {
      acc |= quint32(code) << bits;
      bits += minCode + 1;
      while (bits >= 8) {
        packed.append(char(acc & 0xFF));
        acc >>= 8;
        bits -= 8;
      }
    };
    const QByteArray& px = indexed[i];
    for (qsizetype p = 0; p < px.size(); ++p) {
      // A decoder adds a table entry for each code after the first, starting at 258. After 254
      // pixels the last entry is 510, short of the 512 at which it would expect 10-bit codes.
      // Clearing here keeps the width at 9.
      if (p % 254 == 0) put(clear);
      // char may be signed; without the cast an index of 128 or more could turn negative and spoil
      // the bits already in acc.
      put(quint8(px[p]));
    }
    put(end);
    // The last partial byte goes out padded with zero bits.
    if (bits) packed.append(char(acc & 0xFF));
    out.append(char(minCode));
    // Each block starts with a one-byte length, hence the limit of 255. A block of length 0 ends
    // the frame's data.
    for (qsizetype p = 0; p < packed.size(); p += 255) {
      const QByteArray part = packed.mid(p, 255);
      out.append(char(part.size())).append(part);
    }
    out.append('\0');
  }
  out.append('\x3B');
  return out;
}
}  // namespace

void sprites() {
  QM_CHECK(SpriteLibrary::all().size() >= 30 && SpriteLibrary::categories().size() == 5);
  for (const SpriteLibrary::Entry& e : SpriteLibrary::all()) {
    if (e.category == SpriteLibrary::kPets) {
      // Pets have 8 poses of 4 images, 32 in all; other sprites hold all their frames in one
      // sequence.
      QM_CHECK(e.frames == 32);
      for (int pose = 0; pose < 8; ++pose) {
        const auto f = Animations::pet(e.id, pose);
        QM_CHECK(f && f->images.size() == 4);
      }
    } else {
      const auto f = Animations::builtIn(e.id);
      QM_CHECK(f && f->images.size() == e.frames);
    }
  }

  const QString path = QDir::tempPath() + QStringLiteral("/quillmaren-selftest.gif");
  const auto heart = Animations::builtIn(QStringLiteral("px-heart"));
  QM_CHECK(heart);
  {
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
      const QImage one = heart->images.first();
      f.write(gifOf({one, one, one}, {20, 0, 50}));
    }
  }
  const auto gif = Frames::gif(path);
  QM_CHECK(gif && gif->images.size() == 3);
  // Hundredths become seconds: 20 is 0.2 and 50 is 0.5. A delay of 0 must be read as 0.1.
  QM_CHECK(gif->delays == (QList<double>{0.2, 0.1, 0.5}));
  // 0.25 s falls in the second frame, which runs from 0.2 to 0.3. All three frames are the same
  // picture, so only the width is worth checking.
  QM_CHECK(gif->imageAt(0.25).width() == 16);

  const auto coin =
      Frames::strip(SpriteLibrary::dir() + QStringLiteral("/px-coin.png"), std::nullopt, 10, true);
  QM_CHECK(coin && coin->images.size() == 6);
}

}  // namespace SelfCheck
