/*
 * Holds the user's settings in memory and mirrors them to the preference store. The constructor
 * runs load(), which fills the fields directly, without signals or writes, replacing absent or
 * unreadable values with defaults. After that each setter updates its field, emits its signal and
 * stores the value through write(). The set unreadable_ links the two halves: load() notes keys
 * whose stored value has the wrong kind, and write() copies that value aside before the first
 * overwrite. The operations at the end either compute from the fields or go through the setters.
 */
#include "settings/AppSettings.h"

#include "model/Color.h"

#include "analytics/Track.h"
#include "l10n/L10n.h"
#include "model/SoundPack.h"
#include "model/SoundPackFile.h"
#include "platform/AppLog.h"
#include "platform/Files.h"
#include "platform/Prefs.h"

#include <QFileInfo>

namespace {
const QString kLog = QStringLiteral("settings.log");

QVariantMap toVariantMap(const StringMap& m) {
  // The store takes a QVariant, so the text map is rebuilt as a QVariantMap before it is written.
  QVariantMap out;
  for (auto it = m.begin(); it != m.end(); ++it) out.insert(it.key(), it.value());
  return out;
}

// Unlike the set versions below, this keeps the given order and any repeats, because the order of
// modules is itself the setting.
QStringList rawList(const ModuleList& modules) {
  QStringList out;
  for (ModuleID m : modules) out.append(m.rawValue());
  return out;
}

// Sets are written in catalogue order, so the stored array does not depend on hashing.
QStringList rawList(const ModuleSet& set) {
  QStringList out;
  for (ModuleID m : ModuleID::allCases())
    if (set.contains(m)) out.append(m.rawValue());
  return out;
}

QStringList rawList(const LockContentSet& set) {
  QStringList out;
  // Walks the full list of cases instead of the set, for the same stable order as above.
  for (LockContent c : allCases<LockContent>())
    if (set.contains(c)) out.append(rawValue(c));
  return out;
}
}  // namespace

AppSettings& AppSettings::shared() {
  // Thread-safe once-only construction; the instance lives until the process ends.
  static AppSettings* const instance = new AppSettings(Prefs::standard());
  return *instance;
}

std::unique_ptr<AppSettings> AppSettings::makeDetached() {
  // Uses the same store as shared(): a setter called on this instance overwrites the same keys,
  // but the fields of the shared instance do not change with it.
  return std::unique_ptr<AppSettings>(new AppSettings(Prefs::standard()));
}

AppSettings::AppSettings(Prefs& prefs) : prefs_(prefs) {
  load();
}

AppSettings::~AppSettings() = default;

// The list is built anew on each call, so its labels go through L() each time. "auto" and "custom"
// carry no colour of their own; accentColor() resolves "custom" separately.
QList<Accent> AppSettings::accents() {
  return {
      {QStringLiteral("auto"), L("Theo màu app"), std::nullopt},
      {QStringLiteral("blue"), L("Xanh dương"), QColor(0x0A, 0x84, 0xFF)},
      {QStringLiteral("green"), L("Xanh lá"), QColor(0x30, 0xD1, 0x58)},
      {QStringLiteral("orange"), L("Cam"), QColor(0xFF, 0x9F, 0x0A)},
      {QStringLiteral("pink"), L("Hồng"), QColor(0xFF, 0x37, 0x5F)},
      {QStringLiteral("purple"), L("Tím"), QColor(0xBF, 0x5A, 0xF2)},
      {QStringLiteral("white"), L("Trắng"), QColor(Qt::white)},
      {QStringLiteral("custom"), L("Tự chọn…"), std::nullopt},
  };
}

// ---- reading ---------------------------------------------------------------------------------

void AppSettings::markUnreadable(const QString& key) {
  // One log line per key is enough, however often it is read; the entry stays until write() takes
  // it out.
  if (unreadable_.contains(key)) return;
  unreadable_.insert(key);
  appLog(kLog, QStringLiteral("preference %1 could not be read; using its default, the stored value is kept "
                              "until the setting is next changed")
                   .arg(key));
}

void AppSettings::load() {
  Prefs& p = prefs_;
  // Typed reads: absent gives the default; present but of another kind gives the default and is
  // remembered, so the stored value is kept aside rather than overwritten unseen.
  auto text = [&](const QString& key, const QString& def) {
    // Presence is tested first because a failed typed read alone cannot tell an absent key from
    // one of the wrong kind, and only the latter is to be marked.
    if (!p.contains(key)) return def;
    if (auto v = p.string(key)) return *v;
    markUnreadable(key);
    return def;
  };
  auto number = [&](const QString& key, double def) {
    if (!p.contains(key)) return def;
    if (auto v = p.number(key)) return *v;
    markUnreadable(key);
    return def;
  };
  auto flag = [&](const QString& key, bool def) {
    if (!p.contains(key)) return def;
    if (auto v = p.boolean(key)) return *v;
    markUnreadable(key);
    return def;
  };
  // Returns nothing instead of a default, so callers can tell an absent list from a stored empty
  // one. For "disabledModules" an empty list means that every module is on.
  auto texts = [&](const QString& key) -> std::optional<QStringList> {
    if (!p.contains(key)) return std::nullopt;
    if (auto v = p.stringArray(key)) return v;
    markUnreadable(key);
    return std::nullopt;
  };
  auto dictionary = [&](const QString& key, const StringMap& def) {
    if (!p.contains(key)) return def;
    if (auto v = p.stringDictionary(key)) return *v;
    markUnreadable(key);
    return def;
  };
  auto badgeList = [&](const QString& key) -> BadgeList {
    if (!p.contains(key)) return {};
    // Two things can fail here, fetching the bytes and decoding them, and both end in the same
    // mark and an empty list.
    if (auto data = p.data(key))
      if (auto list = decodeBadges(*data)) return *list;
    markUnreadable(key);
    return {};
  };

  // 1. modules: known ids in stored order (repeats kept), then the rest of the catalogue.
  ModuleList stored;
  // Ids the catalogue does not know are dropped from the field without marking the key.
  for (const QString& raw : texts(QStringLiteral("modules")).value_or(QStringList()))
    if (auto m = ModuleID::fromRaw(raw)) stored.append(*m);
  modules_ = stored;
  // Adds modules the stored order does not mention, so a newly introduced one still appears. With
  // a catalogue of a, b, c and a stored order of c, x, a, the result is c, a, b.
  for (ModuleID m : ModuleID::allCases())
    if (!stored.contains(m)) modules_.append(m);

  // 2. disabled: the timer starts off only for someone who never stored a usable order.
  const QStringList defaultDisabled = stored.isEmpty() ? QStringList{QStringLiteral("timer")} : QStringList();
  disabled_.clear();
  // The default was derived from the stored list, not from modules_, which by now holds the whole
  // catalogue. A stored order with only unknown ids therefore counts as no order.
  for (const QString& raw : texts(QStringLiteral("disabledModules")).value_or(defaultDisabled))
    if (auto m = ModuleID::fromRaw(raw)) disabled_.insert(*m);

  // 3.
  expandMode_ = text(QStringLiteral("expandMode"), QStringLiteral("hover")) == u"click" ? ExpandMode::click
                                                                                        : ExpandMode::hover;
  hoverDelay_ = number(QStringLiteral("hoverDelay"), 0.15);
  haptics_ = flag(QStringLiteral("haptics"), true);
  systemLoad_ = flag(QStringLiteral("systemLoad"), true);
  sounds_ = flag(QStringLiteral("sounds"), true);
  systemNotifications_ = flag(QStringLiteral("systemNotifications"), true);
  // Any text other than "regular" reads as compact and is not marked unreadable, since its kind
  // was right. The expand mode above treats text other than "click" in the same manner.
  size_ = text(QStringLiteral("size"), QStringLiteral("compact")) == u"regular" ? NotchSize::regular
                                                                                : NotchSize::compact;
  accent_ = text(QStringLiteral("accent"), QStringLiteral("auto"));
  menuBarIcon_ = flag(QStringLiteral("menuBarIcon"), true);
  onboardingDone_ = flag(QStringLiteral("onboardingDone"), false);
  doneAfter_ = number(QStringLiteral("doneAfter"), 30);
  limitWarn_ = number(QStringLiteral("limitWarn"), 80);
  customAccent_ = text(QStringLiteral("customAccent"), QStringLiteral("#FF9F0A"));
  // There are two fallbacks: text() covers an absent key or a wrong kind, and value_or covers text
  // that names no known case.
  background_ = fromRaw<NotchBackground>(text(QStringLiteral("background"), QStringLiteral("black")))
                    .value_or(NotchBackground::black);
  gradientA_ = text(QStringLiteral("gradientA"), QStringLiteral("#1E1B4B"));
  gradientB_ = text(QStringLiteral("gradientB"), QStringLiteral("#000000"));
  toastStyle_ = fromRaw<ToastStyle>(text(QStringLiteral("toastStyle"), QStringLiteral("island")))
                    .value_or(ToastStyle::island);
  motion_ =
      fromRaw<Motion>(text(QStringLiteral("motion"), QStringLiteral("bouncy"))).value_or(Motion::bouncy);
  moduleColors_ = dictionary(QStringLiteral("moduleColors"), {});
  placements_ = dictionary(QStringLiteral("placements"), {});

  // 4.
  soundMap_ = dictionary(QStringLiteral("soundMap"), SoundPack::all().first().rawMap());
  // Must follow the read of soundMap_, whose entries it rewrites in place. The default map comes
  // from the first sound pack, so SoundPack::all() must never be empty.
  importOutsideSounds();

  // 5.–7.
  volume_ = number(QStringLiteral("volume"), 0.8);
  lockScreen_ = flag(QStringLiteral("lockScreen"), true);
  // Cleared first because the loop only inserts. A stored empty list leaves the set empty; only an
  // absent or unreadable one falls back to "lock".
  lockShows_.clear();
  for (const QString& raw : texts(QStringLiteral("lockShows")).value_or(QStringList{QStringLiteral("lock")}))
    if (auto c = fromRaw<LockContent>(raw)) lockShows_.insert(*c);
  lockAuth_ = flag(QStringLiteral("lockAuth"), true);

  // 8.
  badges_ = badgeList(QStringLiteral("badges"));
  // Runs after the new key has been read, because it may replace badges_ with the one badge of the
  // older keys.
  migrateLegacyBadge();

  // 9.
  lockOwnBadges_ = flag(QStringLiteral("lockOwnBadges"), false);
  lockBadges_ = badgeList(QStringLiteral("lockBadges"));
  toolIcons_.clear();
  if (p.contains(QStringLiteral("toolIcons"))) {
    std::optional<BadgeMap> decoded;
    if (auto data = p.data(QStringLiteral("toolIcons"))) decoded = decodeBadgeMap(*data);
    // An absent key leaves the map empty without a mark; a value that is present but cannot be
    // fetched or decoded is marked.
    if (decoded)
      toolIcons_ = *decoded;
    else
      markUnreadable(QStringLiteral("toolIcons"));
  }
  seenTools_ = texts(QStringLiteral("seenTools")).value_or(QStringList());
  lockIconRight_ = flag(QStringLiteral("lockIconRight"), false);
  lockBatteryLeft_ = flag(QStringLiteral("lockBatteryLeft"), false);
}

// Copies sound files named by absolute path into the sound pack folder and points the map at the
// copies. Only the field changes: the store keeps the old path until setSoundMap() is called, so
// the import is attempted again at the next load.
void AppSettings::importOutsideSounds() {
  std::optional<QString> folder;  // made only when some entry names a file
  for (auto it = soundMap_.begin(); it != soundMap_.end(); ++it) {
    const QString value = it.value();
    // Values that do not start with a slash are not file paths and stay as they are.
    if (!value.startsWith(u'/')) continue;
    if (!folder) folder = SoundPackFile::folder();
    // Files already in the folder are left alone, or each start would copy them again.
    if (value.startsWith(*folder)) continue;
    // Type and size first, so a device, a pipe or a huge file is never read.
    auto bytes = readRegularFile(value, SoundPackFile::kMaxAudioBytes);
    // A file that is missing, too large or not a regular file keeps its entry unchanged, and the
    // loop goes on with the next one.
    if (!bytes) continue;
    // The original file name is handed on with the bytes. If storing fails, the entry keeps
    // pointing at the outside file. Only the value is replaced, so the iterator stays valid.
    if (auto path = SoundPackFile::store(*bytes, QFileInfo(value).fileName())) it.value() = *path;
  }
}

// Builds one badge from the older separate keys. The result is not written here and the old keys
// are not removed, so this repeats on each load until setBadges() stores the new key.
void AppSettings::migrateLegacyBadge() {
  Prefs& p = prefs_;
  // Data under the new key wins even when it could not be decoded, so an old badge does not
  // reappear in place of a damaged list.
  if (p.data(QStringLiteral("badges"))) return;
  // An absent or unreadable switch counts as off, and then the remaining old keys are not read.
  if (!p.boolean(QStringLiteral("badgeOn")).value_or(false)) return;
  Badge b;
  b.symbol = p.string(QStringLiteral("badgeSymbol")).value_or(QStringLiteral("star.fill"));
  const QString image = p.string(QStringLiteral("badgeImage")).value_or(QString());
  // An empty path is treated like an absent one, leaving the image at the value a new Badge has.
  if (!image.isEmpty()) b.image = image;
  b.shape = p.string(QStringLiteral("badgeShape")) == QStringLiteral("rounded") ? BadgeShape::rounded
                                                                                : BadgeShape::circle;
  b.border = p.boolean(QStringLiteral("badgeBorder")).value_or(false);
  b.right = p.boolean(QStringLiteral("badgeRight")).value_or(false);
  // Replaces the whole list, which is why the check for the new key has to come first.
  badges_ = {b};
}

// ---- writing ---------------------------------------------------------------------------------

void AppSettings::write(const QString& key, const QVariant& value) {
  // remove() is true only if load() marked the key, and it clears the mark, so the old value is
  // set aside once and later writes go straight to the store.
  if (unreadable_.remove(key)) {
    const QVariant old = prefs_.object(key);
    if (old.isValid()) {
      // Keep what could not be read under a side key that holds nothing else yet.
      QString side = key + QStringLiteral(".unreadable");
      // Stops at a side key that is free or already holds this same value. If "volume.unreadable"
      // holds something different, "volume.unreadable.2" is tried, then "volume.unreadable.3". An
      // earlier copy is thus not overwritten, and the same value is not stored twice.
      for (int n = 2; prefs_.contains(side) && prefs_.object(side) != old; ++n)
        side = key + QStringLiteral(".unreadable.") + QString::number(n);
      prefs_.set(side, old);
      appLog(
          kLog,
          QStringLiteral("preference %1 could not be read; its stored value was kept as %2").arg(key, side));
    }
  }
  // Has to come last: once the new value is set, the old one can no longer be copied from this
  // key.
  prefs_.set(key, value);
}

// Every assignment notifies, then writes, even when the value is unchanged.
void AppSettings::setExpandMode(ExpandMode v) {
  expandMode_ = v;
  // A slot called directly by this signal sees the new value in the object, while the store still
  // holds the old one. The same goes for the setters that follow.
  Q_EMIT expandModeChanged();
  write(QStringLiteral("expandMode"), QVariant(rawValue(v)));
}

void AppSettings::setHoverDelay(double v) {
  hoverDelay_ = v;
  Q_EMIT hoverDelayChanged();
  write(QStringLiteral("hoverDelay"), QVariant(v));
}

void AppSettings::setHaptics(bool v) {
  haptics_ = v;
  Q_EMIT hapticsChanged();
  write(QStringLiteral("haptics"), QVariant(v));
}

void AppSettings::setSystemLoad(bool v) {
  systemLoad_ = v;
  Q_EMIT systemLoadChanged();
  write(QStringLiteral("systemLoad"), QVariant(v));
}

void AppSettings::setSounds(bool v) {
  sounds_ = v;
  Q_EMIT soundsChanged();
  write(QStringLiteral("sounds"), QVariant(v));
}

void AppSettings::setSystemNotifications(bool v) {
  systemNotifications_ = v;
  Q_EMIT systemNotificationsChanged();
  write(QStringLiteral("systemNotifications"), QVariant(v));
}

void AppSettings::setSize(NotchSize v) {
  size_ = v;
  Q_EMIT sizeChanged();
  write(QStringLiteral("size"), QVariant(rawValue(v)));
}

void AppSettings::setMenuBarIcon(bool v) {
  menuBarIcon_ = v;
  Q_EMIT menuBarIconChanged();
  write(QStringLiteral("menuBarIcon"), QVariant(v));
}

void AppSettings::setOnboardingDone(bool v) {
  onboardingDone_ = v;
  Q_EMIT onboardingDoneChanged();
  write(QStringLiteral("onboardingDone"), QVariant(v));
}

void AppSettings::setDoneAfter(double v) {
  doneAfter_ = v;
  Q_EMIT doneAfterChanged();
  write(QStringLiteral("doneAfter"), QVariant(v));
}

void AppSettings::setLimitWarn(double v) {
  limitWarn_ = v;
  Q_EMIT limitWarnChanged();
  write(QStringLiteral("limitWarn"), QVariant(v));
}

void AppSettings::setBackground(NotchBackground v) {
  background_ = v;
  Q_EMIT backgroundChanged();
  // Enumerations are stored as their raw text, the form load() hands to fromRaw().
  write(QStringLiteral("background"), QVariant(rawValue(v)));
}

void AppSettings::setGradientA(const QString& v) {
  gradientA_ = v;
  Q_EMIT gradientAChanged();
  write(QStringLiteral("gradientA"), QVariant(v));
}

void AppSettings::setGradientB(const QString& v) {
  gradientB_ = v;
  Q_EMIT gradientBChanged();
  write(QStringLiteral("gradientB"), QVariant(v));
}

void AppSettings::setToastStyle(ToastStyle v) {
  toastStyle_ = v;
  Q_EMIT toastStyleChanged();
  write(QStringLiteral("toastStyle"), QVariant(rawValue(v)));
}

void AppSettings::setMotion(Motion v) {
  motion_ = v;
  Q_EMIT motionChanged();
  write(QStringLiteral("motion"), QVariant(rawValue(v)));
}

void AppSettings::setModuleColors(const StringMap& v) {
  moduleColors_ = v;
  Q_EMIT moduleColorsChanged();
  // Replaces the stored map as a whole; an entry missing from v is gone from the store too. The
  // same applies to placements and sounds.
  write(QStringLiteral("moduleColors"), QVariant(toVariantMap(v)));
}

void AppSettings::setPlacements(const StringMap& v) {
  placements_ = v;
  Q_EMIT placementsChanged();
  write(QStringLiteral("placements"), QVariant(toVariantMap(v)));
}

void AppSettings::setSoundMap(const StringMap& v) {
  soundMap_ = v;
  Q_EMIT soundMapChanged();
  write(QStringLiteral("soundMap"), QVariant(toVariantMap(v)));
}

void AppSettings::setVolume(double v) {
  volume_ = v;
  Q_EMIT volumeChanged();
  write(QStringLiteral("volume"), QVariant(v));
}

void AppSettings::setLockScreen(bool v) {
  lockScreen_ = v;
  Q_EMIT lockScreenChanged();
  write(QStringLiteral("lockScreen"), QVariant(v));
}

void AppSettings::setLockShows(const LockContentSet& v) {
  lockShows_ = v;
  Q_EMIT lockShowsChanged();
  write(QStringLiteral("lockShows"), QVariant(rawList(v)));
}

void AppSettings::setBadges(const BadgeList& v) {
  badges_ = v;
  Q_EMIT badgesChanged();
  // Stored as encoded bytes, which load() reads back with decodeBadges(). Once the key exists,
  // even for an empty list, migrateLegacyBadge() no longer brings back the old badge.
  write(QStringLiteral("badges"), QVariant(encodeBadges(v)));
}

void AppSettings::setLockOwnBadges(bool v) {
  lockOwnBadges_ = v;
  Q_EMIT lockOwnBadgesChanged();
  write(QStringLiteral("lockOwnBadges"), QVariant(v));
}

void AppSettings::setLockBadges(const BadgeList& v) {
  lockBadges_ = v;
  Q_EMIT lockBadgesChanged();
  write(QStringLiteral("lockBadges"), QVariant(encodeBadges(v)));
}

void AppSettings::setToolIcons(const BadgeMap& v) {
  toolIcons_ = v;
  Q_EMIT toolIconsChanged();
  // Uses the map encoding, the counterpart of decodeBadgeMap() in load().
  write(QStringLiteral("toolIcons"), QVariant(encodeBadgeMap(v)));
}

void AppSettings::setSeenTools(const QStringList& v) {
  seenTools_ = v;
  Q_EMIT seenToolsChanged();
  write(QStringLiteral("seenTools"), QVariant(v));
}

void AppSettings::setLockIconRight(bool v) {
  lockIconRight_ = v;
  Q_EMIT lockIconRightChanged();
  write(QStringLiteral("lockIconRight"), QVariant(v));
}

void AppSettings::setLockBatteryLeft(bool v) {
  lockBatteryLeft_ = v;
  Q_EMIT lockBatteryLeftChanged();
  write(QStringLiteral("lockBatteryLeft"), QVariant(v));
}

void AppSettings::setLockAuth(bool v) {
  lockAuth_ = v;
  Q_EMIT lockAuthChanged();
  write(QStringLiteral("lockAuth"), QVariant(v));
}

void AppSettings::setModules(const ModuleList& v) {
  // Taken as given: modules missing from v are absent from the order until the next load appends
  // them again.
  modules_ = v;
  Q_EMIT modulesChanged();
  write(QStringLiteral("modules"), QVariant(rawList(v)));
}

void AppSettings::setAccent(const QString& v) {
  accent_ = v;
  Q_EMIT accentChanged();
  write(QStringLiteral("accent"), v);
}

void AppSettings::setCustomAccent(const QString& v) {
  customAccent_ = v;
  Q_EMIT customAccentChanged();
  write(QStringLiteral("customAccent"), v);
}

void AppSettings::setDisabled(const ModuleSet& v) {
  // The previous set is copied before the assignment, since the loop at the end compares both.
  const ModuleSet old = disabled_;
  disabled_ = v;
  Q_EMIT disabledChanged();
  write(QStringLiteral("disabledModules"), QVariant(rawList(v)));
  for (ModuleID m : ModuleID::allCases()) {
    // Skips modules whose state did not change, so assigning an equal set sends no events although
    // it still notifies and writes.
    if (old.contains(m) == v.contains(m)) continue;
    // The set names the modules that are off, hence the inverted number: going from {timer} to an
    // empty set sends one event for timer with "on" as 1.
    Track::event(QStringLiteral("module_toggle"),
                 {{QStringLiteral("module"), m.rawValue()}, {QStringLiteral("on"), v.contains(m) ? 0 : 1}});
  }
}

// ---- derived values and small operations ----------------------------------------------------

bool AppSettings::on(ModuleID m) const {
  // Only the disabled set is asked, so a module counts as on even if it is missing from modules_.
  return !disabled_.contains(m);
}

void AppSettings::set(ModuleID m, bool enable) {
  // Works on a copy and hands it to setDisabled(), so the signal, the write and the usage event
  // happen there. Setting a module to the state it already has still notifies and writes.
  ModuleSet next = disabled_;
  if (enable)
    next.remove(m);
  else
    next.insert(m);
  setDisabled(next);
}

ModuleList AppSettings::activeModules() const {
  ModuleList out;
  // Keeps the user's order, including repeats that load() let through.
  for (ModuleID m : modules_)
    if (on(m)) out.append(m);
  return out;
}

Placement AppSettings::placement(ModuleID m) const {
  // A module without an entry yields an empty string and, like any unknown text, ends as automatic
  // placement.
  const QString raw = placements_.value(m.rawValue());
  if (raw == u"left") return Placement::left;
  if (raw == u"right") return Placement::right;
  return Placement::auto_;
}

std::optional<QColor> AppSettings::color(ModuleID m) const {
  auto it = moduleColors_.find(m.rawValue());
  if (it == moduleColors_.end()) return std::nullopt;
  // The text is parsed on each call, not when it is set, so the outcome for a malformed value
  // rests with Color::fromHex().
  return Color::fromHex(it.value());
}

std::optional<QColor> AppSettings::accentColor() const {
  // Must come before the table search, because the table's "custom" row has no colour and would
  // end the search with nothing.
  if (accent_ == u"custom") return Color::fromHex(customAccent_);
  for (const Accent& a : accents())
    if (a.name == accent_) return a.color;
  // An unknown accent name gives the same empty result as "auto", so callers cannot tell the two
  // apart.
  return std::nullopt;
}

int AppSettings::iconSize() const {
  return size_ == NotchSize::regular ? 20 : 16;
}

// Each setter notifies and writes on its own, so applying a theme emits seven signals, and a
// listener to an early one sees the new background beside the old accent.
void AppSettings::apply(const Theme& theme) {
  setBackground(theme.background);
  setGradientA(theme.gradient.first);
  setGradientB(theme.gradient.second);
  setAccent(theme.accent);
  setCustomAccent(theme.customAccent);
  setToastStyle(theme.toast);
  setMotion(theme.motion);
}

void AppSettings::applyPack(const QString& name) {
  for (const SoundPack& pack : SoundPack::all()) {
    if (pack.name == name) {
      // Replaces the whole sound map, so individually chosen sounds are lost. The first pack with
      // the name wins, and an unknown name changes nothing and emits no signal.
      setSoundMap(pack.rawMap());
      return;
    }
  }
}
