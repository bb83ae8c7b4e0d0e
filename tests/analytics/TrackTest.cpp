/*
 * Checks that tracking an event stores nothing: no queue entry, no change to the preferences and
 * no file in the support folder. The one effect seen is a call to a listener, if one is set.
 */
#include "analytics/Track.h"
#include "platform/Paths.h"
#include "platform/Prefs.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>

namespace {
// A missing file reads as empty bytes, so one comparison also covers a file that newly appears.
QByteArray prefsBytes() {
  QFile f(Paths::prefsFile(Prefs::kAppDomain));
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
}  // namespace

TEST(Track, EventsLeaveNoTraceWhateverTheOptOut) {
  const std::optional<bool> optOuts[] = {std::nullopt, true, false};
  for (const auto& off : optOuts) {
    TempHome home;
    if (off) Prefs::standard().set("analytics.off", *off);
    // Taken after the opt-out is set, so that only writes by the events count.
    const QByteArray before = prefsBytes();
    Track::event("module_toggle", {{"module", "ci"}, {"on", 1}});
    Track::event("not_in_the_vocabulary");
    Track::event("", {});
    EXPECT_TRUE(Track::queue().isEmpty());
    EXPECT_EQ(prefsBytes(), before);
    EXPECT_TRUE(QDir(Paths::appSupport()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
  }
}

TEST(Track, EventsDoNotReadThePreferences) {
  TempHome home;
  // A preferences file that does not parse is moved aside by its first reader; an event must not
  // be that reader.
  const QString path = home.write(".config/quillmaren/" + QString(Prefs::kAppDomain) + ".json", "{ not json");
  Prefs::resetAll();
  Track::event("notch_open");
  EXPECT_EQ(prefsBytes(), "{ not json");
  EXPECT_TRUE(QFile::exists(path));
  Prefs::resetAll();
}

TEST(Track, ListenerSeesEventsInPassing) {
  QStringList seen;
  Track::setListener([&](const QString& name, const QVariantMap&) { seen.append(name); });
  Track::event("timer_start", {{"minutes", 5}});
  // The listener holds a reference to `seen`, so it must be removed before this test returns.
  Track::setListener({});
  Track::event("timer_stop");
  EXPECT_EQ(seen, QStringList{"timer_start"});
  EXPECT_TRUE(Track::queue().isEmpty());
}
