#pragma once
#include <QObject>
#include <QPointer>
#include <functional>

// Every timer of the application comes from here, so tests can drive time by hand.
// Callbacks run on the main thread; a callback whose context object is gone does nothing.
class Scheduler {
 public:
  using Handle = quint64;

  virtual ~Scheduler() = default;
  // Runs fn every `seconds` until cancelled or the context dies.
  virtual Handle repeat(double seconds, QObject* context, std::function<void()> fn) = 0;
  // Runs fn once after `seconds`.
  virtual Handle after(double seconds, QObject* context, std::function<void()> fn) = 0;
  virtual void cancel(Handle handle) = 0;

  static Scheduler& instance();
  // Installs a replacement (not owned); nullptr restores the QTimer-based scheduler.
  static void setInstance(Scheduler* scheduler);
};
