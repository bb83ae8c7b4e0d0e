/*
 * Checks reading files whole, keeping one open across rewrites, appending from several threads,
 * strict JSON reading, the exact bytes of the JSON writer, and running child processes. The file
 * cases each build their own TempHome, so they share nothing on disk. A refused file shows as an
 * empty optional, while StrictObject notes a bad field and tells of it through ok() after the
 * reads. Where a FIFO is read, a blocking open would hang the test instead of failing it.
 */
#include "platform/Files.h"
#include "platform/Json.h"
#include "platform/Process.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <QDir>
#include <QFile>
#include <QtConcurrent/QtConcurrent>

TEST(Files, ReadRegularFileRefusesWhatIsNotAFileOrTooLarge) {
  TempHome home;
  // The limit is inclusive: ten bytes pass a limit of 10 and fail one of 9.
  const QString small = home.write("a.bin", QByteArray(10, 'x'));
  EXPECT_EQ(readRegularFile(small, 10)->size(), 10);
  EXPECT_FALSE(readRegularFile(small, 9));
  EXPECT_FALSE(readRegularFile(home.path(), 1 << 20));               // a folder
  EXPECT_FALSE(readRegularFile(home.path() + "/missing", 1 << 20));  // absent
  const QString fifo = home.path() + "/pipe";
  // Nobody writes to this FIFO, and a plain open for reading waits until somebody does.
  ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  EXPECT_FALSE(readRegularFile(fifo, 1 << 20));  // must not block
  // A device that never ends and reports size 0, so a check of the size alone would let it
  // through.
  EXPECT_FALSE(readRegularFile("/dev/zero", 1 << 20));
}

// Kept open and read from the start each time: rewrites in place show, whatever their length.
TEST(Files, KeptFileFollowsRewritesAndRefusesWhatIsNotAFile) {
  TempHome home;
  const QString path = home.path() + "/status";
  KeptFile kept(path, 64 * 1024);
  EXPECT_FALSE(kept.read());  // absent: opened again on the next read
  home.write("status", "first\n");
  EXPECT_EQ(kept.read()->toByteArray(), "first\n");
  // Long, then short, then empty: bytes left from a longer read would show up as a tail, and the
  // empty file must give an empty text, not a failure.
  for (const QByteArray& text : {QByteArray(10000, 'l'), QByteArray("short\n"), QByteArray()}) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
    f.close();
    EXPECT_EQ(kept.read()->toByteArray(), text);
  }
  {
    // The closing brace destroys f, which flushes its buffer, so all 70000 bytes are in the file
    // before the read. That is over the limit of 64 * 1024 = 65536, and the whole read is refused,
    // not cut short.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(QByteArray(70000, 'x'));  // past the limit
  }
  EXPECT_FALSE(kept.read());

  const QString fifo = home.path() + "/pipe";
  ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  EXPECT_FALSE(KeptFile(fifo, 1024).read());  // must not block
  EXPECT_FALSE(KeptFile(home.path(), 1024).read());
  // Files in /proc report size 0, so the content must be read until it ends. The second round
  // shows that reading starts over at the beginning.
  KeptFile stat("/proc/stat", 1 << 20);
  for (int i = 0; i < 2; ++i) EXPECT_TRUE(stat.read()->startsWith("cpu "));
}

TEST(Files, ConcurrentAppendsKeepWholeLines) {
  TempHome home;
  const QString path = home.path() + "/log.txt";
  const QByteArray line = QByteArray(300, 'a') + "\n";
  QList<QFuture<void>> runs;
  for (int t = 0; t < 8; ++t)
    runs.append(QtConcurrent::run([&] {
      for (int i = 0; i < 200; ++i) appendToFile(path, line);
    }));
  // The tasks hold path and line by reference, so they must end before this function does, and
  // before the file is counted.
  for (auto& r : runs) r.waitForFinished();
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QList<QByteArray> lines = f.readAll().split('\n');
  // The newline at the very end leaves one empty piece after the split: 1600 lines make 1601
  // pieces, and the loop below leaves that last one out.
  EXPECT_EQ(lines.size(), 8 * 200 + 1);
  for (qsizetype i = 0; i + 1 < lines.size(); ++i) ASSERT_EQ(lines[i].size(), 300);
}

TEST(Json, StrictObjectTypesAndNulls) {
  const auto o = parseJsonObject(
      R"({"s":"x","n":2,"f":1.5,"b":true,"u":"a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11","z":null})");
  ASSERT_TRUE(o);
  StrictObject d(*o);
  EXPECT_EQ(d.str("s"), "x");
  EXPECT_EQ(d.integer("n"), 2);
  EXPECT_TRUE(d.boolean("b"));
  // Read in lower case, written in upper case.
  EXPECT_EQ(uuidText(d.uuid("u")), "A0EEBC99-9C0B-4EF8-BB6D-6BB9BD380A11");
  EXPECT_FALSE(d.optStr("z"));  // null counts as absent
  EXPECT_TRUE(d.ok());

  struct Case {
    const char* name;
    std::function<void(StrictObject&)> read;
  };
  const Case failing[] = {
      {"missing required", [](StrictObject& s) { s.str("nope"); }},
      {"number as text", [](StrictObject& s) { s.str("n"); }},
      {"fraction as integer", [](StrictObject& s) { s.integer("f"); }},
      {"text as Boolean", [](StrictObject& s) { s.optBool("s"); }},
      {"bad uuid", [](StrictObject& s) { s.uuid("s"); }},
      {"null required", [](StrictObject& s) { s.num("z"); }},
  };
  for (const Case& c : failing) {
    // A new object for each row, so that the failure of one row cannot pass for that of the next.
    StrictObject s(*o);
    c.read(s);
    EXPECT_FALSE(s.ok()) << c.name;
  }
  // A value that is no object fails from the start, before any field is read.
  EXPECT_FALSE(StrictObject(QJsonValue(3)).ok());
}

TEST(Json, UuidTextForms) {
  EXPECT_TRUE(isUpperUuidText(newUuidText()));
  EXPECT_FALSE(isUpperUuidText("a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11"));
  EXPECT_FALSE(isUpperUuidText("../../etc/passwd"));
  // Braces are refused, though QUuid itself would accept them.
  EXPECT_FALSE(parseUuid("{A0EEBC99-9C0B-4EF8-BB6D-6BB9BD380A11}"));
}

TEST(Json, SortedPrettyWriterBytes) {
  QJsonObject o{{"b", 1}, {"a", QJsonArray{"x/y", true}}, {"c", QJsonObject{}}};
  // The bytes are compared as they stand: a space on both sides of the colon, the slash escaped,
  // and an empty object holding a blank line.
  EXPECT_EQ(
      writeJsonSortedPretty(o),
      QByteArray("{\n  \"a\" : [\n    \"x\\/y\",\n    true\n  ],\n  \"b\" : 1,\n  \"c\" : {\n\n  }\n}"));
}

TEST(Json, WriterKeepsEveryCodePoint) {
  // Outside the Basic Multilingual Plane, combining marks, and a lone surrogate half.
  const QStringList texts = {QStringLiteral("/home/u/\U0001F3B5 ding.wav"), QStringLiteral("e\u0301te\u0308"),
                             QStringLiteral("\U0001F469\u200D\U0001F4BB \u4E2D"), QString(QChar(0xD83C))};
  for (const QString& text : texts) {
    const QByteArray bytes = writeJsonSortedPretty(QJsonObject{{"t", text}});
    const auto back = parseJsonObject(bytes);
    ASSERT_TRUE(back) << bytes.constData();
    if (text.size() == 1) continue;  // a lone half survives as an escape; readers may replace it
    EXPECT_EQ(back->value("t").toString(), text) << bytes.constData();
  }
  // A character outside the basic plane is written as its four UTF-8 bytes, not as two escapes; a
  // lone half has no UTF-8 form, so it stays an escape.
  EXPECT_TRUE(writeJsonSortedPretty(QJsonObject{{"t", texts.first()}}).contains("\xF0\x9F\x8E\xB5 ding"));
  EXPECT_TRUE(writeJsonSortedPretty(QJsonObject{{"t", texts.last()}}).contains("\\ud83c"));
}

TEST(Process, TimeOutKillsTheChild) {
  ProcessOptions opt;
  // Far shorter than the 30 seconds the child would sleep, so only the time limit can end it here.
  opt.timeoutMs = 200;
  const ProcessResult slow = runProcess("/bin/sleep", {"30"}, opt);
  EXPECT_TRUE(slow.started);
  EXPECT_TRUE(slow.timedOut);
  // cat ends only when its input is closed, so this also shows that stdin is closed after the
  // data. The two output streams must stay apart.
  const ProcessResult echo = runProcess("/bin/sh", {"-c", "cat; echo done >&2"}, {.stdinData = "in"});
  EXPECT_TRUE(echo.ok());
  EXPECT_EQ(echo.out, "in");
  EXPECT_EQ(echo.err, "done\n");
  EXPECT_FALSE(runProcess("/nonexistent/tool", {}).started);
}
