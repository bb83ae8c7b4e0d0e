#pragma once
#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QObject>
#include <functional>

class QQmlEngine;
class QJSEngine;

// The one colour panel of the application (a window of ours, drawn by Qt Quick). Each opening hands
// it a new receiver; every colour picked goes to the latest receiver as "#RRGGBB".
class ColorPanel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  Q_PROPERTY(bool shown READ shown WRITE setShown NOTIFY shownChanged)
  Q_PROPERTY(QColor color READ color NOTIFY colorChanged)
 public:
  static ColorPanel& shared();
  static ColorPanel* create(QQmlEngine*, QJSEngine*);

  void open(const QColor& start, std::function<void(const QString&)> onChange);
  bool shown() const { return shown_; }
  void setShown(bool v);
  QColor color() const { return color_; }

  // The panel's colour changed: opacity is dropped.
  Q_INVOKABLE void changed(const QColor& color);

 Q_SIGNALS:
  void shownChanged();
  void colorChanged();
  // Asks the panel to come to the front.
  void raise();

 private:
  ColorPanel() = default;
  std::function<void(const QString&)> onChange_;
  QColor color_ = Qt::white;
  bool shown_ = false;
};
