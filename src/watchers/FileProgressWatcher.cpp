/*
 * Keeps a table of file transfers fed by a subscription per folder, and turns it into jobs on
 * request. The source's callbacks never touch the table themselves: they post to the main thread,
 * where a generation number decides whether the update still counts. Starting and stopping both
 * move that number on, so an update queued before a stop cannot reappear after it. The built-in
 * source accepts no subscription, so with it the table stays empty and no jobs result.
 */
#include "watchers/FileProgressWatcher.h"

#include "l10n/L10n.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QPointer>

namespace {
class UnavailableSource final : public FileProgressSource {
 public:
  std::optional<quint64> subscribe(const QString&, Published, Withdrawn) override { return std::nullopt; }
  void unsubscribe(quint64) override {}
};

QString verbOf(FileTransfer::Kind kind) {
  switch (kind) {
    case FileTransfer::Kind::downloading:
      return L(QStringLiteral("Tải xuống"));
    case FileTransfer::Kind::copying:
      return L(QStringLiteral("Sao chép"));
    case FileTransfer::Kind::receiving:
      return L(QStringLiteral("Nhận"));
    case FileTransfer::Kind::decompressing:
      return L(QStringLiteral("Giải nén"));
    case FileTransfer::Kind::other:
      break;
  }
  return L(QStringLiteral("Truyền file"));
}
}  // namespace

std::unique_ptr<FileProgressSource> FileProgressSource::platform() {
  return std::make_unique<UnavailableSource>();
}

// A null source is replaced by the platform's, so source_ can be used without a check.
FileProgressWatcher::FileProgressWatcher(std::unique_ptr<FileProgressSource> source, QObject* parent)
    : QObject(parent), source_(source ? std::move(source) : FileProgressSource::platform()) {}

FileProgressWatcher::~FileProgressWatcher() {
  stop();
}

QStringList FileProgressWatcher::folders() {
  const QString home = QDir::homePath();
  QStringList out;
  for (const char* f : {"Downloads", "Desktop", "Documents", "Movies", "Pictures", "Music"})
    out << home + u'/' + QLatin1String(f);
  return out;
}

// started_ is set even if every folder is refused, so another attempt needs stop() first.
void FileProgressWatcher::start() {
  if (started_) return;
  started_ = true;
  const quint64 generation = ++generation_;
  QPointer<FileProgressWatcher> self(this);
  // The service calls back on its own threads; the map is touched on the main thread only.
  auto published = [self, generation](quint64 id, std::shared_ptr<const FileTransfer> t) {
    // Posted to the application object, not the watcher, which may be gone by then; self is tested
    // only once the call runs on the main thread.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self, generation, id, t = std::move(t)]() mutable {
          if (self && self->started_ && self->generation_ == generation)
            self->active_.insert(id, std::move(t));
        },
        Qt::QueuedConnection);
  };
  auto withdrawn = [self, generation](quint64 id) {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self, generation, id] {
          if (self && self->generation_ == generation) self->active_.remove(id);
        },
        Qt::QueuedConnection);
  };
  for (const QString& folder : folders())
    if (auto token = source_->subscribe(folder, published, withdrawn)) tokens_ << *token;
}

void FileProgressWatcher::stop() {
  for (quint64 token : std::as_const(tokens_)) source_->unsubscribe(token);
  tokens_.clear();
  active_.clear();
  started_ = false;
  ++generation_;
}

// Jobs come in the hash's order, which is unspecified. A transfer whose total is still 0 is left
// out by the size limit.
QList<Job> FileProgressWatcher::jobs() const {
  QList<Job> out;
  for (auto it = active_.cbegin(); it != active_.cend(); ++it) {
    const FileTransfer& t = **it;
    if (t.finished || t.cancelled || t.total < kMinBytes) continue;
    const QString name = t.file ? QFileInfo(*t.file).fileName() : QStringLiteral("file");
    const QString size = L10n::locale().formattedDataSize(t.total, 1, QLocale::DataSizeSIFormat);
    QString remaining;
    if (t.remaining) {
      const double s = *t.remaining;
      // Below a minute the seconds are cut to a whole number; from there whole minutes plus one
      // are shown, so 59.9 gives "59s" and 150 gives 3 minutes.
      remaining = L(QStringLiteral(" · còn ")) + (s < 60 ? QString::number(qint64(s)) + QStringLiteral("s")
                                                         : L(QStringLiteral("{0} phút"), qint64(s / 60) + 1));
    }
    Job j;
    j.id = QStringLiteral("file:") + QString::number(it.key());
    j.title = verbOf(t.kind) + QStringLiteral(" · ") + name;
    // The percentage is truncated: 0.375 shows as 37%, and 100% appears only once the fraction
    // reaches 1.
    j.detail = QString::number(qint64(t.fraction * 100)) + QStringLiteral("% · ") + size + remaining;
    j.working = true;
    j.progress = t.fraction;
    j.estimated = false;
    j.symbol = t.kind == FileTransfer::Kind::downloading ? QStringLiteral("arrow.down.circle.fill")
                                                         : QStringLiteral("doc.on.doc.fill");
    j.tool = QStringLiteral("Tải file");
    out << j;
  }
  return out;
}
