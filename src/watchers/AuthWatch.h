#pragma once
#include <sys/types.h>
#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class ChildStream;

// The result of one unlock attempt seen while the screen is locked.
struct AuthEvent {
  enum class Kind { Failed, Success };
  Kind kind = Kind::Failed;
  bool touchID = false;  // the failed attempt used a fingerprint (or another biometric method)

  static AuthEvent failed(bool touchID) { return {Kind::Failed, touchID}; }
  static AuthEvent success() { return {Kind::Success, false}; }
  bool operator==(const AuthEvent&) const = default;
};

// Follows the system journal while the screen is locked and turns the screen locker's PAM messages
// into unlock attempts. Runs one child (journalctl) between start() and stop(); its output is read
// off the main thread and classified here, on the main thread, line by line.
class AuthWatch : public QObject {
  Q_OBJECT
 public:
  using StreamFactory = std::function<std::unique_ptr<ChildStream>()>;

  // Without a factory the watch follows the journal with journalctl.
  explicit AuthWatch(StreamFactory factory = {}, QObject* parent = nullptr);
  ~AuthWatch() override;

  void start();
  void stop();
  bool running() const { return stream_ != nullptr; }
  int failedCount() const { return failedCount_; }

  std::function<void(const AuthEvent&)> onEvent;

  // Consumes a piece of the child's output; complete lines are classified.
  void feed(const QByteArray& bytes);

  // The message of a journal entry (one JSON line) written by a screen locker's authentication;
  // nothing for any other entry or a line that is not a journal entry.
  static std::optional<QString> lockerMessage(const QByteArray& line);
  // Classifies one journal line, counting failures in failedSoFar.
  static std::optional<AuthEvent> classify(const QByteArray& line, int& failedSoFar);
  // Whether a user with these groups may read the whole system journal.
  static bool journalReadable(uid_t uid, const QList<gid_t>& groups);

 private:
  StreamFactory factory_;
  std::unique_ptr<ChildStream> stream_;
  QByteArray buffer_;
  int failedCount_ = 0;
};
