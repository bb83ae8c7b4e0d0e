// The yardstick of the desktop benchmarks: the smallest Qt Quick window (one rectangle), started
// the way the application starts, so its memory, idle CPU and first frame can stand beside ours.
// With QM_YARDSTICK_TICK set it also wakes once a second and does nothing: the floor of any program
// that looks at something every second.
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QQuickWindow>
#include <QTimer>
#include <cstdio>
#include <utility>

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
  QObject::connect(&tick, &QTimer::timeout, &view, [] {});
  if (qEnvironmentVariableIsSet("QM_YARDSTICK_TICK")) tick.start(1000);
  return QGuiApplication::exec();
}
