#pragma once
#include <QtQml/qqmlregistration.h>
#include "model/AgentAsk.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QVariantList>
#include <optional>

// What the agent switches show: which agents are offered, whether each hook is installed, and the
// message of the last failed switch. Reading the agents' files and looking for their tools happens
// off the main thread; results come back as one snapshot.
struct AgentScan {
  QList<AgentKind> found;  // claude always, then every agent whose tool is found, in order
  QSet<AgentKind> installed;
  QHash<AgentKind, QString> missingStep;  // the setup step still to take, by its text
  bool operator==(const AgentScan&) const = default;

  // Reads the file system now (blocking).
  static AgentScan read();
};

struct AgentRow {
  Q_GADGET
  Q_PROPERTY(QString kind MEMBER kind)
  Q_PROPERTY(QString name MEMBER name)
  Q_PROPERTY(QString note MEMBER note)
  Q_PROPERTY(bool on MEMBER on)
  Q_PROPERTY(QString missing MEMBER missing)
  Q_PROPERTY(QString stepButton MEMBER stepButton)
  Q_PROPERTY(bool ready MEMBER ready)
 public:
  QString kind, name, note;
  bool on = false;
  QString missing, stepButton;  // shown with a button that runs the step
  bool ready = false;           // "Sẵn sàng"
  bool operator==(const AgentRow&) const = default;
};

class AgentHooks : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the application")
  Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
  Q_PROPERTY(QVariantList wizardRows READ wizardRows NOTIFY changed)
  Q_PROPERTY(QString error READ error NOTIFY changed)
  Q_PROPERTY(QString terminalHint READ terminalHint NOTIFY changed)
 public:
  explicit AgentHooks(QObject* parent = nullptr);

  // The watch-list box lists an agent whose hook is on even when its tool is gone.
  QVariantList rows() const;
  // The wizard lists the found agents only.
  QVariantList wizardRows() const;
  QString error() const { return error_; }
  QString terminalHint() const { return terminalHint_; }
  const AgentScan& scan() const { return scan_; }
  bool on(AgentKind kind) const { return scan_.installed.contains(kind); }

  // Reads again in the background (window shown, application active).
  Q_INVOKABLE void rescan();
  // Reads again now; tests and the first display use it.
  void rescanNow();
  // Installs or removes the hook, reads the file back, and opens a missing setup step in a terminal.
  Q_INVOKABLE void setOn(const QString& kind, bool on);
  Q_INVOKABLE void runStep(const QString& kind);

  static QString note(AgentKind kind);

 Q_SIGNALS:
  void changed();

 private:
  void apply(AgentScan scan);
  AgentRow row(AgentKind kind) const;

  AgentScan scan_;
  QString error_;
  QString terminalHint_;
  std::shared_ptr<bool> busy_ = std::make_shared<bool>(false);
  // Counts switch flips: a background read begun before the latest flip is stale when it lands.
  quint64 flips_ = 0;
};
