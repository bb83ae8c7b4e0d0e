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
QString dir();     // Paths::appSupport("Asks")
bool ensureDir();  // creates it (mode 0700) with its parents
inline constexpr const char* kNotice = "local.quillmaren.ask";
QString askFile(const QString& id);    // empty for an id that is not an upper-case UUID
QString replyFile(const QString& id);  // likewise

// The asks that wait, oldest first. Files of asks whose hook process is gone (or whose pid now
// belongs to another process) are removed on the way; unreadable files stay and are skipped.
QList<AgentAsk> pending();

// pending() for a caller that asks every second: while the folder holds no ask file it is not
// listed again until a name comes into it (or it is replaced, or cannot be watched).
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
  bool empty_ = false;
  int listings_ = 0;
};

// Writes the reply file of the ask atomically; errors are ignored, the folder is not created.
void send(const AskReply& reply, const AgentAsk& ask);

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
