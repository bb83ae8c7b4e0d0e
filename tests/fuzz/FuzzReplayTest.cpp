// Replays every kept fuzzing input (the seed fixtures, the merged corpus and the regression cases
// of past findings) through the harness code itself: a fast replay, not a fuzzing run.
#include "FuzzTarget.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <map>

namespace FuzzReplay {
// The map is built on first use, so add() works from static initialisers in other source files,
// whatever order those run in.
std::map<std::string, Body>& bodies() {
  static std::map<std::string, Body> b;
  return b;
}
// The returned 0 lets a call initialise a variable at namespace scope. Adding a name twice keeps
// the later body.
int add(const char* name, Body body) {
  bodies()[name] = body;
  return 0;
}
}  // namespace FuzzReplay

namespace {
QString sourceDir() {
  // When the variable is unset this is empty, the paths start at the root, and the replay fails
  // for lack of inputs.
  return qEnvironmentVariable("QM_SOURCE_DIR");
}

// The fixture files seeds.txt names for a harness.
QStringList seedFixtures(const QString& harness) {
  QStringList out;
  QFile list(sourceDir() + "/fuzz/seeds.txt");
  if (!list.open(QIODevice::ReadOnly)) return out;
  const QDir fixtures(sourceDir() + "/tests/fixtures");
  for (const QString& line : QString::fromUtf8(list.readAll()).split('\n')) {
    const QStringList words = line.split(' ', Qt::SkipEmptyParts);
    if (words.isEmpty() || words.first().startsWith('#') || words.first() != harness) continue;
    for (const QString& pattern : words.mid(1)) {
      const QFileInfo p(fixtures.filePath(pattern));
      for (const QFileInfo& f : QDir(p.path()).entryInfoList({p.fileName()}, QDir::Files))
        out << f.filePath();
    }
  }
  return out;
}

// A missing folder yields an empty list, so a harness without regression cases needs no folder.
QStringList filesUnder(const QString& folder) {
  QStringList out;
  QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) out << it.next();
  return out;
}

class ReplayCase : public ::testing::TestWithParam<std::string> {};

TEST_P(ReplayCase, KeptInputsRunClean) {
  const QString harness = QString::fromStdString(GetParam());
  const FuzzReplay::Body body = FuzzReplay::bodies().at(GetParam());
  QStringList inputs = seedFixtures(harness);
  inputs << filesUnder(sourceDir() + "/fuzz/corpus/" + harness);
  inputs << filesUnder(sourceDir() + "/fuzz/regressions/" + harness);
  ASSERT_FALSE(inputs.isEmpty()) << "no kept input for " << GetParam();
  for (const QString& path : inputs) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    const QByteArray bytes = f.readAll();
    SCOPED_TRACE(path.toStdString());
    EXPECT_EQ(body(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size())), 0);
  }
}

// googletest calls this while it initialises, after static initialisation, so harnesses registered
// that way are already in the map.
std::vector<std::string> harnessNames() {
  std::vector<std::string> names;
  for (const auto& [name, body] : FuzzReplay::bodies()) names.push_back(name);
  return names;
}

INSTANTIATE_TEST_SUITE_P(Harnesses, ReplayCase, ::testing::ValuesIn(harnessNames()),
                         [](const auto& info) { return info.param; });

// Every harness the fuzzing build knows is replayed here too.
TEST(FuzzReplaySet, EveryHarnessIsReplayed) {
  QFile cmake(sourceDir() + "/fuzz/CMakeLists.txt");
  ASSERT_TRUE(cmake.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(cmake.readAll());
  // Matches an indented line such as "x:y", quotes included, with or without a closing bracket,
  // and captures x.
  static const QRegularExpression entry(QStringLiteral("^\\s+\"(\\w+):\\w+\"\\)?$"),
                                        QRegularExpression::MultilineOption);
  int listed = 0;
  for (auto it = entry.globalMatch(text); it.hasNext(); ++listed)
    EXPECT_TRUE(FuzzReplay::bodies().count(it.next().captured(1).toStdString())) << "not replayed";
  // The loop finds listed harnesses that are not registered; equal counts also catch a registered
  // one that the list lacks.
  EXPECT_EQ(size_t(listed), FuzzReplay::bodies().size());
}
}  // namespace
