// The tray item over D-Bus: org.kde.StatusNotifierItem at /StatusNotifierItem with its menu as
// com.canonical.dbusmenu at /MenuBar, registered with the session's StatusNotifierWatcher (again
// whenever the watcher's name changes hands).
#include "platform/linux/TrayParts.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QHash>
#include <QPointer>
#include <QTimer>
#include <QtEndian>

// Pictures as the item protocol carries them: ARGB32, in network byte order.
struct SniPixmap {
  // The field order in these structs follows the wire order. Each operator<< and operator>> pair
  // below must list the fields in the same sequence, or a peer reads one value as another.
  int width = 0;
  int height = 0;
  // Four bytes per pixel, row after row without padding, so a 16 by 16 picture takes 1024 bytes.
  QByteArray argb;
};
using SniPixmaps = QList<SniPixmap>;
struct SniToolTip {
  QString iconName;
  SniPixmaps pixmaps;
  QString title;
  QString text;
};
// One menu node (id, properties, children as variants), its properties alone, a removal, an event.
struct MenuLayout {
  int id = 0;
  QVariantMap properties;
  QList<MenuLayout> children;
};
struct MenuItemProps {
  int id = 0;
  QVariantMap properties;
};
using MenuItemPropsList = QList<MenuItemProps>;
struct MenuItemKeys {
  int id = 0;
  QStringList names;
};
using MenuItemKeysList = QList<MenuItemKeys>;
struct MenuEvent {
  int id = 0;
  QString eventId;
  QDBusVariant data;
  uint timestamp = 0;
};
using MenuEventList = QList<MenuEvent>;
Q_DECLARE_METATYPE(SniPixmap)
Q_DECLARE_METATYPE(SniToolTip)
Q_DECLARE_METATYPE(MenuLayout)
Q_DECLARE_METATYPE(MenuItemProps)
Q_DECLARE_METATYPE(MenuItemKeys)
Q_DECLARE_METATYPE(MenuEvent)

QDBusArgument& operator<<(QDBusArgument& a, const SniPixmap& p) {
  // beginStructure and endStructure put the three values in one D-Bus struct. Without them they
  // would be sent as separate arguments and the type would get another signature.
  a.beginStructure();
  a << p.width << p.height << p.argb;
  a.endStructure();
  return a;
}
const QDBusArgument& operator>>(const QDBusArgument& a, SniPixmap& p) {
  a.beginStructure();
  a >> p.width >> p.height >> p.argb;
  a.endStructure();
  return a;
}
QDBusArgument& operator<<(QDBusArgument& a, const SniToolTip& t) {
  a.beginStructure();
  a << t.iconName << t.pixmaps << t.title << t.text;
  a.endStructure();
  return a;
}
const QDBusArgument& operator>>(const QDBusArgument& a, SniToolTip& t) {
  a.beginStructure();
  a >> t.iconName >> t.pixmaps >> t.title >> t.text;
  a.endStructure();
  return a;
}
// Children travel inside variants because a D-Bus signature cannot refer to itself. This operator
// calls itself when each wrapped child is marshalled.
QDBusArgument& operator<<(QDBusArgument& a, const MenuLayout& m) {
  a.beginStructure();
  a << m.id << m.properties;
  // The element type is named up front so that a node without children still writes a correctly
  // typed empty array. Registration needs this too, since it derives the signature from a
  // default-constructed node.
  a.beginArray(QMetaType::fromType<QDBusVariant>());
  for (const MenuLayout& child : m.children) a << QDBusVariant(QVariant::fromValue(child));
  a.endArray();
  a.endStructure();
  return a;
}
const QDBusArgument& operator>>(const QDBusArgument& a, MenuLayout& m) {
  a.beginStructure();
  a >> m.id >> m.properties;
  a.beginArray();
  while (!a.atEnd()) {
    QDBusVariant v;
    a >> v;
    MenuLayout child;
    // A struct inside a received variant arrives as a QDBusArgument that is still to be read, so
    // it is unpacked by this same operator, one level deeper each time.
    v.variant().value<QDBusArgument>() >> child;
    m.children.append(child);
  }
  a.endArray();
  a.endStructure();
  return a;
}
QDBusArgument& operator<<(QDBusArgument& a, const MenuItemProps& p) {
  a.beginStructure();
  a << p.id << p.properties;
  a.endStructure();
  return a;
}
const QDBusArgument& operator>>(const QDBusArgument& a, MenuItemProps& p) {
  a.beginStructure();
  a >> p.id >> p.properties;
  a.endStructure();
  return a;
}
QDBusArgument& operator<<(QDBusArgument& a, const MenuItemKeys& k) {
  a.beginStructure();
  a << k.id << k.names;
  a.endStructure();
  return a;
}
const QDBusArgument& operator>>(const QDBusArgument& a, MenuItemKeys& k) {
  a.beginStructure();
  a >> k.id >> k.names;
  a.endStructure();
  return a;
}
QDBusArgument& operator<<(QDBusArgument& a, const MenuEvent& e) {
  a.beginStructure();
  a << e.id << e.eventId << e.data << e.timestamp;
  a.endStructure();
  return a;
}
const QDBusArgument& operator>>(const QDBusArgument& a, MenuEvent& e) {
  a.beginStructure();
  a >> e.id >> e.eventId >> e.data >> e.timestamp;
  a.endStructure();
  return a;
}

namespace {
const QString kWatcher = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kItemPath = QStringLiteral("/StatusNotifierItem");
const QString kMenuPath = QStringLiteral("/MenuBar");

// Has to run before the objects are exported, because Qt D-Bus needs the signature of each custom
// type to offer the properties and slots that use it. The static initialiser makes repeated calls
// cost nothing.
void registerTypes() {
  static const bool done = [] {
    // Element types come before the lists and structs that contain them, because the signature of
    // a list is built from the registered signature of its element.
    qDBusRegisterMetaType<SniPixmap>();
    qDBusRegisterMetaType<SniPixmaps>();
    qDBusRegisterMetaType<SniToolTip>();
    qDBusRegisterMetaType<MenuLayout>();
    qDBusRegisterMetaType<MenuItemProps>();
    qDBusRegisterMetaType<MenuItemPropsList>();
    qDBusRegisterMetaType<MenuItemKeys>();
    qDBusRegisterMetaType<MenuItemKeysList>();
    qDBusRegisterMetaType<MenuEvent>();
    qDBusRegisterMetaType<MenuEventList>();
    return true;
  }();
  (void)done;
}

// Draws the island once per offered size. The conversion to ARGB32 gives one 32-bit value per
// pixel with colours not multiplied by alpha, which is what the loop below copies.
SniPixmaps islandPixmaps() {
  SniPixmaps out;
  for (int size : TrayParts::kIconSizes) {
    const QImage img = TrayParts::icon(size).convertToFormat(QImage::Format_ARGB32);
    // The buffer starts uninitialised. The two loops write all size * size pixels, so no stray
    // bytes are sent.
    SniPixmap p{size, size, QByteArray(size * size * 4, Qt::Uninitialized)};
    auto* dst = reinterpret_cast<quint32*>(p.argb.data());
    for (int y = 0; y < size; ++y) {
      const auto* row = reinterpret_cast<const quint32*>(img.constScanLine(y));
      // A pixel held as 0xFF102030 must leave as the bytes FF 10 20 30. On a little-endian machine
      // it lies in memory the other way round, so it is swapped here.
      for (int x = 0; x < size; ++x) dst[y * size + x] = qToBigEndian<quint32>(row[x]);
    }
    out.append(p);
  }
  return out;
}

// What both bus objects show and run; owned by the host, read by the objects.
struct SniState {
  QString tooltip;
  QList<TrayEntry> entries;
  std::function<void()> activate;
  // Raised on each update of a menu that is already exported. Hosts compare it with the revision
  // of the layout they hold, so a changed menu must not keep its old number.
  uint revision = 1;
};

// Runs after the bus call has been answered: an entry may quit or open a window.
void later(const std::function<void()>& f) {
  // The timer takes its own copy of the function and is tied to the application object, so the
  // call still happens if the entries are replaced or the tray host is destroyed in between. An
  // empty function is skipped.
  if (f) QTimer::singleShot(0, QCoreApplication::instance(), f);
}

class SniItem : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierItem")
  Q_PROPERTY(QString Category READ category)
  Q_PROPERTY(QString Id READ id)
  Q_PROPERTY(QString Title READ title)
  Q_PROPERTY(QString Status READ status)
  Q_PROPERTY(int WindowId READ windowId)
  Q_PROPERTY(QString IconThemePath READ none)
  Q_PROPERTY(QString IconName READ none)
  Q_PROPERTY(SniPixmaps IconPixmap READ iconPixmap)
  Q_PROPERTY(QString OverlayIconName READ none)
  Q_PROPERTY(SniPixmaps OverlayIconPixmap READ noPixmaps)
  Q_PROPERTY(QString AttentionIconName READ none)
  Q_PROPERTY(SniPixmaps AttentionIconPixmap READ noPixmaps)
  Q_PROPERTY(QString AttentionMovieName READ none)
  Q_PROPERTY(SniToolTip ToolTip READ toolTip)
  Q_PROPERTY(bool ItemIsMenu READ itemIsMenu)
  Q_PROPERTY(QDBusObjectPath Menu READ menu)
 public:
  // Keeps a reference, so property reads see the host's current state and the state must outlive
  // this object. The pictures are drawn here once and reused for each read.
  explicit SniItem(const SniState& state) : state_(state), pixmaps_(islandPixmaps()) {}

  QString category() const { return QStringLiteral("ApplicationStatus"); }
  QString id() const { return QStringLiteral("quillmaren"); }
  QString title() const { return state_.tooltip; }
  QString status() const { return QStringLiteral("Active"); }
  int windowId() const { return 0; }
  QString none() const { return {}; }
  SniPixmaps iconPixmap() const { return pixmaps_; }
  SniPixmaps noPixmaps() const { return {}; }
  // The tooltip goes in the title field; icon name, pictures and longer text stay empty.
  SniToolTip toolTip() const { return {{}, {}, state_.tooltip, {}}; }
  // Tells the host that a plain click should call Activate instead of opening the menu.
  bool itemIsMenu() const { return false; }
  QDBusObjectPath menu() const { return QDBusObjectPath(kMenuPath); }

 public Q_SLOTS:
  void Activate(int, int) { later(state_.activate); }
  void SecondaryActivate(int, int) {}
  void ContextMenu(int x, int y) {
    // The list is copied into the callback, so the popup shows the entries as they were at the
    // click even if the state changes before the timer fires.
    const QList<TrayEntry> entries = state_.entries;
    later([entries, x, y] { TrayMenuPopup::open(entries, QPoint(x, y)); });
  }
  void Scroll(int, const QString&) {}

 Q_SIGNALS:
  // These signals carry no new value for title or tooltip: a host reads the property again when it
  // hears one, so the state must be updated before they are emitted.
  void NewTitle();
  void NewIcon();
  void NewToolTip();
  void NewStatus(const QString& status);

 private:
  const SniState& state_;
  const SniPixmaps pixmaps_;
};

// The menu: id 0 is the root, entry i has id i + 1.
class DBusMenu : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "com.canonical.dbusmenu")
  Q_PROPERTY(uint Version READ version)
  Q_PROPERTY(QString TextDirection READ textDirection)
  Q_PROPERTY(QString Status READ status)
  Q_PROPERTY(QStringList IconThemePath READ iconThemePath)
 public:
  // Shares the host's state by reference, as the item does, and derives the ids from positions in
  // the entry list. An id therefore has meaning only for the current list.
  explicit DBusMenu(const SniState& state) : state_(state) {}

  uint version() const { return 3; }
  QString textDirection() const {
    return QGuiApplication::layoutDirection() == Qt::RightToLeft ? QStringLiteral("rtl")
                                                                 : QStringLiteral("ltr");
  }
  QString status() const { return QStringLiteral("normal"); }
  QStringList iconThemePath() const { return {}; }

  // Call after the entries and the revision have been changed. The cached pictures are dropped
  // because an id may now stand for another entry, and parent 0 tells hosts to fetch the whole
  // tree again.
  void relayout() {
    pictures_.clear();
    Q_EMIT LayoutUpdated(state_.revision, 0);
  }

 public Q_SLOTS:
  // The return value is the first reply argument and `layout` the second. With three entries,
  // parent 0 and depth -1 give the root with children 1, 2 and 3, while parent 2 gives that entry
  // alone. The tree has one level, so each non-zero depth gives the same result, and depth 0
  // leaves the children out.
  uint GetLayout(int parentId, int recursionDepth, const QStringList& propertyNames, MenuLayout& layout) {
    // known() has already sent the error reply, and Qt D-Bus then ignores the value returned here.
    if (!known(parentId)) return 0;
    layout = node(parentId, propertyNames);
    if (parentId == 0 && recursionDepth != 0)
      for (int i = 0; i < state_.entries.size(); ++i) layout.children.append(node(i + 1, propertyNames));
    return state_.revision;
  }
  MenuItemPropsList GetGroupProperties(const QList<int>& ids, const QStringList& propertyNames) {
    MenuItemPropsList out;
    QList<int> wanted = ids;
    // An empty list asks for all items. With two entries it becomes 0, 1, 2, the root included.
    if (wanted.isEmpty())
      for (int i = 0; i <= state_.entries.size(); ++i) wanted.append(i);
    // Ids out of range are left out of the answer, so one stale id does not fail the whole
    // request.
    for (int id : wanted)
      if (id >= 0 && id <= state_.entries.size()) out.append({id, properties(id, propertyNames)});
    return out;
  }
  QDBusVariant GetProperty(int id, const QString& name) {
    if (!known(id)) return {};
    const QVariantMap props = properties(id, {name});
    if (!props.contains(name)) {
      sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("no such property"));
      return {};
    }
    return QDBusVariant(props.value(name));
  }
  // Only a click on an entry has an effect; other events, and clicks on the root or a separator,
  // are accepted and ignored. A click on id 1 runs entries[0].
  void Event(int id, const QString& eventId, const QDBusVariant&, uint) {
    if (!known(id)) return;
    if (eventId == QLatin1String("clicked") && id > 0) {
      const TrayEntry& e = state_.entries.at(id - 1);
      if (!e.separator) later(e.run);
    }
  }
  // The range is tested here and not left to known(), which would answer the whole call with an
  // error. This way the valid events still run and the bad ids are returned as a list.
  QList<int> EventGroup(const MenuEventList& events) {
    QList<int> errors;
    for (const MenuEvent& e : events) {
      if (e.id < 0 || e.id > state_.entries.size())
        errors.append(e.id);
      else
        Event(e.id, e.eventId, e.data, e.timestamp);
    }
    return errors;
  }
  // The menu never changes while it is open: nothing to update.
  bool AboutToShow(int) { return false; }
  // The returned list, the menus that need an update, stays empty for the same reason as above.
  // Unknown ids go out through the second reply argument.
  QList<int> AboutToShowGroup(const QList<int>& ids, QList<int>& idErrors) {
    for (int id : ids)
      if (id < 0 || id > state_.entries.size()) idErrors.append(id);
    return {};
  }

 Q_SIGNALS:
  void ItemsPropertiesUpdated(const MenuItemPropsList& updated, const MenuItemKeysList& removed);
  void LayoutUpdated(uint revision, int parent);
  void ItemActivationRequested(int id, uint timestamp);

 private:
  // With three entries the ids 0 to 3 are valid. For others this sends the error reply itself, so
  // it may only be used while a bus call is being handled, and the caller must return at once.
  bool known(int id) {
    if (id >= 0 && id <= state_.entries.size()) return true;
    sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("no menu item %1").arg(id));
    return false;
  }
  MenuLayout node(int id, const QStringList& names) const { return {id, properties(id, names), {}}; }
  // Only values that differ from the protocol's defaults are sent (enabled, visible, standard).
  QVariantMap properties(int id, const QStringList& names) const {
    QVariantMap p;
    if (id == 0) {
      p.insert(QStringLiteral("children-display"), QStringLiteral("submenu"));
    } else {
      // There is no range check here: callers must have tested the id, since at() needs a valid
      // index.
      const TrayEntry& e = state_.entries.at(id - 1);
      if (e.separator) {
        p.insert(QStringLiteral("type"), QStringLiteral("separator"));
      } else {
        // Labels are plain text: an underscore is shown, not read as a mnemonic.
        p.insert(QStringLiteral("label"), QString(e.title).replace(u'_', QStringLiteral("__")));
        // Drawn when a host first asks (not at start), then kept until the menu changes.
        auto picture = pictures_.find(id);
        // An entry without a picture is stored as an empty array, so it is not asked again on each
        // request. The cache is mutable because this const method fills it.
        if (picture == pictures_.end()) picture = pictures_.insert(id, TrayParts::entryPng(e, 16));
        if (!picture->isEmpty()) p.insert(QStringLiteral("icon-data"), *picture);
      }
    }
    // An empty name list means all properties. Otherwise only the named ones that have a value are
    // returned, and the rest are left out without an error.
    if (names.isEmpty()) return p;
    QVariantMap wanted;
    for (const QString& n : names)
      if (p.contains(n)) wanted.insert(n, p.value(n));
    return wanted;
  }

  const SniState& state_;
  mutable QHash<int, QByteArray> pictures_;
};

// Owns the shared state and both bus objects. A set item_ means that the tray is exported, and
// show() and remove() both decide by it.
class SniHost final : public TrayHost {
 public:
  ~SniHost() override { remove(); }

  bool show(const QString& tooltip, const QList<TrayEntry>& entries,
            std::function<void()> activate) override {
    // Compared before the old text is overwritten, so that hosts are told about a new title only
    // when it did change.
    const bool titleChanged = tooltip != state_.tooltip;
    state_.tooltip = tooltip;
    state_.entries = entries;
    state_.activate = std::move(activate);
    // Already exported: the objects read the new state through their references, so signals are
    // enough and the bus name stays the same.
    if (item_) {
      if (titleChanged) {
        Q_EMIT item_->NewTitle();
        Q_EMIT item_->NewToolTip();
      }
      // Raised before relayout(), which sends this number to the hosts.
      ++state_.revision;
      menu_->relayout();
      return true;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    registerTypes();
    // Counts within the process, so showing the tray again after a removal uses a fresh name. For
    // process 4120 the first is org.kde.StatusNotifierItem-4120-1 and the next ends in -2.
    static int serial = 0;
    service_ = QStringLiteral("org.kde.StatusNotifierItem-%1-%2")
                   .arg(QCoreApplication::applicationPid())
                   .arg(++serial);
    item_ = std::make_unique<SniItem>(state_);
    menu_ = std::make_unique<DBusMenu>(state_);
    const auto what = QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals |
                      QDBusConnection::ExportAllProperties;
    // Both objects are exported before the name is claimed, so a peer that finds the name also
    // finds the objects. The first failure stops the chain.
    if (!bus.registerObject(kItemPath, item_.get(), what) ||
        !bus.registerObject(kMenuPath, menu_.get(), what) || !bus.registerService(service_)) {
      qWarning("tray: could not export the status item on the session bus: %s",
               qPrintable(bus.lastError().message()));
      // item_ is already set, so remove() takes back whatever part succeeded, and a later show()
      // starts from the beginning.
      remove();
      return false;
    }
    // A watcher that starts later, or restarts, forgets us: register with each new owner.
    watcher_ = std::make_unique<QDBusServiceWatcher>(kWatcher, bus, QDBusServiceWatcher::WatchForOwnerChange);
    // The watcher is also the context object, so resetting it ends this connection and the
    // captured `this` is not used afterwards.
    QObject::connect(watcher_.get(), &QDBusServiceWatcher::serviceOwnerChanged, watcher_.get(),
                     [this](const QString&, const QString&, const QString& owner) {
                       // An empty owner means that the watcher has left the bus, and there is
                       // nobody to register with.
                       if (!owner.isEmpty()) registerWithWatcher();
                     });
    // Covers a watcher that is already running, for which no owner change will be reported.
    // Listening starts first so that a change in between is not missed.
    registerWithWatcher();
    return true;
  }

  // Also called by the destructor and after a failed export; a second call returns at once. Later
  // bus traffic is stopped before the objects are destroyed: first the watcher, then the name and
  // the paths.
  void remove() override {
    if (!item_) return;
    TrayMenuPopup::close();
    watcher_.reset();
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterService(service_);
    bus.unregisterObject(kItemPath);
    bus.unregisterObject(kMenuPath);
    item_.reset();
    menu_.reset();
  }

 private:
  void registerWithWatcher() {
    // The watcher uses one string as both service and interface name, hence kWatcher twice.
    QDBusMessage call =
        QDBusMessage::createMethodCall(kWatcher, QStringLiteral("/StatusNotifierWatcher"), kWatcher,
                                       QStringLiteral("RegisterStatusNotifierItem"));
    call << service_;
    // Sent without waiting, and the reply is not looked at. A true result from show() thus means
    // that the item is exported, not that a host displays it.
    QDBusConnection::sessionBus().asyncCall(call);
  }

  // Declared before item_ and menu_ so that it is destroyed after them; both hold references to
  // it.
  SniState state_;
  QString service_;
  std::unique_ptr<SniItem> item_;
  std::unique_ptr<DBusMenu> menu_;
  std::unique_ptr<QDBusServiceWatcher> watcher_;
};
}  // namespace

namespace SniTray {
bool watcherPresent() {
  // Asks the bus daemon and waits for the answer. bus.interface() is null without a connection, so
  // it is tested before use.
  QDBusConnection bus = QDBusConnection::sessionBus();
  return bus.isConnected() && bus.interface() && bus.interface()->isServiceRegistered(kWatcher).value();
}

std::unique_ptr<TrayHost> make() {
  return std::make_unique<SniHost>();
}
}  // namespace SniTray

#include "TraySni.moc"
