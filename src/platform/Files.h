#pragma once
#include <QByteArray>
#include <QString>
#include <optional>

// Reads an outside file only when it is a regular file (links followed) of at most maxBytes;
// a device, a FIFO, a folder or a larger file gives nothing without blocking.
std::optional<QByteArray> readRegularFile(const QString& path, qint64 maxBytes);

// Writes through a temporary file in the same folder that then replaces the target.
bool writeFileAtomic(const QString& path, const QByteArray& bytes);

// For files in a private folder that another program must not redirect: reads only a regular file
// owned by this user, never through a link, of at most maxBytes.
std::optional<QByteArray> readOwnFile(const QString& path, qint64 maxBytes);
// Writes a new temporary file of this user's in the target's folder and renames it over the target:
// a link at the target is replaced, never followed. The file gets `mode` before it takes the target's
// name. On failure, `error` (when given) says why. `written` (when given) gets the new file's identity,
// so that a caller can tell later whether the file at the path is still the one it wrote.
struct FileIdentity {
  quint64 device = 0;
  quint64 inode = 0;
  bool operator==(const FileIdentity&) const = default;
};
std::optional<FileIdentity> fileIdentity(const QString& path);  // of the path itself, never a link's target
bool writeOwnFile(const QString& path, const QByteArray& bytes, QString* error = nullptr, int mode = 0600,
                  FileIdentity* written = nullptr);

// Appends in one write(2) on an O_APPEND descriptor, so lines from several threads never interleave.
bool appendToFile(const QString& path, const QByteArray& bytes);

// Moves an unreadable stored file aside (<path>.corrupt-<yyyyMMdd-HHmmss>) and returns the new path.
QString moveAside(const QString& path);

// A regular file opened without blocking (a FIFO or device is refused before any read can hang).
class RegularFile {
 public:
  explicit RegularFile(const QString& path);
  ~RegularFile();
  RegularFile(const RegularFile&) = delete;
  RegularFile& operator=(const RegularFile&) = delete;

  bool ok() const { return fd_ >= 0; }
  quint64 size() const { return size_; }
  // Up to `count` bytes from `from`; fewer when the file ends sooner or a read fails.
  QByteArray read(quint64 from, quint64 count) const;

 private:
  int fd_ = -1;
  quint64 size_ = 0;
};

// A kernel status file (such as /proc/stat) kept open and read again from its start each time, as
// top does: reopening it every second costs more than the read. A read shorter than asked ends the
// file (the kernel makes such a file whole for each read: one record, or a single value). Reopened
// after a failed read; a file that is not a regular one, or grows past maxBytes, gives nothing.
// One thread.
class KeptFile {
 public:
  KeptFile(QString path, qint64 maxBytes);
  ~KeptFile();
  KeptFile(const KeptFile&) = delete;
  KeptFile& operator=(const KeptFile&) = delete;

  // The whole file now (valid until the next read).
  std::optional<QByteArrayView> read();

 private:
  void close();

  QString path_;
  qint64 max_;
  int fd_ = -1;
  QByteArray buf_;
};

// The last `count` bytes of a regular file as UTF-8 (bad sequences replaced); empty when the file
// cannot be read. Anything but a regular file (a FIFO above all) gives empty without blocking.
QString readTail(const QString& path, quint64 count);
