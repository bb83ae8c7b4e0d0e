// The yardstick of the desktop benchmarks: the smallest Qt Quick window (one rectangle), started
// the way the application starts, so its memory, idle CPU and first frame can stand beside ours.
// With QM_YARDSTICK_TICK set it also wakes once a second and does nothing: the floor of any program
// that looks at something every second. With QM_YARDSTICK_TICK=reads the second also does what the
// island's second cannot skip: it reads the last process id and the CPU counters, and asks the X
// server on a second connection where the pointer is (taking the previous second's answer).
#include <fcntl.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QQuickWindow>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>

namespace {
// The reads of one island second that no source change can spare.
struct EverySecond {
  int lastPid = open("/proc/sys/kernel/ns_last_pid", O_RDONLY | O_CLOEXEC);
  int cpu = open("/proc/stat", O_RDONLY | O_CLOEXEC);
  xcb_connection_t* x = xcb_connect(nullptr, nullptr);
  xcb_window_t root = 0;
  unsigned int asked = 0;
  EverySecond() {
    if (!xcb_connection_has_error(x)) root = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
  }
  void run() {
    char buf[4096];
    if (pread(lastPid, buf, sizeof buf, 0) < 0 || pread(cpu, buf, sizeof buf, 0) < 0) return;
    if (!root) return;
    if (asked) {
      void* reply = nullptr;
      xcb_generic_error_t* error = nullptr;
      if (!xcb_poll_for_reply(x, asked, &reply, &error)) return;
      std::free(reply);
      std::free(error);
    }
    asked = xcb_query_pointer(x, root).sequence;
    xcb_flush(x);
  }
};
}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  QQuickView view;
  view.setFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  view.setColor(Qt::black);
  QQmlComponent component(view.engine());
  component.setData("import QtQuick\nRectangle { anchors.fill: parent; color: \"black\"; radius: 8 }",
                    QUrl());
  auto* item = qobject_cast<QQuickItem*>(component.create());
  if (!item) return 1;
  item->setParentItem(view.contentItem());
  view.setGeometry(560, 4, 160, 30);
  QObject::connect(&view, &QQuickWindow::frameSwapped, &view, [] {
    static bool once = false;
    if (std::exchange(once, true)) return;
    std::fputs("quillmaren: first island frame\n", stdout);
    std::fflush(stdout);
  });
  view.show();
  QTimer tick;
  tick.setTimerType(Qt::PreciseTimer);
  // Made only for that variant, so the others hold no second X connection.
  std::unique_ptr<EverySecond> reads;
  if (qEnvironmentVariable("QM_YARDSTICK_TICK") == QStringLiteral("reads"))
    reads = std::make_unique<EverySecond>();
  QObject::connect(&tick, &QTimer::timeout, &view, [&reads] {
    if (reads) reads->run();
  });
  if (qEnvironmentVariableIsSet("QM_YARDSTICK_TICK")) tick.start(1000);
  return QGuiApplication::exec();
}
