/*
 * Keeps one snapshot of the agents' tools, hooks and setup steps, and builds the rows of both
 * lists from it. File changes start a background read whose result is applied on the application's
 * thread, while a switch edits the hook at once and patches the snapshot for that agent alone. A
 * flip counter keeps a slow read from overwriting a newer switch.
 */
#include "ui/onboarding/AgentHooks.h"

#include "agents/AgentTools.h"
#include "agents/HookInstaller.h"
#include "l10n/L10n.h"
#include "platform/Background.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>

AgentScan AgentScan::read() {
  AgentScan s;
  for (AgentKind k : AgentKinds::all()) {
    if (k == AgentKind::claude || AgentAsks::cli(AgentKinds::command(k))) s.found << k;
    if (AgentAsks::installed(k)) s.installed << k;
    if (const auto step = AgentAsks::setupStep(k)) s.missingStep.insert(k, step->missing);
  }
  return s;
}

AgentHooks::AgentHooks(QObject* parent) : QObject(parent) {
  // Blocks until the first snapshot is there, so rows are filled before any view asks.
  rescanNow();
  // The agents' own folders: an edit made elsewhere shows without a redraw having to look.
  auto* watcher = new QFileSystemWatcher(this);
  for (AgentKind k : AgentKinds::all()) {
    const QFileInfo file(AgentAsks::settingsFile(k));
    if (file.exists()) watcher->addPath(file.absoluteFilePath());
    // The folder is watched too because a file watch ends when the file is removed or replaced,
    // and a file that does not exist yet cannot be watched.
    if (file.dir().exists()) watcher->addPath(file.absolutePath());
  }
  connect(watcher, &QFileSystemWatcher::fileChanged, this, &AgentHooks::rescan);
  connect(watcher, &QFileSystemWatcher::directoryChanged, this, &AgentHooks::rescan);
}

QString AgentHooks::note(AgentKind kind) {
  switch (kind) {
    case AgentKind::codex:
      return L(QStringLiteral("Duyệt lệnh, sửa file"));
    case AgentKind::cursor:
      return L(QStringLiteral("Từ chối lệnh. Cho phép chỉ khi Cursor đang tự chạy lệnh"));
    case AgentKind::opencode:
      return L(QStringLiteral("Duyệt lệnh, sửa file, truy cập web"));
    default:
      return L(QStringLiteral("Duyệt lệnh, sửa file, trả lời câu hỏi"));
  }
}

AgentRow AgentHooks::row(AgentKind kind) const {
  AgentRow r;
  r.kind = AgentKinds::raw(kind);
  r.name = AgentKinds::displayName(kind);
  r.note = note(kind);
  r.on = on(kind);
  // Gemini shows its missing step even while its hook is off; the other agents show theirs only
  // once the hook is on.
  const bool stepShown = scan_.missingStep.contains(kind) && (kind == AgentKind::gemini || r.on);
  if (stepShown) {
    r.missing = scan_.missingStep.value(kind);
    if (const auto step = AgentAsks::setupStep(kind)) r.stepButton = step->button;
  }
  r.ready = !stepShown && r.on;
  return r;
}

QVariantList AgentHooks::rows() const {
  QVariantList out;
  for (AgentKind k : AgentKinds::all())
    if (scan_.found.contains(k) || on(k)) out << QVariant::fromValue(row(k));
  return out;
}

QVariantList AgentHooks::wizardRows() const {
  QVariantList out;
  for (AgentKind k : scan_.found) out << QVariant::fromValue(row(k));
  return out;
}

void AgentHooks::apply(AgentScan scan) {
  // An unchanged snapshot emits nothing, so repeated file events do not refresh the views.
  if (scan == scan_) return;
  scan_ = std::move(scan);
  Q_EMIT changed();
}

void AgentHooks::rescanNow() {
  apply(AgentScan::read());
}

void AgentHooks::rescan() {
  if (*busy_) return;
  *busy_ = true;
  // The worker shares ownership of the flag, so clearing it stays valid after this object is
  // destroyed.
  auto busy = busy_;
  QPointer<AgentHooks> self(this);
  const quint64 flips = flips_;
  (void)QtConcurrent::run([busy, self, flips] {
    AgentScan s = AgentScan::read();
    // Posted to the application object because this one may be gone by then. The flag is cleared
    // first, otherwise the repeated rescan below would return at its busy check.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [busy, self, flips, s = std::move(s)]() mutable {
          *busy = false;
          if (!self) return;
          // Read before a switch was flipped: it may show the old state, so read once more.
          if (flips != self->flips_) return self->rescan();
          self->apply(std::move(s));
        },
        Qt::QueuedConnection);
  });
}

void AgentHooks::setOn(const QString& kindText, bool wanted) {
  const auto kind = AgentKinds::fromRaw(kindText);
  if (!kind) return;
  // A failed edit does not return early: the message is kept and the real hook state is still read
  // back below.
  const AgentAsks::HookEdit edit = AgentAsks::setInstalled(wanted, *kind);
  error_ = edit.ok ? QString()
                   : L(QStringLiteral("Không sửa được cấu hình {0}: {1}"), AgentKinds::displayName(*kind),
                       edit.error);
  ++flips_;
  AgentScan s = scan_;
  if (AgentAsks::installed(*kind))
    s.installed.insert(*kind);
  else
    s.installed.remove(*kind);
  // Codex's step depends on the hook just written: it is looked up afresh.
  if (const auto step = AgentAsks::setupStep(*kind))
    s.missingStep.insert(*kind, step->missing);
  else
    s.missingStep.remove(*kind);
  // Set directly, not through apply, since an error or hint can change while the snapshot stays
  // equal; the signal at the end covers them all.
  scan_ = std::move(s);
  terminalHint_.clear();
  // Runs only if the read-back shows the hook on, and after the hint is cleared, so a hint set by
  // runStep survives.
  if (wanted && on(*kind) && scan_.missingStep.contains(*kind)) runStep(kindText);
  Q_EMIT changed();
}

void AgentHooks::runStep(const QString& kindText) {
  const auto kind = AgentKinds::fromRaw(kindText);
  if (!kind) return;
  const auto step = AgentAsks::setupStep(*kind);
  if (!step) return;
  // No terminal could be started: say where the script is so it can be run by hand.
  if (const auto script = AgentAsks::openInTerminal(step->command))
    terminalHint_ = L(QStringLiteral("Mở Terminal và chạy: {0}"), *script);
  else
    terminalHint_.clear();
  Q_EMIT changed();
}
