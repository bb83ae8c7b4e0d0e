/*
 * Reads, writes and renames files through POSIX descriptors and Qt, checking the opened descriptor
 * instead of the path wherever content is read. Content comes as a whole bounded file, as a range
 * at an offset, or through a kept descriptor that is read again from its start. Replacements are
 * built beside the target and renamed over it, so a reader meets the old content or the new, not a
 * mixture. Failures come back as an empty optional, false or an empty result.
 */
#include "platform/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <cstring>

namespace {
std::optional<QByteArray> readRegular(const QString& path, qint64 maxBytes, bool ownOnly) {
  QByteArray p = QFile::encodeName(path);
  // O_NONBLOCK so a FIFO cannot block the open; the fstat check below rejects it anyway.
  int fd = ::open(p.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | (ownOnly ? O_NOFOLLOW : 0));
  if (fd < 0) return std::nullopt;
  struct stat st {};
  // The checks look at the open descriptor, so a file put at the path afterwards cannot change
  // what was checked. A size equal to maxBytes still passes.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > maxBytes ||
      (ownOnly && st.st_uid != ::geteuid())) {
    ::close(fd);
    return std::nullopt;
  }
  QByteArray out;
  // The size only guides the reservation; the loop reads to the real end, since a file may grow or
  // report 0.
  out.reserve(qsizetype(st.st_size));
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    out.append(buf, qsizetype(n));
    // Checked after each chunk, so at most one buffer of 65536 bytes is held beyond the limit.
    if (out.size() > maxBytes) {  // grew while we read
      ::close(fd);
      return std::nullopt;
    }
  }
  ::close(fd);
  return out;
}

// write may take only part of the bytes, so the loop advances by what was taken. Empty input
// succeeds without a write.
bool writeAll(int fd, const QByteArray& bytes) {
  const char* data = bytes.constData();
  qsizetype left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, data, size_t(left));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    left -= n;
  }
  return true;
}
}  // namespace

std::optional<QByteArray> readRegularFile(const QString& path, qint64 maxBytes) {
  return readRegular(path, maxBytes, false);
}

std::optional<QByteArray> readOwnFile(const QString& path, qint64 maxBytes) {
  return readRegular(path, maxBytes, true);
}

std::optional<FileIdentity> fileIdentity(const QString& path) {
  struct stat st {};
  if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return std::nullopt;
  return FileIdentity{quint64(st.st_dev), quint64(st.st_ino)};
}

// The order matters: content, mode, identity, fsync and close all come before the rename, so the
// target's name is given only to a finished file. Any failed step skips the rename and leaves the
// old target as it was.
bool writeOwnFile(const QString& path, const QByteArray& bytes, QString* error, int mode,
                  FileIdentity* written) {
  const QFileInfo target(path);
  // Same folder, because rename cannot cross file systems. For /a/b.json the template is
  // /a/.b.json.XXXXXX, whose X's mkostemp fills in.
  QByteArray temp = QFile::encodeName(target.absolutePath() + QStringLiteral("/.") + target.fileName() +
                                      QStringLiteral(".XXXXXX"));
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);  // O_EXCL, mode 0600: never an existing file
  auto fail = [&](int code) {
    if (error) *error = QString::fromLocal8Bit(::strerror(code));
    return false;
  };
  if (fd < 0) return fail(errno);
  bool ok = writeAll(fd, bytes);
  // Kept at once, because the later close and unlink may overwrite errno.
  int code = errno;
  // fchmod is not subject to the umask, unlike a mode given at creation.
  if (ok && mode != 0600 && ::fchmod(fd, mode_t(mode)) != 0) {
    ok = false;
    code = errno;
  }
  struct stat st {};
  // A rename keeps the inode, so the identity taken here is also the one found at the target
  // later.
  if (ok && written && ::fstat(fd, &st) == 0) *written = FileIdentity{quint64(st.st_dev), quint64(st.st_ino)};
  if (ok && ::fsync(fd) != 0) {  // a full disk may refuse only here
    ok = false;
    code = errno;
  }
  // The descriptor is closed in every case, but its error counts only when no earlier step failed,
  // so the first cause is the one reported.
  if (::close(fd) != 0 && ok) {
    ok = false;
    code = errno;
  }
  if (ok && ::rename(temp.constData(), QFile::encodeName(path).constData()) != 0) {
    ok = false;
    code = errno;
  }
  if (!ok) {
    ::unlink(temp.constData());
    return fail(code == 0 ? EIO : code);
  }
  return true;
}

KeptFile::KeptFile(QString path, qint64 maxBytes) : path_(std::move(path)), max_(maxBytes) {}

KeptFile::~KeptFile() {
  close();
}

// Resetting fd_ makes a second call harmless and tells read to open the path again.
void KeptFile::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

// The descriptor stays open between calls, and a failure closes it so that the next call starts
// afresh. The returned view points into buf_, which the next call overwrites.
std::optional<QByteArrayView> KeptFile::read() {
  if (fd_ < 0) {
    fd_ = ::open(QFile::encodeName(path_).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd_ < 0) return std::nullopt;
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
      close();
      return std::nullopt;
    }
  }
  if (buf_.isEmpty()) buf_.resize(4096);
  qsizetype got = 0;
  for (;;) {
    if (got == buf_.size()) {
      // The buffer doubles until it is larger than max_. With max_ 10000 it grows 4096, 8192,
      // 16384, and a file that fills even that is given up.
      if (buf_.size() > max_) {
        close();
        return std::nullopt;
      }
      buf_.resize(buf_.size() * 2);
    }
    const size_t want = size_t(buf_.size() - got);
    // pread takes its own offset, so each call begins at 0 without seeking.
    const ssize_t n = ::pread(fd_, buf_.data() + got, want, off_t(got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      close();
      return std::nullopt;
    }
    got += n;
    // Less than asked is the end: these files are made whole for each read, so the usual second
    // call that meets the end is spared.
    if (size_t(n) < want) break;
  }
  // Catches content that ends inside the last buffer but over the limit, such as 12000 bytes in
  // 16384 with max_ 10000.
  if (got > max_) {
    close();
    return std::nullopt;
  }
  return QByteArrayView(buf_.constData(), got);
}

bool writeFileAtomic(const QString& path, const QByteArray& bytes) {
  QSaveFile f(path);
  if (!f.open(QIODevice::WriteOnly)) return false;
  // A short write can sit in the device's buffer and fail only when flushed (a full disk); commit
  // would then put an empty file in place of the old one.
  if (f.write(bytes) != bytes.size() || !f.flush()) {
    f.cancelWriting();
    return false;
  }
  return f.commit();
}

bool appendToFile(const QString& path, const QByteArray& bytes) {
  QByteArray p = QFile::encodeName(path);
  // The mode 0600 counts only when the file is created. O_NONBLOCK makes opening a FIFO without a
  // reader fail at once instead of waiting.
  int fd = ::open(p.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0600);
  if (fd < 0) return false;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return false;
  }
  const char* data = bytes.constData();
  qsizetype left = bytes.size();
  bool ok = true;
  while (left > 0) {
    ssize_t n = ::write(fd, data, size_t(left));
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    data += n;
    left -= n;
  }
  ::close(fd);
  return ok;
}

QString moveAside(const QString& path) {
  QString target = path + ".corrupt-" + QDateTime::currentDateTime().toString("yyyyMMdd-HHmmss");
  QString candidate = target;
  // A name already taken, as by a second move within the same second, gets -1, then -2 and so on.
  for (int i = 1; QFileInfo::exists(candidate); ++i) candidate = target + "-" + QString::number(i);
  if (QFile::rename(path, candidate)) return candidate;
  return QString();
}

RegularFile::RegularFile(const QString& path) {
  fd_ = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd_ < 0) return;
  struct stat st {};
  if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd_);
    fd_ = -1;
    return;
  }
  // Taken once at opening; later growth does not change size().
  size_ = quint64(st.st_size);
}

RegularFile::~RegularFile() {
  if (fd_ >= 0) ::close(fd_);
}

// The result is allocated for the full count first, then cut to the bytes that came. Explicit
// offsets leave no file position to keep, which is why this can be const.
QByteArray RegularFile::read(quint64 from, quint64 count) const {
  QByteArray out;
  out.resize(qsizetype(count));
  quint64 got = 0;
  while (got < count) {
    const ssize_t n = ::pread(fd_, out.data() + got, size_t(count - got), off_t(from + got));
    if (n <= 0) break;
    got += quint64(n);
  }
  out.truncate(qsizetype(got));
  return out;
}

QString readTail(const QString& path, quint64 count) {
  const RegularFile file(path);
  if (!file.ok()) return QString();
  // With size 1000 and count 300 reading starts at 700; with size 200 it starts at 0 and takes
  // everything. The cut may fall inside a multi-byte character, whose remaining bytes decode to
  // replacement characters.
  const quint64 from = file.size() > count ? file.size() - count : 0;
  return QString::fromUtf8(file.read(from, file.size() - from));
}
