#pragma once
#include "model/Job.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

// One file transfer as a progress service publishes it. The publisher may update it in place on
// the main thread; the watcher reads it whenever jobs are asked for.
struct FileTransfer {
  enum class Kind { other, downloading, copying, receiving, decompressing };
  Kind kind = Kind::other;
  std::optional<QString> file;      // path of the file being written
  qint64 total = 0;                 // bytes
  double fraction = 0;              // completed, 0 to 1
  std::optional<double> remaining;  // estimated seconds left
  bool finished = false;
  bool cancelled = false;
};

// Where transfers come from: a subscription per folder. Callbacks may come on any thread. A
// source without a service behind it subscribes nothing and never calls back.
class FileProgressSource {
 public:
  using Published = std::function<void(quint64 id, std::shared_ptr<const FileTransfer>)>;
  using Withdrawn = std::function<void(quint64 id)>;
  virtual ~FileProgressSource() = default;
  // A token for the subscription, or nothing when the service is not available.
  virtual std::optional<quint64> subscribe(const QString& folder, Published published,
                                           Withdrawn withdrawn) = 0;
  virtual void unsubscribe(quint64 token) = 0;

  // The platform's source. Linux has no system-wide file-progress service: it reports nothing.
  static std::unique_ptr<FileProgressSource> platform();
};

// Large transfers into the user's usual folders, as notch jobs. Main thread only.
class FileProgressWatcher : public QObject {
  Q_OBJECT
 public:
  static constexpr qint64 kMinBytes = 5'000'000;

  explicit FileProgressWatcher(std::unique_ptr<FileProgressSource> source, QObject* parent = nullptr);
  ~FileProgressWatcher() override;

  // Subscribes once; later calls while subscribed do nothing.
  void start();
  // Ends every subscription and forgets every transfer.
  void stop();
  bool started() const { return started_; }
  // One job per unfinished transfer of at least 5,000,000 bytes.
  QList<Job> jobs() const;

  // "Downloads", "Desktop", … under the home folder, in subscription order.
  static QStringList folders();

 private:
  std::unique_ptr<FileProgressSource> source_;
  bool started_ = false;
  QList<quint64> tokens_;
  QHash<quint64, std::shared_ptr<const FileTransfer>> active_;
  quint64 generation_ = 0;  // callbacks of an earlier subscription are dropped
};
