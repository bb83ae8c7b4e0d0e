#pragma once
// A desktop under a virtual X server, seen and driven from a test: windows found by title and size,
// screenshots with ImageMagick's import, clicks and keys with xdotool.
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPoint>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>
#include <functional>

// Generous: only a failing wait runs to its end, and the suite runs many programs at once.
inline constexpr int kDeadlineMs = 30000;

inline bool waitFor(const std::function<bool()>& condition, int ms = kDeadlineMs) {
  QDeadlineTimer deadline(ms);
  while (!deadline.hasExpired()) {
    if (condition()) return true;
    QThread::msleep(100);
  }
  return condition();
}

class Desktop {
 public:
  QProcessEnvironment env;

  QByteArray run(const QString& program, const QStringList& args) const {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    if (!p.waitForFinished(10000)) {
      p.kill();
      p.waitForFinished(1000);
      return {};
    }
    return p.readAllStandardOutput();
  }
  // What a program that did not show a window was doing: our windows the server knows (mapped or
  // not), then each thread of the process and of its children, with its state and where in the
  // kernel it waits.
  QByteArray stateOf(qint64 pid) const {
    QByteArray out = "windows:\n";
    for (const QByteArray& line : run("xwininfo", {"-root", "-tree"}).split('\n'))
      if (line.contains("Quillmaren") || line.contains("quillmaren")) out += line.trimmed() + '\n';
    std::function<void(qint64)> threads = [&](qint64 p) {
      const QString dir = QStringLiteral("/proc/%1/task").arg(p);
      const QStringList tasks = QDir(dir).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
      if (tasks.isEmpty()) out += "process " + QByteArray::number(p) + " is gone\n";
      for (const QString& t : tasks) {
        auto read = [&](const char* name) {
          QFile f(dir + '/' + t + '/' + QLatin1String(name));
          return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed() : QByteArray("?");
        };
        const QByteArray stat = read("stat");
        out += QByteArray::number(p) + '/' + t.toLatin1() + ' ' + read("comm") + " state " +
               stat.mid(stat.lastIndexOf(')') + 2, 1) + " wchan " + read("wchan") + '\n';
        for (const QByteArray& child : read("children").split(' '))
          if (!child.isEmpty() && child != "?") threads(child.toLongLong());
      }
    };
    threads(pid);
    return out;
  }
  // A visible window of ours (its title ends in "Quillmaren") of the given size, or 0.
  qulonglong window(int width, int height) const {
    for (const QByteArray& id :
         run("xdotool", {"search", "--onlyvisible", "--name", "Quillmaren$"}).split('\n')) {
      if (id.trimmed().isEmpty()) continue;
      const QByteArray shell =
          run("xdotool", {"getwindowgeometry", "--shell", QString::fromLatin1(id.trimmed())});
      if (shell.contains(QByteArray("WIDTH=" + QByteArray::number(width) + "\n")) &&
          shell.contains(QByteArray("HEIGHT=" + QByteArray::number(height) + "\n")))
        return id.trimmed().toULongLong();
    }
    return 0;
  }
  // The island's window: sized to what it draws, so it is found by its title alone.
  qulonglong island() const {
    const QByteArray ids = run("xdotool", {"search", "--onlyvisible", "--name", "^Quillmaren$"});
    return ids.split('\n').value(0).trimmed().toULongLong();
  }
  // Pictures of the whole screen: shot(kScreen, ...).
  static constexpr qulonglong kScreen = ~0ull;
  QByteArray shot(qulonglong w, const QString& file) const {
    run("import", {"-window", w == kScreen ? QStringLiteral("root") : QString::number(w), file});
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256)
                                       : QByteArray();
  }
  // Takes pictures until one differs from `before` (the view has moved on), keeping the last.
  bool shotChanged(qulonglong w, const QString& file, const QByteArray& before) const {
    QByteArray now;
    const bool changed = waitFor([&] {
      now = shot(w, file);
      return !now.isEmpty() && now != before;
    });
    return changed;
  }
  // Takes pictures until the window shows its own background (a new window is black at first).
  bool painted(qulonglong w, const QString& file) const {
    return waitFor([&] {
      shot(w, file);
      const QImage image(file);
      return !image.isNull() && image.pixel(5, 5) != qRgb(0, 0, 0);
    });
  }
  // Takes pictures until two in a row are equal (animations have ended); returns the last one's hash.
  QByteArray settled(qulonglong w, const QString& file) const {
    QByteArray previous = shot(w, file), now;
    waitFor([&] {
      QThread::msleep(150);
      now = shot(w, file);
      const bool same = now == previous;
      previous = now;
      return same;
    });
    return now;
  }
  void key(qulonglong w, const QString& key) const {
    run("xdotool", {"windowfocus", "--sync", QString::number(w)});
    run("xdotool", {"key", key});
  }
  // A click at a point of the screen.
  void clickScreen(QPoint p) const {
    run("xdotool", {"mousemove", QString::number(p.x()), QString::number(p.y())});
    run("xdotool", {"click", "1"});
  }
  void click(qulonglong w, int x, int y) const {
    run("xdotool", {"mousemove", "--window", QString::number(w), QString::number(x), QString::number(y)});
    run("xdotool", {"click", "1"});
  }
  // Presses at one point, moves in small steps to another and lets go, as a hand would.
  void drag(qulonglong w, QPoint from, QPoint to) const {
    const QString id = QString::number(w);
    run("xdotool", {"mousemove", "--window", id, QString::number(from.x()), QString::number(from.y())});
    run("xdotool", {"mousedown", "1"});
    for (int i = 1; i <= 12; ++i) {
      const QPoint p = from + (to - from) * i / 12;
      run("xdotool", {"mousemove", "--window", id, QString::number(p.x()), QString::number(p.y())});
      QThread::msleep(30);
    }
    run("xdotool", {"mouseup", "1"});
  }
  QString title(qulonglong w) const {
    return QString::fromUtf8(run("xdotool", {"getwindowname", QString::number(w)})).trimmed();
  }
  // The window's top-left corner on the screen.
  QPoint position(qulonglong w) const {
    const QByteArray shell = run("xdotool", {"getwindowgeometry", "--shell", QString::number(w)});
    QPoint p;
    for (const QByteArray& line : shell.split('\n')) {
      if (line.startsWith("X=")) p.setX(line.mid(2).toInt());
      if (line.startsWith("Y=")) p.setY(line.mid(2).toInt());
    }
    return p;
  }
  // Whether the window carries a picture for the window manager and task bars.
  bool hasIcon(qulonglong w) const {
    return run("xprop", {"-id", QString::number(w), "_NET_WM_ICON"}).contains("Icon (");
  }
};
