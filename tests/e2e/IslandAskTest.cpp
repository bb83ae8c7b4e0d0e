// The real application on a virtual X server answers a real agent hook from the island: the
// prompt shows as a toast and its allow button is clicked; a second prompt's deny button is
// clicked; then the island is opened by a click and the ask card's allow and deny buttons answer
// two more prompts. The hook's standard output is the agent's answer.
// Screenshots go to <build>/artifacts/, in English and German. Skipped, with the reason printed,
// without Xvfb or xdotool.
#include "agents/HookAnswers.h"
#include "l10n/L10n.h"
#include "settings/AppSettings.h"
#include "support/Artefacts.h"
#include "support/MpvPlayer.h"
#include "support/TempHome.h"
#include "support/XSession.h"

#include <gtest/gtest.h>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <optional>

namespace {
QString binary() {
  return qEnvironmentVariable("QM_BINARY_DIR") + "/src/quillmaren";
}

using XSession::grab;
using XSession::pause;
using XSession::xdotool;

bool white(QRgb p) {
  return qRed(p) > 245 && qGreen(p) > 245 && qBlue(p) > 245;
}

// The primary capsule button: the widest run of pure white, 40 to 140 px, in the island's area,
// grown to the rows that hold the same run. Its centre, or nothing.
std::optional<QRect> whiteButton(const QImage& image, int minY = 0) {
  const int x0 = image.width() / 2 - 320, x1 = image.width() / 2 + 320;
  std::optional<QRect> best;
  for (int y = minY; y < std::min(image.height(), 600); ++y) {
    int run = 0;
    for (int x = x0; x <= x1; ++x) {
      if (x < x1 && white(image.pixel(x, y))) {
        ++run;
        continue;
      }
      if (run >= 40 && run <= 140) {
        const QRect r(x - run, y, run, 1);
        if (best && std::abs(best->left() - r.left()) < 14 && r.top() - best->bottom() <= 1)
          *best = best->united(r);
        else if (!best || best->height() < 10)
          best = r;
      }
      run = 0;
    }
  }
  if (best && best->height() >= 3) return best;
  return std::nullopt;
}

bool near(QRgb a, QRgb b) {
  return qAbs(qRed(a) - qRed(b)) < 10 && qAbs(qGreen(a) - qGreen(b)) < 10 && qAbs(qBlue(a) - qBlue(b)) < 10;
}

// The secondary capsule just left of the primary one: its middle. Read on a row above the texts.
std::optional<QPoint> buttonLeftOf(const QImage& image, const QRect& primary) {
  const int y = primary.top() + 3;
  int x = primary.left() - 6;
  const QRgb gap = image.pixel(x, y);
  while (x > 0 && near(image.pixel(x, y), gap)) --x;  // the gap between the two buttons
  x -= 2;                                             // the capsule's soft edge
  const int right = x;
  const QRgb fill = image.pixel(x, y);
  while (x > 0 && near(image.pixel(x, y), fill)) --x;
  if (right - x < 30) return std::nullopt;
  return QPoint((x + right) / 2, primary.center().y());
}

// Where the application reports its named controls (it writes the file under
// QUILLMAREN_TEST_GEOMETRY): "name x y width height" per visible, fully opaque control.
std::optional<QRect> control(const QString& dump, const QString& name) {
  QFile f(dump);
  if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
  for (const QByteArray& line : f.readAll().split('\n')) {
    const QList<QByteArray> w = line.split(' ');
    if (w.size() == 5 && QString::fromUtf8(w[0]) == name)
      return QRect(w[1].toInt(), w[2].toInt(), w[3].toInt(), w[4].toInt());
  }
  return std::nullopt;
}

bool takesClicks(const QString& dump) {
  QFile f(dump);
  return f.open(QIODevice::ReadOnly) && f.readLine().trimmed().endsWith("clicks");
}

// A control at rest: reported at the same place twice in a row, a few reports apart.
std::optional<QRect> waitForControl(const QString& dump, const QString& name, int ms = 60000) {
  QElapsedTimer t;
  t.start();
  std::optional<QRect> last;
  while (t.elapsed() < ms) {
    const auto now = control(dump, name);
    if (now && last && *now == *last && !now->isEmpty()) return now;
    last = now;
    pause(350);
  }
  return std::nullopt;
}

bool waitUntilGone(const QString& dump, const QString& name, int ms = 30000) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) {
    if (!control(dump, name)) return true;
    pause(200);
  }
  return false;
}

// Moves the pointer there, waits until the panel takes clicks, clicks.
bool clickAt(const QString& dump, QPoint p) {
  if (!xdotool({"mousemove", QString::number(p.x()), QString::number(p.y())})) return false;
  QElapsedTimer t;
  t.start();
  while (!takesClicks(dump) && t.elapsed() < 30000) pause(100);
  return takesClicks(dump) && xdotool({"click", "1"});
}

// Opens the island on the prompt's toast (a tap on its top row, away from the buttons) unless the
// open panel already shows the ask card; gives the card's button `name`.
std::optional<QRect> askCardButton(const QString& dump, const QString& name, int ms = 90000) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) {
    if (const auto button = waitForControl(dump, name, 1500)) return button;
    const auto toast = control(dump, "toastButton-allow");
    const auto island = control(dump, "notchOutline");
    if (toast && island) clickAt(dump, QPoint(island->center().x(), island->top() + 14));
  }
  return std::nullopt;
}

struct Hook {
  QProcess process;
  void start(const QByteArray& payload) {
    process.start(binary(), {"--hook", "claude"});
    process.waitForStarted(10000);
    process.write(payload);
    process.closeWriteChannel();
  }
  ~Hook() { XSession::stop(process); }
};

QString permissionOutput(const QString& behaviour) {
  const QString message =
      behaviour == "deny"
          ? QStringLiteral(R"(,"message":"%1")").arg(QString::fromLatin1(AgentAsks::kDenyMessage))
          : QString();
  return QStringLiteral(
             R"({"hookSpecificOutput":{"decision":{"behavior":"%1"%2},"hookEventName":"PermissionRequest"}})")
             .arg(behaviour, message) +
         "\n";
}

// Waits for a prompt's buttons (a primary one with a secondary one beside it); saves the screen.
std::optional<QRect> waitForButton(const QString& shot, int minY = 0, int ms = 30000) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) {
    const QImage image = grab();
    if (const auto b = whiteButton(image, minY); b && buttonLeftOf(image, *b)) {
      // Taken once it holds still: a toast still moving in, or the last one on its way out, is
      // looked at again.
      pause(600);
      const QImage settled = grab();
      if (const auto still = whiteButton(settled, minY); still == b && buttonLeftOf(settled, *still)) {
        settled.save(artefacts() + "/" + shot);
        return still;
      }
    }
    pause(200);
  }
  grab().save(artefacts() + "/" + shot);
  return std::nullopt;
}
}  // namespace

TEST(IslandAsk, AnswersTheHookFromTheIsland) {
  ASSERT_TRUE(QFile::exists(binary())) << binary().toStdString();
  // This same program again, on the X server: it drives the application from there.
  QM_EXPECT_CHILD_ON_X("IslandAskOnX.*");
}

TEST(IslandAskOnX, AllowAndDenyOnTheToast) {
  if (qEnvironmentVariable("QT_QPA_PLATFORM") != "xcb") GTEST_SKIP() << "run by IslandAsk on its X server";
  AppSettings::shared().setOnboardingDone(true);
  AppSettings::shared().setExpandMode(ExpandMode::click);  // the pointer resting on the island opens nothing
  // Only the agents speak: this machine's disk, network or battery raise toasts of their own.
  ModuleSet others;
  for (const ModuleID m : ModuleID::allCases())
    if (m != ModuleID::agents) others.insert(m);
  AppSettings::shared().setDisabled(others);

  // In English, then in German (chosen in the preferences the application reads): the second
  // language's pictures are named with its code.
  for (const QString& language : {QStringLiteral("en"), QStringLiteral("de")}) {
    SCOPED_TRACE(language.toStdString());
    L10n::setChoice(language);
    const QString suffix = language == "en" ? QString() : "-" + language;
    QTemporaryDir reports;
    ASSERT_TRUE(reports.isValid());
    const QString dump = reports.filePath("geometry");
    qputenv("QUILLMAREN_TEST_GEOMETRY", dump.toLocal8Bit());
    QProcess app;
    app.setProcessChannelMode(QProcess::MergedChannels);
    app.start(binary(), {});
    ASSERT_TRUE(app.waitForStarted(10000));
    // The idle island is up once its window shows.
    QDeadlineTimer up(XSession::kStartMs);
    while (!xdotool({"search", "--onlyvisible", "--name", "^Quillmaren$"}) && !up.hasExpired()) pause(200);
    pause(1500);
    grab().save(artefacts() + "/e2e-idle" + suffix + ".png");
    // The idle island has loaded neither Qt Multimedia (no sound has played) nor the shapes module
    // that rings and toast art are drawn with.
    {
      QFile maps(QStringLiteral("/proc/%1/maps").arg(app.processId()));
      ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
      const QByteArray mapped = maps.readAll();
      for (const char* lib : {"libQt6Multimedia.so", "libQt6QuickShapes.so"})
        EXPECT_FALSE(mapped.contains(lib)) << lib;
    }

    const QByteArray payload = fixture("agents/hooks/claude-permission-bash.json");
    {
      Hook hook;
      hook.start(payload);
      const auto allow = waitForButton("e2e-toast" + suffix + ".png");
      ASSERT_TRUE(allow) << "no ask toast with its allow button; app said: " << app.readAll().toStdString();
      ASSERT_LT(allow->top(), 120) << "the allow button is not on the toast";
      ASSERT_TRUE(clickAt(dump, allow->center()));  // once the panel takes clicks under the pointer
      ASSERT_TRUE(hook.process.waitForFinished(30000)) << "the hook kept waiting after the click";
      EXPECT_EQ(QString::fromUtf8(hook.process.readAllStandardOutput()), permissionOutput("allow"));
      EXPECT_EQ(hook.process.exitCode(), 0);
    }
    ASSERT_TRUE(xdotool({"mousemove", "640", "700"}));
    pause(1500);
    {
      Hook hook;
      hook.start(payload);
      const auto allow = waitForButton("e2e-toast-again" + suffix + ".png");
      ASSERT_TRUE(allow) << "no second ask toast";
      const auto deny = buttonLeftOf(grab(), *allow);
      ASSERT_TRUE(deny) << "no deny button left of allow";
      ASSERT_TRUE(clickAt(dump, *deny));
      ASSERT_TRUE(hook.process.waitForFinished(30000)) << "the hook kept waiting after the click";
      EXPECT_EQ(QString::fromUtf8(hook.process.readAllStandardOutput()), permissionOutput("deny"));
    }

    // The ask card of the open island: allow, then deny a prompt that arrives while it is open.
    ASSERT_TRUE(xdotool({"mousemove", "640", "700"}));
    for (const QString& answer : {QStringLiteral("allow"), QStringLiteral("deny")}) {
      SCOPED_TRACE(answer.toStdString());
      Hook hook;
      hook.start(payload);
      const QString name = answer == "allow" ? "askAllow" : "askDeny";
      const auto button = askCardButton(dump, name);
      grab().save(artefacts() + "/e2e-ask-card-" + answer + suffix + ".png");
      ASSERT_TRUE(button) << "no ask card with its " << answer.toStdString()
                          << " button; app said: " << app.readAll().toStdString();
      ASSERT_TRUE(clickAt(dump, button->center()));
      ASSERT_TRUE(hook.process.waitForFinished(30000)) << "the hook kept waiting after the click";
      EXPECT_EQ(QString::fromUtf8(hook.process.readAllStandardOutput()), permissionOutput(answer));
      EXPECT_EQ(hook.process.exitCode(), 0);
      EXPECT_TRUE(waitUntilGone(dump, name)) << "the answered ask card stayed";
    }
    XSession::stop(app);
  }
  L10n::setChoice("");
}

namespace {
// Names of the reported controls that start with `prefix`.
QStringList controlsStartingWith(const QString& dump, const QString& prefix) {
  QStringList out;
  QFile f(dump);
  if (!f.open(QIODevice::ReadOnly)) return out;
  for (const QByteArray& line : f.readAll().split('\n')) {
    const QString name = QString::fromUtf8(line.split(' ').value(0));
    if (name.startsWith(prefix)) out << name;
  }
  return out;
}

bool waitForControls(const QString& dump, const QString& prefix, int count, int ms = 60000) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) {
    if (controlsStartingWith(dump, prefix).size() >= count) return true;
    pause(250);
  }
  return false;
}

QString utc(const QDateTime& t) {
  return t.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
}
}  // namespace

TEST(IslandCards, ShowOnTheOpenIsland) {
  ASSERT_TRUE(QFile::exists(binary())) << binary().toStdString();
  QM_EXPECT_CHILD_ON_X("IslandCardsOnX.*");
}

// A meeting in the calendar, a player without a cover, a countdown started from the quick bar and
// two agents waiting (Claude and Codex): the open island shows each as its card.
TEST(IslandCardsOnX, CalendarMediaTimerAndBothAgents) {
  if (qEnvironmentVariable("QT_QPA_PLATFORM") != "xcb") GTEST_SKIP() << "run by IslandCards on its X server";
  if (!MpvPlayer::available()) GTEST_SKIP() << "mpv with its MPRIS plugin is not installed";
  TempHome home;
  AppSettings::shared().setOnboardingDone(true);
  AppSettings::shared().setExpandMode(ExpandMode::click);
  const QList<ModuleID> shown = {ModuleID::agents, ModuleID::media, ModuleID::calendar, ModuleID::timer};
  ModuleSet others;
  for (const ModuleID m : ModuleID::allCases())
    if (!shown.contains(m)) others.insert(m);
  AppSettings::shared().setDisabled(others);

  const QDateTime start = QDateTime::currentDateTimeUtc().addSecs(10 * 60);
  home.write(".calendars/work/standup.ics",
             "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:standup-1\r\nSUMMARY:Team standup\r\n"
             "LOCATION:https://meet.example.org/standup\r\nDTSTART:" +
                 utc(start).toUtf8() + "\r\nDTEND:" + utc(start.addSecs(1800)).toUtf8() +
                 "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
  const QString wav = home.path() + "/tone.wav";
  ASSERT_TRUE(MpvPlayer::writeWav(wav, 60));
  MpvPlayer mpv;
  ASSERT_TRUE(mpv.start(wav, QStringLiteral("Quiet Tone")));

  // In English, then in German (chosen in the preferences the application reads): the second
  // language's pictures are named with its code.
  for (const QString& language : {QStringLiteral("en"), QStringLiteral("de")}) {
    SCOPED_TRACE(language.toStdString());
    L10n::setChoice(language);
    const QString suffix = language == "en" ? QString() : "-" + language;
    const QString dump = home.path() + "/geometry-" + language;
    qputenv("QUILLMAREN_TEST_GEOMETRY", dump.toLocal8Bit());
    QProcess app;
    app.setProcessChannelMode(QProcess::MergedChannels);
    app.start(binary(), {});
    ASSERT_TRUE(app.waitForStarted(10000));

    // Closed: the meeting's chip.
    const bool chip = waitForControls(dump, "chip-standup-1", 1);
    pause(800);
    grab().save(artefacts() + "/e2e-island-calendar-chip" + suffix + ".png");
    ASSERT_TRUE(chip) << controlsStartingWith(dump, "").join(' ').toStdString()
                      << "; app said: " << app.readAll().toStdString();

    // Open the island with a click, start a five-minute countdown from the quick bar.
    const auto island = waitForControl(dump, "notchOutline");
    ASSERT_TRUE(island);
    ASSERT_TRUE(clickAt(dump, island->center()));
    const auto five = waitForControl(dump, "preset-5");
    ASSERT_TRUE(five) << "the quick bar has no five-minute preset";
    ASSERT_TRUE(clickAt(dump, five->center()));
    ASSERT_TRUE(waitForControl(dump, "card-timer")) << "no timer card after the preset's click";

    // Two agents ask while the island is open.
    Hook claude;
    claude.start(fixture("agents/hooks/claude-permission-bash.json"));
    QProcess codex;
    codex.start(binary(), {"--hook", "codex"});
    ASSERT_TRUE(codex.waitForStarted(10000));
    codex.write(fixture("agents/hooks/codex-permission-request.json"));
    codex.closeWriteChannel();
    ASSERT_TRUE(waitForControls(dump, "askCard-", 2))
        << controlsStartingWith(dump, "").join(' ').toStdString();
    for (const char* card : {"card-events", "card-nowPlaying", "mediaPlayerIcon"})
      EXPECT_TRUE(waitForControl(dump, card)) << card << " is not shown";
    pause(1500);
    grab().save(artefacts() + "/e2e-island-cards" + suffix + ".png");
    XSession::stop(codex);
    XSession::stop(app);
  }
  L10n::setChoice("");
}
