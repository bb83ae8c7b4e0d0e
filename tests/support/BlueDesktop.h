#pragma once
// A plain blue window over the whole screen, beneath the island, that counts the clicks it gets: what
// the island covers, and whether a click passed it, can be told from it.
#include <QColor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QQuickWindow>
#include <QScreen>

struct BlueDesktop : QQuickWindow {
  static inline const QColor kBlue{"#2050A0"};
  int clicks = 0;
  BlueDesktop() {
    setFlags(Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
    setColor(kBlue);
    setGeometry(QGuiApplication::primaryScreen()->geometry());
    show();
    lower();
  }
  void mousePressEvent(QMouseEvent* e) override {
    ++clicks;
    QQuickWindow::mousePressEvent(e);
  }
};
