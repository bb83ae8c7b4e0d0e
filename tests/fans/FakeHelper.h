/*
 * Stands in for the fan helper's service and connection, so controller tests need no process or
 * socket. FakeService makes a FakeConnection on each connectHelper call and remembers it; the
 * connection logs its calls in order and holds their callbacks until a test calls answerAll. Tests
 * steer registration by setting state, afterRegister and the two error fields before they act.
 */
#pragma once
#include "fans/HelperConnection.h"

#include <QCoreApplication>
#include <QList>
#include <QPointer>

// A connection that records every call and answers only when the test says so.
class FakeConnection : public HelperConnection {
 public:
  // A fan or rpm of -1 means the command has none, which commands() uses to pick the text form, as
  // in "fans", "setAuto 0" or "setFan 0 3000". One of reply and data is set, and answerAll picks
  // the callback by testing data.
  struct Call {
    QString command;
    qint64 fan = -1;
    qint64 rpm = -1;
    Reply reply;
    Data data;
  };
  using HelperConnection::HelperConnection;
  void fans(Data reply) override { calls << Call{"fans", -1, -1, {}, reply}; }
  void heartbeat(Reply reply) override { calls << Call{"heartbeat", -1, -1, reply, {}}; }
  void setFan(qint64 index, qint64 rpm, Reply reply) override {
    calls << Call{"setFan", index, rpm, reply, {}};
  }
  void setAuto(qint64 index, Reply reply) override { calls << Call{"setAuto", index, -1, reply, {}}; }
  QStringList commands() const {
    QStringList out;
    for (const auto& c : calls)
      out << (c.fan < 0   ? c.command
              : c.rpm < 0 ? QString("%1 %2").arg(c.command).arg(c.fan)
                          : QString("%1 %2 %3").arg(c.command).arg(c.fan).arg(c.rpm));
    return out;
  }
  // Answers every unanswered call of a kind: replies with `text`, "fans" with a one-fan array.
  void answerAll(const QString& command, std::optional<QString> text = std::nullopt) {
    for (int i = 0; i < calls.size(); ++i) {
      if (calls[i].command != command || answered.contains(i)) continue;
      // Marked before the callback runs, so a callback that leads back here cannot answer the same
      // call twice.
      answered << i;
      if (calls[i].data)
        calls[i].data(
            text ? text->toUtf8()
                 : QByteArray(
                       R"([{"index":0,"actual":1,"minimum":1,"maximum":2,"target":1,"forced":false}])"));
      else
        calls[i].reply(text);
    }
  }
  QList<Call> calls;
  QList<int> answered;
};

class FakeService : public FanService {
 public:
  Status status() override { return state; }
  std::optional<QString> registerService() override {
    ++registers;
    if (registerError) return registerError;
    // Reached only without a registerError, so a failed registration leaves state as it was.
    state = afterRegister;
    return std::nullopt;
  }
  void unregisterService(QObject* context, std::function<void(std::optional<QString>)> done) override {
    ++unregisters;
    // Delivered through the context's event loop, so a test must process events before done has
    // run. The error is copied now, and state is not changed.
    QMetaObject::invokeMethod(
        context, [done, e = unregisterError] { done(e); }, Qt::QueuedConnection);
  }
  QString installCommand() const override { return "install"; }
  HelperConnection* connectHelper(QObject* parent) override {
    auto* c = new FakeConnection(parent);
    made << c;
    return c;
  }
  // Null when no connection was made, and also when the newest one has been destroyed, because
  // QPointer clears itself.
  FakeConnection* last() const { return made.isEmpty() ? nullptr : made.last().data(); }

  Status state = Enabled;
  Status afterRegister = Enabled;
  std::optional<QString> registerError;
  std::optional<QString> unregisterError;
  int registers = 0;
  int unregisters = 0;
  QList<QPointer<FakeConnection>> made;
};
