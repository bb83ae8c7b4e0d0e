#pragma once
// Releases for the updater's tests: an Ed25519 key made with openssl, archives made with tar,
// signatures, manifests, and a listing of a folder tree to tell that nothing changed on disk.
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

namespace UpdateTest {

inline QByteArray run(const QString& program, const QStringList& args, int* status = nullptr) {
  QProcess p;
  p.start(program, args);
  p.waitForFinished(60000);
  if (status) *status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  return p.readAllStandardOutput();
}

struct Key {
  QTemporaryDir dir;
  QString pem;
  QByteArray publicRaw;
  QByteArray publicBase64() const { return publicRaw.toBase64(); }
  Key() {
    pem = dir.filePath("key.pem");
    run("openssl", {"genpkey", "-algorithm", "ed25519", "-out", pem});
    QProcess p;
    p.start("openssl", {"pkey", "-in", pem, "-pubout", "-outform", "DER"});
    p.waitForFinished(30000);
    publicRaw = p.readAllStandardOutput().right(32);
  }
  // Base64 of the detached signature over the file.
  QByteArray sign(const QString& file) const {
    const QString out = dir.filePath("sig.bin");
    run("openssl", {"pkeyutl", "-sign", "-inkey", pem, "-rawin", "-in", file, "-out", out});
    QFile f(out);
    return f.open(QIODevice::ReadOnly) ? f.readAll().toBase64() : QByteArray();
  }
};

inline void writeFile(const QString& path, const QByteArray& bytes, bool executable = false) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  f.open(QIODevice::WriteOnly);
  f.write(bytes);
  f.close();
  if (executable) f.setPermissions(f.permissions() | QFileDevice::ExeOwner | QFileDevice::ReadOwner);
}

// A stand-in installation: `quillmaren --version` answers the build; started, it runs
// `quillmaren-app` (a copy of sleep, so that /proc/<pid>/exe names the folder) for a minute.
inline void fakeInstallation(const QString& folder, qint64 build, bool starts = true) {
  writeFile(folder + "/quillmaren",
            "#!/bin/sh\nif [ \"${1:-}\" = --version ]; then echo \"Quillmaren 2.0 (" +
                QByteArray::number(build) + ")\"; exit 0; fi\n" +
                (starts ? "exec \"${0%/*}/quillmaren-app\" 60\n" : "exit 1\n"),
            true);
  QFile::remove(folder + "/quillmaren-app");
  QFile::copy(QFileInfo("/bin/sleep").canonicalFilePath(), folder + "/quillmaren-app");
  QFile::remove(folder + "/quillmaren-hook");
  QFile::copy(QFileInfo("/bin/true").canonicalFilePath(), folder + "/quillmaren-hook");
  writeFile(folder + "/BUILD", QByteArray::number(build));
}

// A gzip tar of `root`'s entry `top`.
inline QByteArray archive(const QString& root, const QString& top) {
  const QString out = root + "/../" + QFileInfo(root).fileName() + ".tar.gz";
  run("tar", {"-C", root, "-czf", out, top});
  QFile f(out);
  f.open(QIODevice::ReadOnly);
  return f.readAll();
}

inline QString sha256(const QByteArray& bytes) {
  return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

inline QByteArray manifest(const QString& version, qint64 build, const QString& url, const QString& sha,
                           const QString& minOS = "1") {
  return QStringLiteral(
             R"({"version":"%1","build":%2,"url":"%3","sha256":"%4","minOS":"%5","notes":{"en":"Fixes"}})")
      .arg(version)
      .arg(build)
      .arg(url, sha, minOS)
      .toUtf8();
}

// Every entry below the folder with its size, in order: equal listings mean nothing changed.
inline QStringList tree(const QString& folder) {
  QStringList out;
  QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    it.next();
    out << it.filePath().mid(folder.size()) + " " + QString::number(it.fileInfo().size());
  }
  out.sort();
  return out;
}

// Processes whose executable is `exe` (by /proc/<pid>/exe).
inline QList<qint64> runningFrom(const QString& exe) {
  QList<qint64> out;
  for (const QString& pid : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    bool ok = false;
    const qint64 n = pid.toLongLong(&ok);
    if (ok && QFile::symLinkTarget("/proc/" + pid + "/exe") == exe) out << n;
  }
  return out;
}
}  // namespace UpdateTest
