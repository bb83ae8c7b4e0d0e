// What the store keeps across launches: the watch list, dismissed events and the shelf, plus the
// one-time additions of installed presets.
#include "store/Model.h"

#include "l10n/L10n.h"
#include "model/Presets.h"
#include "platform/AppLog.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/Json.h"
#include "platform/Paths.h"
#include "platform/Prefs.h"

#include <QFileInfo>
#include <QJsonDocument>

namespace {
QString key(const char* k) {
  return QString::fromLatin1(k);
}

// An "items" value that cannot be read is kept beside the preferences before anything can replace
// it, so an unreadable list is never lost to the next save.
void keepAside(const QVariant& stored) {
  QByteArray bytes;
  // Raw bytes are kept exactly as stored. Any other type is wrapped in an object under "items",
  // since a JSON document needs an object or array at its top.
  if (stored.typeId() == QMetaType::QByteArray)
    bytes = stored.toByteArray();
  else
    bytes = QJsonDocument::fromVariant(QVariantMap{{QStringLiteral("items"), stored}}).toJson();
  const QString stamp = Clock::instance().now().toUTC().toString(QStringLiteral("yyyyMMdd-HHmmss"));
  Paths::ensureDir(Paths::prefsFolder());
  QString path =
      Paths::prefsFolder() + QStringLiteral("/items.unreadable-") + stamp + QStringLiteral(".json");
  // The stamp only resolves seconds, so a second copy within the same second gets "-2", the next
  // "-3", and no earlier copy is overwritten.
  for (int n = 2; QFileInfo::exists(path); ++n)
    path = Paths::prefsFolder() + QStringLiteral("/items.unreadable-") + stamp + QLatin1Char('-') +
           QString::number(n) + QStringLiteral(".json");
  const bool ok = writeFileAtomic(path, bytes);
  if (!ok) {
    // No file: keep it in the domain under a side key instead.
    Prefs::standard().set(QStringLiteral("items.unreadable"), stored);
  }
  appLog(QStringLiteral("store"), ok ? QStringLiteral("unreadable watch list kept at ") + path
                                     : QStringLiteral("unreadable watch list kept under items.unreadable"));
}
}  // namespace

void Model::loadStored() {
  Prefs& prefs = Prefs::standard();
  dismissedEvents_.clear();
  if (auto ids = prefs.stringArray(key(kDismissedEvents)))
    dismissedEvents_ = QSet<QString>(ids->begin(), ids->end());

  // Paths whose file no longer exists are left off the shelf; the stored list itself is not
  // rewritten here.
  shelf_.clear();
  for (const QString& path : prefs.stringArray(key(kShelf)).value_or(QStringList()))
    if (QFileInfo::exists(path)) shelf_ << QUrl::fromLocalFile(path);

  // Stays without a value both when nothing is stored and when the stored value can't be read;
  // only the second case is kept aside.
  std::optional<QList<WatchItem>> loaded;
  const QVariant stored = prefs.object(key(kItems));
  if (stored.isValid()) {
    if (auto data = prefs.data(key(kItems)))
      if (auto array = parseJsonArray(*data)) loaded = WatchItem::fromJsonArray(*array);
    if (!loaded) keepAside(stored);
  }
  // The test is whether a list was loaded, not whether it has items, so the first two presets
  // stand in only when there is no readable list.
  QList<WatchItem> list = loaded ? *loaded : presets().mid(0, 2);
  // A plain process item for claude becomes the Claude kind, so its rows come from the sessions.
  // This changes the list in memory; the preferences follow at the next save.
  for (WatchItem& item : list)
    if (item.kind == WatchItem::Kind::process && item.process == QStringLiteral("claude"))
      item.kind = WatchItem::Kind::claude;
  items_ = list;
}

QByteArray Model::encodeItems(const QList<WatchItem>& items) {
  return QJsonDocument(WatchItem::toJsonArray(items)).toJson(QJsonDocument::Compact);
}

// Stored as bytes, the form loadStored() reads back through data().
void Model::saveItems() {
  Prefs::standard().set(key(kItems), encodeItems(items_));
}

namespace {
// Absent arguments and an empty string count as different.
bool sameArgs(const std::optional<QString>& a, const std::optional<QString>& b) {
  return a == b;
}
}  // namespace

// Runs its additions once. The flag is set even when nothing was installed, so a preset the user
// later removes does not come back, and an agent installed later is not added here.
void Model::addInstalledAgents() {
  Prefs& prefs = Prefs::standard();
  if (prefs.boolean(key(kAddedAgents)).value_or(false)) return;
  const QList<PresetGroup> groups = presetGroups();
  if (!groups.isEmpty()) {
    for (const WatchItem& preset : groups.first().items) {
      if (!preset.isInstalled()) continue;
      // Name and enabled state are not compared, so an item the user renamed or switched off still
      // counts as present.
      const bool present = std::any_of(items_.begin(), items_.end(), [&](const WatchItem& i) {
        return i.kind == preset.kind && i.process == preset.process && sameArgs(i.args, preset.args);
      });
      if (!present) setItems(items_ + QList<WatchItem>{preset});
    }
  }
  // Saved before the flag is set: if the program stops in between, the next launch repeats the
  // pass and the presence check keeps duplicates out.
  saveItems();
  prefs.set(key(kAddedAgents), true);
}

void Model::addInstalledLocalModels() {
  Prefs& prefs = Prefs::standard();
  if (prefs.boolean(key(kAddedLocalModels)).value_or(false)) return;
  // The group is found by its translated title, so this text must match the one presetGroups()
  // uses in the current language.
  const QString title = L10n::text(QStringLiteral("Model chạy trên máy"), L10n::current());
  for (const PresetGroup& group : presetGroups()) {
    if (group.title != title) continue;
    for (const WatchItem& preset : group.items) {
      if (!preset.isInstalled()) continue;
      // Unlike for agents, the bundle id and process decide here; kind and arguments are ignored.
      const bool present = std::any_of(items_.begin(), items_.end(), [&](const WatchItem& i) {
        return i.bundleID == preset.bundleID && i.process == preset.process;
      });
      if (!present) setItems(items_ + QList<WatchItem>{preset});
    }
    break;
  }
  saveItems();
  prefs.set(key(kAddedLocalModels), true);
}
