#pragma once
#include "model/AgentAsk.h"
#include "platform/FolderChanges.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>

// The ask store: a folder through which hook processes and the running application exchange
// prompts (<id>.json) and answers (<id>.reply). Only upper-case UUID ids are ever joined into a path.
namespace AgentAsks {
QString dir();  // Paths::appSupport("Asks")
// Creates it (mode 0700) with its parents, and tightens a folder of the user's that others could
// reach. False, and logged, when it is a link, not a folder or another user's: asks then go nowhere.
bool ensureDir();
// The application reads no ask file larger than this.
inline constexpr qint64 kAskFileLimit = 1 << 20;
// The ask as the hook stores it: under the read limit. Long session and tool names are cut, and
// questions too long to keep leave a plain prompt with the (already cut) summary.
AgentAsk fitted(AgentAsk ask);
inline constexpr const char* kNotice = "local.quillmaren.ask";
QString askFile(const QString& id);    // empty for an id that is not an upper-case UUID
QString replyFile(const QString& id);  // likewise

// The asks that wait, oldest first. Files of asks whose hook process is gone (or whose pid now
// belongs to another process) are removed on the way; unreadable files stay and are skipped.
QList<AgentAsk> pending();

struct AskFileCache;

// pending() for a caller that asks every second: while the folder holds no ask file it is not
// listed again until a name comes into it (or it is replaced, or cannot be watched). An ask file
// that is still the same file (same inode, size and change time) is not read and decoded again;
// whether its hook still waits is looked at each time.
class PendingAsks {
 public:
  PendingAsks();
  ~PendingAsks();
  PendingAsks(const PendingAsks&) = delete;
  PendingAsks& operator=(const PendingAsks&) = delete;
  QList<AgentAsk> read();
  // How often the folder was listed.
  int listings() const { return listings_; }

 private:
  std::unique_ptr<FolderChanges> changes_;
  std::unique_ptr<AskFileCache> cache_;
  bool empty_ = false;
  int listings_ = 0;
};

// Writes the reply file of the ask atomically, never through a link; the folder is not created.
// False, with the reason in `error` when given, when it could not be written.
bool send(const AskReply& reply, const AgentAsk& ask, QString* error = nullptr);

// Whether the hook process that wrote an ask made at `askTime` is still there: the pid exists, it is
// still a "--hook" process, and it started no later than the ask. Not being able to look counts as
// alive (another user's process).
bool hookAlive(qint32 pid, const QDateTime& askTime, const QString& procRoot = QStringLiteral("/proc"),
               std::optional<qint64> pidStart = std::nullopt);
// A process's start in clock ticks after boot (field 22 of its stat); nothing when unreadable.
std::optional<qint64> processStart(qint32 pid, const QString& procRoot = QStringLiteral("/proc"));

// Brings the application that hosts the process (walking up at most 40 parents) to the front.
// `activate` looks at one pid: nothing when no regular application runs under it, else whether
// activating it worked. `parentOf` gives a pid's parent (0 when unknown). The default parent lookup
// reads /proc; without an activation this is false (the desktop's is given by the store).
using Activator = std::function<std::optional<bool>(qint32 pid)>;
using ParentLookup = std::function<qint32(qint32 pid)>;
bool focusHost(qint32 pid, const Activator& activate = {}, const ParentLookup& parentOf = {});
qint32 parentPid(qint32 pid, const QString& procRoot = QStringLiteral("/proc"));
// The process that holds a file open whose path contains `needle` (a Codex thread id in its
// session log's name); 0 when none can be seen. The lowest such pid wins.
qint32 processHolding(const QString& needle, const QString& procRoot = QStringLiteral("/proc"));
}  // namespace AgentAsks
