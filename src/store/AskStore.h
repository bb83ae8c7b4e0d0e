#pragma once
#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <memory>

#include "agents/AgentAsks.h"
#include "model/AgentAsk.h"
#include "model/WatchItem.h"
#include "store/RecordList.h"

class AgentSessionSource;
class AppSettings;
class NotchState;
class ToastStore;

// Agent asks: the pending list (hook asks and open Codex questions), one sticky toast per new ask,
// and carrying the answer back. Main thread only.
class AskStore final : public QObject {
  Q_OBJECT
  // Roles: id, agent, session, tool, summary, title, question (a question rather than a permission).
  Q_PROPERTY(QAbstractListModel* list READ list CONSTANT)
  Q_PROPERTY(int count READ count NOTIFY asksChanged)

 public:
  // `items` is the watch list the asks are matched against; it outlives the store.
  AskStore(const QList<WatchItem>& items, AppSettings& settings, ToastStore& toasts, NotchState& notch,
           std::shared_ptr<AgentSessionSource> agents, QObject* parent = nullptr);

  const QList<AgentAsk>& asks() const { return list_.rows(); }
  int count() const { return int(asks().size()); }
  QAbstractListModel* list() { return &list_; }
  void refresh();
  void reply(const AgentAsk& ask, const AskReply& reply);
  const QSet<QString>& answeredCodex() const { return answeredCodex_; }
  // Why the answer to an ask could not be written, by ask id: shown on the ask's card until the ask
  // is answered or gone.
  const QHash<QString, QString>& errors() const { return errors_; }

  static QString title(const AgentAsk& ask);

 Q_SIGNALS:
  void asksChanged();

 private:
  QList<AgentAsk> codexQuestions(const QDateTime& now);
  void setAsks(const QList<AgentAsk>& asks);

  const QList<WatchItem>& items_;
  AppSettings& settings_;
  ToastStore& toasts_;
  NotchState& notch_;
  std::shared_ptr<AgentSessionSource> agents_;
  RecordList<AgentAsk> list_;
  QSet<QString> answeredCodex_;
  QHash<QString, QString> errors_;
  AgentAsks::PendingAsks hookAsks_;
};
