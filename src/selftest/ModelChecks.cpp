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

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace SelfCheck {

void durationsAndLinks() {
  QM_CHECK(mmss(65) == QLatin1String("1:05") && mmss(3725) == QLatin1String("1:02:05") && mmss(-3) == QLatin1String("0:00"));

  const QString location = L(QString::fromUtf8("Phòng A / https://us02web.zoom.us/j/123?pwd=abc"));
  const auto link = meetingLink(std::nullopt, fixture("meeting-location", location),
                                QStringLiteral("fallback https://meet.google.com/abc-defg-hij"));
  QM_CHECK(link && link->host() == QLatin1String("us02web.zoom.us"));

  const auto battery = BatteryState::read();
  QM_CHECK(!battery || (battery->percent >= 0 && battery->percent <= 100));
}

void watchItems() {
  const QList<WatchItem>& all = presets();
  const auto g = std::find_if(all.begin(), all.end(), [](const WatchItem& w) { return w.name == QLatin1String("Gemini CLI"); });
  QM_CHECK(g != all.end());
  const WatchItem& gemini = *g;

  const std::vector<PInfo> procs = {{100, 1, QStringLiteral("node")}, {101, 100, QStringLiteral("node")},
                                    {102, 1, QStringLiteral("node")}};
  const ArgvLookup argv = [](qint32 pid) -> QStringList {
    switch (pid) {
      case 100: return {QStringLiteral("node"), QStringLiteral("/x/@google/gemini-cli/bundle/gemini.js")};
      case 101: return {QStringLiteral("node"), QStringLiteral("/x/gemini-cli/worker.js")};
      case 102: return {QStringLiteral("node"), QStringLiteral("/y/vite")};
      case 103: return {QStringLiteral("zsh"), QStringLiteral("-c"), QStringLiteral("echo gemini-cli")};
      default: return {};
    }
  };
  const std::vector<PInfo> roots = gemini.roots(procs, argv);
  QM_CHECK(roots.size() == 1 && roots[0].pid == 100);
  QM_CHECK(!gemini.matches(PInfo{103, 1, QStringLiteral("zsh")}, argv));

  WatchItem bare;
  bare.name = QStringLiteral("x");
  QM_CHECK(bare.roots(procs, argv).empty());

  const auto decoded = WatchItem::fromJsonArray(QJsonDocument::fromJson(
      R"([{"id":"7B1A1F1E-1C1D-4E2B-9E1F-1A2B3C4D5E6F","name":"R","kind":"process","process":"gitlab-runner","childTasks":true,"enabled":true}])")
                                                    .array());
  QM_CHECK(decoded && !decoded->isEmpty() && decoded->first().cpuThreshold() == 0.5);

  for (const WatchItem& w : buildPresets()) QM_CHECK(w.inBuild());
  QM_CHECK(!gemini.inBuild() && buildItem().inBuild());
}

void badges() {
  const auto minimal = Badge::fromJson(QJsonDocument::fromJson(
      R"({"id":"7B1A1F1E-1C1D-4E2B-9E1F-1A2B3C4D5E6F","symbol":"star.fill","shape":"circle","border":false,"right":false})")
                                           .object());
  QM_CHECK(minimal);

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

  QList<Badge> row(3);
  const char* symbols[] = {"a", "b", "c"};
  for (int i = 0; i < 3; ++i) {
    row[i].symbol = QString::fromLatin1(symbols[i]);
    row[i].right = i == 2;
  }
  swapBadges(row, row[0].id, row[2].id);
  QM_CHECK(row[0].symbol == QLatin1String("c") && row[1].symbol == QLatin1String("b") && row[2].symbol == QLatin1String("a"));
  QM_CHECK(!row[0].right && !row[1].right && row[2].right);
  moveBadge(row, row[0].id, true);
  QM_CHECK(row[0].symbol == QLatin1String("b") && row[1].symbol == QLatin1String("a") && row[2].symbol == QLatin1String("c"));
  QM_CHECK(std::count_if(row.begin(), row.end(), [](const Badge& x) { return x.right; }) == 2);
}

void spritesAndSymbols() {
  QM_CHECK(SymbolLibrary::all().size() > 1000);
  QM_CHECK(SymbolLibrary::search(QStringLiteral("star"), QStringLiteral("all")).contains(QStringLiteral("star.fill")));
  QM_CHECK(SymbolLibrary::search(QString(), QStringLiteral("weather")).contains(QStringLiteral("cloud.fill")));
}

void calendarEvents() {
  CalEvent e;
  e.id = QStringLiteral("e");
  e.title = QStringLiteral("x");
  e.start = QDateTime::fromSecsSinceEpoch(1000, Qt::UTC);
  e.end = QDateTime::fromSecsSinceEpoch(2000, Qt::UTC);
  e.color = Qt::blue;
  QM_CHECK(e.running(QDateTime::fromSecsSinceEpoch(1500, Qt::UTC)));
  QM_CHECK(e.elapsed(QDateTime::fromSecsSinceEpoch(1250, Qt::UTC)) == 0.25);
  QM_CHECK(!e.running(QDateTime::fromSecsSinceEpoch(2000, Qt::UTC)));
  e.allDay = true;
  QM_CHECK(!e.running(QDateTime::fromSecsSinceEpoch(1500, Qt::UTC)));

  CalEvent day;
  day.id = QStringLiteral("a");
  day.title = QStringLiteral("x");
  day.allDay = true;
  day.start = QDateTime(QDate::currentDate(), QTime(0, 0));
  day.end = day.start.addSecs(86400);
  QM_CHECK(!day.untilText());
  day.id = QStringLiteral("b");
  day.end = day.start.addSecs(259200);
  const auto until = day.untilText();
  QM_CHECK(until && until->startsWith(QString::fromUtf8("đến ")));
}

void soundPackAndGroups() {
  const QString fixturePath = QDir::tempPath() + QStringLiteral("/selftest-") + QString::number(::getpid()) + QStringLiteral(".aiff");
  {
    QFile f(fixturePath);
    if (f.open(QIODevice::WriteOnly)) f.write("FORM-test");
  }
  const SoundPackFile pack({{QStringLiteral("taskDone"), QStringLiteral("Glass")},
                            {QStringLiteral("ciFailed"), fixturePath},
                            {QStringLiteral("bogus"), QStringLiteral("Glass")}},
                           0.5);
  auto decoded = SoundPackFile::fromJson(pack.toJson());
  if (!decoded) {
    std::fputs("selftest: the sound pack did not read back after writing\n", stderr);
    std::fflush(stderr);
    std::abort();
  }
  // A pack from elsewhere may name files outside its own folder; those are refused.
  decoded->sounds.insert(QStringLiteral("meeting"), QStringLiteral("file:../../evil.sh"));
  decoded->files.insert(QStringLiteral("../../evil.sh"), QString::fromLatin1(QByteArray("rm -rf").toBase64()));
  const QMap<QString, QString> resolved = decoded->resolved({QStringLiteral("Glass")});
  QM_CHECK(resolved.value(QStringLiteral("taskDone")) == QLatin1String("Glass"));
  QM_CHECK(!resolved.contains(QStringLiteral("bogus")) && !resolved.contains(QStringLiteral("meeting")));
  const QString stored = resolved.value(QStringLiteral("ciFailed"));
  QM_CHECK(stored.startsWith(SoundPackFile::folder()));
  {
    QFile f(stored);
    QM_CHECK(f.open(QIODevice::ReadOnly) && f.readAll() == "FORM-test");
  }
  QFile::remove(stored);
  QFile::remove(fixturePath);

  QSet<ModuleID> grouped;
  qsizetype count = 0;
  for (const ModuleID::Group& g : ModuleID::groups()) {
    for (ModuleID m : g.modules) grouped.insert(m);
    count += g.modules.size();
  }
  QM_CHECK(count == 16 && grouped.size() == 16 && grouped.size() == ModuleID::allCases().size());
}

}  // namespace SelfCheck
