#pragma once
#include "updater/UpdateManifest.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>
#include <variant>

// The installation is one folder named "quillmaren" (per user ~/.local/opt/quillmaren) holding
// `quillmaren` and `quillmaren-app`; an update is unpacked beside it as "quillmaren.new", and the
// swap moves the running one aside to "quillmaren.old". One lock file beside it covers a whole
// install, from the download until the swap has finished.
struct InstallPaths {
  QString folder;  // the installation
  static InstallPaths of(const QString& folder) { return {folder}; }
  // The folder of the running program.
  static InstallPaths running();
  QString parent() const;
  // Only a folder named "quillmaren" is an installation (not a build tree).
  bool isInstallation() const;
  QString staged() const { return parent() + QStringLiteral("/quillmaren.new"); }
  QString backup() const { return parent() + QStringLiteral("/quillmaren.old"); }
  QString lockFile() const { return parent() + QStringLiteral("/quillmaren.lock"); }
};

// Holds the install lock (flock, exclusive) while alive.
class InstallLock {
 public:
  enum class Outcome { taken, busy, unwritable };
  explicit InstallLock(const InstallPaths& paths);
  ~InstallLock();
  InstallLock(const InstallLock&) = delete;
  InstallLock& operator=(const InstallLock&) = delete;
  Outcome outcome() const { return outcome_; }
  // Lets go of this process's hold; a swap started with the lock keeps holding it.
  void release();
  int fd() const { return fd_; }

 private:
  int fd_ = -1;
  Outcome outcome_ = Outcome::unwritable;
};

namespace UpdateInstall {
using Report = std::function<void(const QString&)>;

// Lower-case hexadecimal SHA-256 of a file, read in 1 MiB chunks.
std::optional<QString> hash(const QString& path);
// A detached Ed25519 signature (base64 of 64 bytes) over the file, against a raw 32-byte key.
bool signatureMatches(const QString& path, const QByteArray& signatureText, const QByteArray& publicKey);
// "Quillmaren 1.2 (7)" -> 7.
std::optional<qint64> buildOf(const QString& versionLine);

// Checks the archive (digest, signature), unpacks it beside the installation and checks the
// unpacked program's build; returns the staged folder. Blocking: run off the main thread.
std::variant<QString, UpdateError> stage(const QString& archive, const QByteArray& signatureText,
                                         const UpdateManifest& manifest, qint64 runningBuild,
                                         const InstallPaths& paths, const QByteArray& publicKey,
                                         const Report& report);

// Writes the swap script to a fresh private folder and starts it detached, handing it the install
// lock; it waits for this process (pid and executable) and for every program running from the
// installation to end, swaps the folders, starts the new version and rolls back if it does not
// come up.
std::optional<UpdateError> launchSwap(const InstallPaths& paths, const InstallLock& lock);
// The script's text (tests run it directly).
QByteArray swapScript();

// Leftovers of an earlier update beside the installation, unless a swap is running.
void removeLeftovers(const InstallPaths& paths);
}  // namespace UpdateInstall
