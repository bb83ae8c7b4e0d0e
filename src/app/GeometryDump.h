#pragma once
#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QTimer>

// For end-to-end tests only: with QUILLMAREN_TEST_GEOMETRY naming a file, the panel writes there,
// shortly after each drawn frame, where its named controls are on the screen and whether it takes
// clicks, so a test can wait for a control and click it without reading pixels.
class GeometryDump : public QObject {
  Q_OBJECT
 public:
  // Starts dumping `window` when the variable is set; does nothing otherwise.
  static void attachIfAsked(QQuickWindow* window, QObject* owner);

 private:
  GeometryDump(QQuickWindow* window, QString path, QObject* parent);
  void dump();

  QPointer<QQuickWindow> window_;
  QString path_;
  QTimer later_;
};
