#pragma once
#include <sys/types.h>
#include <QString>
#include <QStringList>
#include <optional>

// Who may talk to the helper: root or a member of the socket's group, running the installed
// application. The peer is taken from the kernel (SO_PEERCRED) and its process is pinned by an open
// /proc folder, so a pid reused after the connection cannot pass as the application.
struct ClientPolicy {
  QStringList allowedExes;  // canonical paths of the installed application
  gid_t group = 0;          // the socket's group
  QString procRoot = QStringLiteral("/proc");
};

struct ClientCheck {
  // Why the peer on `fd` is refused, or nothing when it is admitted. `acceptTicks` is the boot
  // time of the accept in clock ticks; a process that started later is not the one that connected.
  static std::optional<QString> refusal(int fd, const ClientPolicy& policy, unsigned long long acceptTicks);
  // The same checks for a known peer (tests drive them with a fixture /proc).
  static std::optional<QString> refusal(pid_t pid, uid_t uid, gid_t gid, const ClientPolicy& policy,
                                        unsigned long long acceptTicks);
  static bool uidInGroup(uid_t uid, gid_t primary, gid_t group);
  // Start time (field 22 of stat) from a stat line; nothing when malformed.
  static std::optional<unsigned long long> startTime(const QByteArray& statLine);
  static unsigned long long bootTicksNow();
  // The group owning the socket file `fd` is bound to; nothing for an unnamed socket.
  static std::optional<gid_t> socketGroup(int fd);
};
