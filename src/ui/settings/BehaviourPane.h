#pragma once
#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

namespace BehaviourRules {
// A label whose "{0}" is the whole-number part (towards zero) of the value.
QString numberLabel(const QString& source, double value);
}  // namespace BehaviourRules

class BehaviourPane : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the application")
  Q_PROPERTY(int expandMode READ expandMode WRITE setExpandMode NOTIFY changed)
  Q_PROPERTY(bool hover READ hover NOTIFY changed)
  Q_PROPERTY(double hoverDelay READ hoverDelay WRITE setHoverDelay NOTIFY changed)
  Q_PROPERTY(QString delayLabel READ delayLabel NOTIFY changed)
  Q_PROPERTY(bool haptics READ haptics WRITE setHaptics NOTIFY changed)
  Q_PROPERTY(bool systemLoad READ systemLoad WRITE setSystemLoad NOTIFY changed)
  Q_PROPERTY(bool systemNotifications READ systemNotifications WRITE setSystemNotifications NOTIFY changed)
  Q_PROPERTY(double doneAfter READ doneAfter WRITE setDoneAfter NOTIFY changed)
  Q_PROPERTY(QString doneLabel READ doneLabel NOTIFY changed)
  Q_PROPERTY(double limitWarn READ limitWarn WRITE setLimitWarn NOTIFY changed)
  Q_PROPERTY(QString limitLabel READ limitLabel NOTIFY changed)
  Q_PROPERTY(bool menuBarIcon READ menuBarIcon WRITE setMenuBarIcon NOTIFY changed)
  Q_PROPERTY(bool statistics READ statistics WRITE setStatistics NOTIFY changed)
  // The user's own Jitsi servers, whose room links get the Join button like the public ones:
  // host names separated by commas or spaces.
  Q_PROPERTY(QString jitsiServers READ jitsiServers WRITE setJitsiServers NOTIFY changed)
  // An example entry for the empty field: a host name, the same in every language.
  Q_PROPERTY(QString jitsiExample READ jitsiExample CONSTANT)
 public:
  explicit BehaviourPane(QObject* parent = nullptr);
  int expandMode() const;
  void setExpandMode(int i);
  bool hover() const { return expandMode() == 0; }
  double hoverDelay() const;
  void setHoverDelay(double v);
  QString delayLabel() const;
  bool haptics() const;
  void setHaptics(bool v);
  bool systemLoad() const;
  void setSystemLoad(bool v);
  bool systemNotifications() const;
  void setSystemNotifications(bool v);
  double doneAfter() const;
  void setDoneAfter(double v);
  QString doneLabel() const;
  double limitWarn() const;
  void setLimitWarn(double v);
  QString limitLabel() const;
  bool menuBarIcon() const;
  void setMenuBarIcon(bool v);
  // On while "analytics.off" is not true; switching off also drops the pending events.
  bool statistics() const;
  void setStatistics(bool on);
  QString jitsiServers() const;
  static QString jitsiExample() { return QStringLiteral("meet.example.org"); }
  // Stores the usable host names of the text (see jitsiHosts), or removes the list when none is.
  void setJitsiServers(const QString& text);
 Q_SIGNALS:
  void changed();
};
