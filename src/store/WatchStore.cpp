#include "store/WatchStore.h"

#include "analytics/Track.h"
#include "settings/AppSettings.h"
#include "store/Sources.h"
#include "store/ToastStore.h"

#include "l10n/L10n.h"
#include "model/Presets.h"
#include "platform/AppLog.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/Json.h"
#include "platform/Paths.h"
#include "platform/Prefs.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>

namespace {
QString key(const char* k) {
  return QString::fromLatin1(k);
}

// A copy of these bytes already kept beside the preferences, by an earlier start that found the
// same unreadable value.
bool keptBefore(const QByteArray& bytes) {
  const QDir folder(Paths::prefsFolder());
  for (const QFileInfo& file :
       folder.entryInfoList({QStringLiteral("items.unreadable-*.json")}, QDir::Files)) {
    if (file.size() != bytes.size()) continue;
    if (readRegularFile(file.filePath(), bytes.size()) == bytes) return true;
  }
  return false;
}

// Stored data or text past kReadLaterBytes, or a wrongly typed array or dictionary of many entries.
bool large(const QVariant& stored) {
  switch (stored.typeId()) {
    case QMetaType::QByteArray:
      return stored.toByteArray().size() > WatchStore::kReadLaterBytes;
    case QMetaType::QString:
      return stored.toString().size() > WatchStore::kReadLaterBytes / 2;
    case QMetaType::QVariantList:
      return stored.toList().size() > 256;
    case QMetaType::QVariantMap:
      return stored.toMap().size() > 256;
    default:
      return false;
  }
}

// An "items" value that cannot be read is kept beside the preferences before anything can replace
// it, so an unreadable list is never lost to the next save. It stays unreadable until the list is
// next saved, so later starts find it again: one copy of the same value is enough. True when a file
// beside the preferences holds it.
bool keepAside(const QVariant& stored) {
  QByteArray bytes;
  if (stored.typeId() == QMetaType::QByteArray)
    bytes = stored.toByteArray();
  else
    bytes = QJsonDocument::fromVariant(QVariantMap{{QStringLiteral("items"), stored}}).toJson();
  if (keptBefore(bytes)) return true;
  if (Prefs::standard().object(QStringLiteral("items.unreadable")) == stored) return false;
  const QString stamp = Clock::instance().now().toUTC().toString(QStringLiteral("yyyyMMdd-HHmmss"));
  const bool folderOk = Paths::ensureDir(Paths::prefsFolder());
  QString path =
      Paths::prefsFolder() + QStringLiteral("/items.unreadable-") + stamp + QStringLiteral(".json");
  for (int n = 2; QFileInfo::exists(path); ++n)
    path = Paths::prefsFolder() + QStringLiteral("/items.unreadable-") + stamp + QLatin1Char('-') +
           QString::number(n) + QStringLiteral(".json");
  const bool ok = folderOk && writeOwnFile(path, bytes);
  if (!ok) {
    // No file: keep it in the domain under a side key instead.
    Prefs::standard().set(QStringLiteral("items.unreadable"), stored);
  }
  appLog(QStringLiteral("store.log"),
         ok ? QStringLiteral("unreadable watch list kept at ") + path
            : QStringLiteral("unreadable watch list kept under items.unreadable"));
  return ok;
}
}  // namespace

WatchStore::WatchStore(AppSettings& settings, ToastStore& toasts, std::shared_ptr<Desktop> desktop,
                       QObject* parent)
    : QObject(parent), settings_(settings), toasts_(toasts), desktop_(std::move(desktop)) {}

void WatchStore::load() {
  const QVariant stored = Prefs::standard().object(key(kItems));
  // Decoding a large list, or copying a large unreadable one aside, would hold up the first frame.
  pending_ = large(stored);
  if (pending_) {
    appLog(QStringLiteral("store.log"),
           QStringLiteral("the stored watch list is large: read once the island shows"));
    items_.clear();
    return;
  }
  read(stored);
}

void WatchStore::finishLoad() {
  if (!pending_) return;
  pending_ = false;
  read(Prefs::standard().object(key(kItems)));
  Q_EMIT itemsChanged();
}

void WatchStore::read(const QVariant& stored) {
  Prefs& prefs = Prefs::standard();
  std::optional<QList<WatchItem>> loaded;
  if (stored.isValid()) {
    const std::optional<QByteArray> data = prefs.data(key(kItems));
    // A list far beyond what anyone keeps is not decoded at all (it would hold up the island for
    // seconds): it is moved aside, as an unreadable one is kept aside.
    bool refused = false;
    if (data && data->size() > kMaxItemsBytes) {
      refused = true;
      appLog(QStringLiteral("store.log"),
             QStringLiteral("watch list of %1 bytes is over the %2-byte limit: not read")
                 .arg(data->size())
                 .arg(kMaxItemsBytes));
    } else if (data) {
      if (auto array = parseJsonArray(*data)) loaded = WatchItem::fromJsonArray(*array);
    }
    if (loaded && loaded->size() > kMaxItems) {
      appLog(QStringLiteral("store.log"),
             QStringLiteral("watch list of %1 items is over the %2-item limit: not used")
                 .arg(loaded->size())
                 .arg(kMaxItems));
      loaded.reset();
      refused = true;
    }
    // A refused list, once a file holds it, leaves the preferences: every later start and every
    // preference written would carry it along.
    if (!loaded && keepAside(stored) && refused) {
      prefs.remove(key(kItems));
      appLog(QStringLiteral("store.log"),
             QStringLiteral("the refused watch list was moved out of the preferences"));
    }
  }
  QList<WatchItem> list = loaded ? *loaded : presets().mid(0, 2);
  for (WatchItem& item : list)
    if (item.kind == WatchItem::Kind::process && item.process == QStringLiteral("claude"))
      item.kind = WatchItem::Kind::claude;
  items_ = list;
}

QByteArray WatchStore::encodeItems(const QList<WatchItem>& items) {
  return QJsonDocument(WatchItem::toJsonArray(items)).toJson(QJsonDocument::Compact);
}

void WatchStore::save() {
  Prefs::standard().set(key(kItems), encodeItems(items_));
}

namespace {
bool sameArgs(const std::optional<QString>& a, const std::optional<QString>& b) {
  return a == b;
}
}  // namespace

void WatchStore::addInstalledAgents() {
  Prefs& prefs = Prefs::standard();
  if (prefs.boolean(key(kAddedAgents)).value_or(false)) return;
  const QList<PresetGroup> groups = presetGroups();
  if (!groups.isEmpty()) {
    for (const WatchItem& preset : groups.first().items) {
      if (!preset.isInstalled()) continue;
      const bool present = std::any_of(items_.begin(), items_.end(), [&](const WatchItem& i) {
        return i.kind == preset.kind && i.process == preset.process && sameArgs(i.args, preset.args);
      });
      if (!present) setItems(items_ + QList<WatchItem>{preset});
    }
  }
  save();
  prefs.set(key(kAddedAgents), true);
}

void WatchStore::addInstalledLocalModels() {
  Prefs& prefs = Prefs::standard();
  if (prefs.boolean(key(kAddedLocalModels)).value_or(false)) return;
  const QString title = L10n::text(QStringLiteral("Model chạy trên máy"), L10n::current());
  for (const PresetGroup& group : presetGroups()) {
    if (group.title != title) continue;
    for (const WatchItem& preset : group.items) {
      if (!preset.isInstalled()) continue;
      const bool present = std::any_of(items_.begin(), items_.end(), [&](const WatchItem& i) {
        return i.bundleID == preset.bundleID && i.process == preset.process;
      });
      if (!present) setItems(items_ + QList<WatchItem>{preset});
    }
    break;
  }
  save();
  prefs.set(key(kAddedLocalModels), true);
}

void WatchStore::setItems(const QList<WatchItem>& items) {
  if (pending_) {
    finishLoad();
    QList<WatchItem> merged = items_;
    for (const WatchItem& item : items)
      if (std::none_of(merged.begin(), merged.end(), [&](const WatchItem& m) { return m.id == item.id; }))
        merged << item;
    items_ = merged;
  } else {
    items_ = items;
  }
  Q_EMIT itemsChanged();
  save();
  Q_EMIT edited();
}

void WatchStore::add(const WatchItem& item) {
  WatchItem copy = item;
  copy.id = QUuid::createUuid();
  QList<WatchItem> next = items_;
  next << copy;
  setItems(next);
}

void WatchStore::open(const WatchItem& item) {
  Track::event(QStringLiteral("item_open"), {{QStringLiteral("kind"), WatchItem::kindRaw(item.kind)}});
  if (!item.bundleID || item.bundleID->isEmpty()) return;
  desktop_->openApp(*item.bundleID);
}

void WatchStore::publish(const QList<ItemState>& next, const QDateTime& now) {
  if (next != states_) {
    states_ = next;
    Q_EMIT statesChanged();
  }
  const auto done = finished_.update(states_, now, settings_.on(ModuleID::agents), settings_.on(ModuleID::ci),
                                     settings_.doneAfter());
  for (const FinishedJobs::Done& d : done) {
    Toast t;
    t.symbol = QStringLiteral("checkmark.circle.fill");
    t.tint = QColor(QStringLiteral("#34C759"));
    t.title = d.title;
    t.subtitle = d.subtitle;
    t.icon = d.icon;
    t.event = SoundEvent::taskDone;
    t.toPhone = true;
    toasts_.announce(t, true);
  }
}
