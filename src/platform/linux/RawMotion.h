#pragma once
#include <QObject>
#include <QPoint>
#include <memory>
#include <optional>

class QSocketNotifier;

// The X server's raw pointer motion (XInput 2 on the root window, with the root's own motion for
// warps) on a connection of its own, so that the pointer can be followed without polling. moved()
// comes once per batch of events read.
class RawMotion : public QObject {
  Q_OBJECT
 public:
  // Nothing without an X display or without XInput 2.
  static std::unique_ptr<RawMotion> open(QObject* parent = nullptr);
  ~RawMotion() override;
  // Where the pointer is on the root window, asked on this connection: no other thread of the
  // application wakes for it. Nothing when the server did not answer.
  std::optional<QPoint> position();
  // The answer to the question the previous glance() asked, then the question asked again, on a
  // connection nothing else reads: never waits, and the answer coming in wakes nobody. Nothing
  // while no answer is in yet.
  std::optional<QPoint> glance();

 Q_SIGNALS:
  void moved();

 private:
  struct Conn;
  RawMotion(std::unique_ptr<Conn> conn, QObject* parent);
  void readEvents();

  std::unique_ptr<Conn> conn_;
  std::unique_ptr<Conn> glances_;  // opened with the first glance()
  unsigned int asked_ = 0;         // the question glance() sent on it; 0: none
  QSocketNotifier* notifier_ = nullptr;
};
