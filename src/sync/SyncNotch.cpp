/*
 * Carries notch preferences between the live settings and a plain copy that a phone can edit. of()
 * takes the snapshot, toJson() and fromJson() turn it into JSON and back, and apply() writes it to
 * the settings. The two inbound steps differ in strictness: fromJson() refuses the whole record
 * over one wrong JSON type, while apply() skips a text it does not know and goes on with the next
 * property. Badges pass through clean() on the way in, which takes their pictures from the
 * settings and not from the phone.
 */
#include "sync/SyncNotch.h"

#include "platform/Json.h"
#include "settings/AppSettings.h"
#include "sync/SyncRecords.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace {
// A QSet has no fixed iteration order, so the texts are sorted: equal sets then give equal lists,
// and snapshots of the same settings compare equal.
template <class E>
QStringList sortedRaw(const QSet<E>& set) {
  QStringList out;
  for (const E& e : set) out << rawValue(e);
  std::sort(out.begin(), out.end());
  return out;
}

// A value that is not a string is reported by the empty result and not through `o`, so the caller
// has to test both this result and o.ok().
std::optional<QMap<QString, QString>> readStringMap(StrictObject& o, const QString& key) {
  const QJsonObject obj = o.obj(key);
  QMap<QString, QString> out;
  for (auto it = obj.begin(); it != obj.end(); ++it) {
    if (!it->isString()) return std::nullopt;
    out.insert(it.key(), it->toString());
  }
  return out;
}

// One badge that does not decode rejects the list, and with it the whole record in fromJson().
// Order is kept, since clean() fills the places of a side in list order.
std::optional<QList<Badge>> readBadges(StrictObject& o, const QString& key) {
  QList<Badge> out;
  for (const QJsonValue& v : o.arr(key)) {
    auto b = Badge::fromJson(v);
    if (!b) return std::nullopt;
    out << *b;
  }
  return out;
}

// Wider than the settings window's 5...600: a phone may ask for no delay or up to an hour.
constexpr double kDoneAfterMin = 0, kDoneAfterMax = 3600;
}  // namespace

// The keys must stay the same as those fromJson() reads, as it needs each of them.
QJsonObject SyncNotch::toJson() const {
  QJsonObject o;
  o.insert("size", size);
  o.insert("expandMode", expandMode);
  o.insert("accent", accent);
  o.insert("customAccent", customAccent);
  o.insert("background", background);
  o.insert("gradientA", gradientA);
  o.insert("gradientB", gradientB);
  o.insert("toastStyle", toastStyle);
  o.insert("motion", motion);
  o.insert("modules", QJsonArray::fromStringList(modules));
  o.insert("disabled", QJsonArray::fromStringList(disabled));
  QJsonObject p;
  for (auto it = placements.begin(); it != placements.end(); ++it) p.insert(it.key(), it.value());
  o.insert("placements", p);
  o.insert("haptics", haptics);
  o.insert("sounds", sounds);
  o.insert("volume", volume);
  o.insert("systemNotifications", systemNotifications);
  o.insert("doneAfter", doneAfter);
  o.insert("limitWarn", limitWarn);
  o.insert("lockScreen", lockScreen);
  o.insert("lockShows", QJsonArray::fromStringList(lockShows));
  QJsonArray b;
  for (const Badge& x : badges) b.append(x.toJson());
  o.insert("badges", b);
  o.insert("lockOwnBadges", lockOwnBadges);
  QJsonArray lb;
  for (const Badge& x : lockBadges) lb.append(x.toJson());
  o.insert("lockBadges", lb);
  QJsonObject t;
  for (auto it = toolIcons.begin(); it != toolIcons.end(); ++it) t.insert(it.key(), it.value().toJson());
  o.insert("toolIcons", t);
  o.insert("seenTools", QJsonArray::fromStringList(seenTools));
  return o;
}

// Reads everything first and asks o.ok() once at the end, so a half-filled copy never gets out.
std::optional<SyncNotch> SyncNotch::fromJson(const QJsonValue& value) {
  StrictObject o(value);
  SyncNotch n;
  n.size = o.str("size");
  n.expandMode = o.str("expandMode");
  n.accent = o.str("accent");
  n.customAccent = o.str("customAccent");
  n.background = o.str("background");
  n.gradientA = o.str("gradientA");
  n.gradientB = o.str("gradientB");
  n.toastStyle = o.str("toastStyle");
  n.motion = o.str("motion");
  n.modules = o.strList("modules");
  n.disabled = o.strList("disabled");
  auto placements = readStringMap(o, "placements");
  n.haptics = o.boolean("haptics");
  n.sounds = o.boolean("sounds");
  n.volume = o.num("volume");
  n.systemNotifications = o.boolean("systemNotifications");
  n.doneAfter = o.num("doneAfter");
  n.limitWarn = o.num("limitWarn");
  n.lockScreen = o.boolean("lockScreen");
  n.lockShows = o.strList("lockShows");
  auto badges = readBadges(o, "badges");
  n.lockOwnBadges = o.boolean("lockOwnBadges");
  auto lockBadges = readBadges(o, "lockBadges");
  const QJsonObject tools = o.obj("toolIcons");
  for (auto it = tools.begin(); it != tools.end(); ++it) {
    auto b = Badge::fromJson(*it);
    if (!b) {
      // toolIcons is filled in place, with no optional to leave empty, so a bad badge is recorded
      // on `o` for the check at the end.
      o.fail();
      break;
    }
    n.toolIcons.insert(it.key(), *b);
  }
  n.seenTools = o.strList("seenTools");
  if (!o.ok() || !placements || !badges || !lockBadges) return std::nullopt;
  n.placements = *placements;
  n.badges = *badges;
  n.lockBadges = *lockBadges;
  return n;
}

SyncNotch SyncNotch::of(const AppSettings& s) {
  SyncNotch n;
  n.size = rawValue(s.size());
  n.expandMode = rawValue(s.expandMode());
  n.accent = s.accent();
  n.customAccent = s.customAccent();
  n.background = rawValue(s.background());
  n.gradientA = s.gradientA();
  n.gradientB = s.gradientB();
  n.toastStyle = rawValue(s.toastStyle());
  n.motion = rawValue(s.motion());
  // The order of the modules is part of the setting and is kept; `disabled` is only a set, so it
  // is sorted below.
  for (ModuleID m : s.modules()) n.modules << m.rawValue();
  for (ModuleID m : s.disabled()) n.disabled << m.rawValue();
  std::sort(n.disabled.begin(), n.disabled.end());
  n.placements = s.placements();
  n.haptics = s.haptics();
  n.sounds = s.sounds();
  // Keeps two decimals: 0.4567 becomes 45.67, then 46, then 0.46.
  n.volume = std::round(s.volume() * 100.0) / 100.0;
  n.systemNotifications = s.systemNotifications();
  n.doneAfter = s.doneAfter();
  n.limitWarn = s.limitWarn();
  n.lockScreen = s.lockScreen();
  n.lockShows = sortedRaw(s.lockShows());
  n.badges = s.badges();
  n.lockOwnBadges = s.lockOwnBadges();
  n.lockBadges = s.lockBadges();
  n.toolIcons = s.toolIcons();
  // At most the first twelve go out. apply() checks tool names against the full list in the
  // settings and never writes this one back.
  n.seenTools = s.seenTools().mid(0, 12);
  return n;
}

// Upper case gives a colour one spelling: "#ff8800" and "#FF8800" both come out as "#FF8800" and
// compare equal.
std::optional<QString> SyncNotch::hex(const QString& text) {
  static const QRegularExpression colour(QStringLiteral("^#[0-9A-Fa-f]{6}$"));
  if (!colour.match(text).hasMatch()) return std::nullopt;
  return text.toUpper();
}

QList<Badge> SyncNotch::clean(const QList<Badge>& sent, const QList<Badge>& kept,
                              const SpriteCheck& knownSprite) {
  QList<Badge> out;
  int left = 0, right = 0;
  for (const Badge& s : sent) {
    // A repeated id passes as sent; each copy takes the picture of the first kept badge of that id.
    int& side = s.right ? right : left;
    // Each side has its own count: of five badges on the right and one on the left, the fifth on
    // the right is dropped and the left one stays.
    if (side >= 4) continue;
    ++side;
    Badge b = s;
    const auto keptIt = std::find_if(kept.begin(), kept.end(), [&](const Badge& k) { return k.id == s.id; });
    // These three fields come from the kept badge or are emptied; whatever was sent in them is
    // overwritten.
    b.image = keptIt != kept.end() ? keptIt->image : std::nullopt;
    b.frames = keptIt != kept.end() ? keptIt->frames : std::nullopt;
    b.fps = keptIt != kept.end() ? keptIt->fps : std::nullopt;
    // An empty knownSprite counts as knowing no sprite. Only the sprite is dropped, the badge
    // stays.
    if (b.sprite && !(knownSprite && knownSprite(*b.sprite))) b.sprite.reset();
    b.symbol = firstGraphemes(b.symbol, 60);
    if (b.text) {
      const QString t = firstGraphemes(*b.text, 4);
      // Empty text becomes no text at all, so there is one form for it.
      b.text = t.isEmpty() ? std::nullopt : std::optional<QString>(t);
    }
    // A colour that hex() refuses is removed without dropping the badge.
    if (b.color) b.color = hex(*b.color);
    if (b.fg) b.fg = hex(*b.fg);
    out << b;
  }
  return out;
}

// A raw text that fromRaw() does not know yields nothing and leaves the current value as it is.
void SyncNotch::apply(AppSettings& s, const SpriteCheck& knownSprite) const {
  if (auto v = fromRaw<NotchSize>(size); v && *v != s.size()) s.setSize(*v);
  if (auto v = fromRaw<ExpandMode>(expandMode); v && *v != s.expandMode()) s.setExpandMode(*v);
  {
    // The accent is a name from a list, not an enum value, so it is looked up there.
    const QList<Accent> accents = AppSettings::accents();
    const bool known =
        std::any_of(accents.begin(), accents.end(), [&](const Accent& a) { return a.name == accent; });
    if (known && accent != s.accent()) s.setAccent(accent);
  }
  if (auto v = hex(customAccent); v && *v != s.customAccent()) s.setCustomAccent(*v);
  if (auto v = fromRaw<NotchBackground>(background); v && *v != s.background()) s.setBackground(*v);
  if (auto v = hex(gradientA); v && *v != s.gradientA()) s.setGradientA(*v);
  if (auto v = hex(gradientB); v && *v != s.gradientB()) s.setGradientB(*v);
  if (auto v = fromRaw<ToastStyle>(toastStyle); v && *v != s.toastStyle()) s.setToastStyle(*v);
  if (auto v = fromRaw<Motion>(motion); v && *v != s.motion()) s.setMotion(*v);
  {
    // Unknown and repeated modules are skipped, then the ones not sent are added at the end. With
    // modules A, B and C, a sent "C, A, C" gives C, A, B. If nothing known was sent, the current
    // order stays.
    ModuleList list;
    for (const QString& raw : modules)
      if (auto m = ModuleID::fromRaw(raw); m && !list.contains(*m)) list << *m;
    if (!list.isEmpty()) {
      for (ModuleID m : ModuleID::allCases())
        if (!list.contains(m)) list << m;
      if (list != s.modules()) s.setModules(list);
    }
  }
  {
    // Unlike the module order, an empty result is accepted here: it means that no module is
    // disabled.
    ModuleSet set;
    for (const QString& raw : disabled)
      if (auto m = ModuleID::fromRaw(raw)) set.insert(*m);
    if (set != s.disabled()) s.setDisabled(set);
  }
  {
    // The map replaces the old one whole, so a module left out loses its placement. Both the key
    // and the value must be known.
    StringMap map;
    for (auto it = placements.begin(); it != placements.end(); ++it)
      if (ModuleID::fromRaw(it.key()) && fromRaw<Placement>(it.value())) map.insert(it.key(), it.value());
    if (map != s.placements()) s.setPlacements(map);
  }
  if (haptics != s.haptics()) s.setHaptics(haptics);
  if (sounds != s.sounds()) s.setSounds(sounds);
  // std::clamp lets NaN through, and NaN differs from everything, so without this test it would be
  // stored.
  if (std::isfinite(volume)) {
    const double v = std::clamp(volume, 0.0, 1.0);
    if (v != s.volume()) s.setVolume(v);
  }
  if (systemNotifications != s.systemNotifications()) s.setSystemNotifications(systemNotifications);
  if (std::isfinite(doneAfter)) {
    // 5000 becomes 3600 and -3 becomes 0.
    const double v = std::clamp(doneAfter, kDoneAfterMin, kDoneAfterMax);
    if (v != s.doneAfter()) s.setDoneAfter(v);
  }
  if (std::isfinite(limitWarn)) {
    const double v = std::clamp(limitWarn, 50.0, 100.0);
    if (v != s.limitWarn()) s.setLimitWarn(v);
  }
  if (lockScreen != s.lockScreen()) s.setLockScreen(lockScreen);
  {
    LockContentSet set;
    for (const QString& raw : lockShows)
      if (auto c = fromRaw<LockContent>(raw)) set.insert(*c);
    if (set != s.lockShows()) s.setLockShows(set);
  }
  // The current badges are passed as `kept`, so a badge that comes back with the same id keeps its
  // picture.
  if (auto v = clean(badges, s.badges(), knownSprite); v != s.badges()) s.setBadges(v);
  if (lockOwnBadges != s.lockOwnBadges()) s.setLockOwnBadges(lockOwnBadges);
  if (auto v = clean(lockBadges, s.lockBadges(), knownSprite); v != s.lockBadges()) s.setLockBadges(v);
  {
    // Pictures are looked up among the icons of all tools, so an icon moved from one tool to
    // another keeps its own.
    const QList<Badge> current = s.toolIcons().values();
    BadgeMap map;
    for (auto it = toolIcons.begin(); it != toolIcons.end(); ++it) {
      if (!s.seenTools().contains(it.key())) continue;
      // Cleaned one at a time, so the limit of four a side does not apply across tools.
      const QList<Badge> one = clean({it.value()}, current, knownSprite);
      if (!one.isEmpty()) map.insert(it.key(), one.first());
    }
    // A tool missing from the sent map loses its icon, as the map is replaced whole.
    if (map != s.toolIcons()) s.setToolIcons(map);
  }
}
