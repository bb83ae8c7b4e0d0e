/*
 * Converts the exportable settings between three forms: JSON bytes, a Profile value and the live
 * AppSettings. Export runs profile(), toJson(), encode(); import runs decode(), fromJson(),
 * setProfile(). Decoding is all or nothing, while setProfile() is lenient and drops or replaces
 * names it does not know.
 */
#include "settings/Profile.h"

#include "platform/Json.h"
#include "settings/AppSettings.h"

#include <QJsonArray>

namespace {

QJsonObject textMap(const QMap<QString, QString>& map) {
  QJsonObject o;
  for (auto it = map.begin(); it != map.end(); ++it) o.insert(it.key(), it.value());
  return o;
}

// An object whose every value is a string; anything else fails the decoder.
QMap<QString, QString> readTextMap(StrictObject& d, const QString& key) {
  QMap<QString, QString> out;
  const QJsonObject o = d.obj(key);
  for (auto it = o.begin(); it != o.end(); ++it) {
    // One wrong value rejects the whole profile, not just its entry: {"a": "x", "b": 3} fails at
    // b. The empty map returned here is no error sign in itself; fromJson() learns of the failure
    // through d.ok().
    if (!it.value().isString()) {
      d.fail();
      return {};
    }
    out.insert(it.key(), it.value().toString());
  }
  return out;
}

}  // namespace

// Each key must match the one read in fromJson(), which expects all of them. Adding a field means
// changing both.
QJsonObject Profile::toJson() const {
  return QJsonObject{
      {QStringLiteral("modules"), QJsonArray::fromStringList(modules)},
      {QStringLiteral("disabled"), QJsonArray::fromStringList(disabled)},
      {QStringLiteral("expandMode"), expandMode},
      {QStringLiteral("hoverDelay"), hoverDelay},
      {QStringLiteral("haptics"), haptics},
      {QStringLiteral("sounds"), sounds},
      {QStringLiteral("systemNotifications"), systemNotifications},
      {QStringLiteral("size"), size},
      {QStringLiteral("accent"), accent},
      {QStringLiteral("customAccent"), customAccent},
      {QStringLiteral("menuBarIcon"), menuBarIcon},
      {QStringLiteral("doneAfter"), doneAfter},
      {QStringLiteral("limitWarn"), limitWarn},
      {QStringLiteral("background"), rawValue(background)},
      {QStringLiteral("gradientA"), gradientA},
      {QStringLiteral("gradientB"), gradientB},
      {QStringLiteral("toastStyle"), rawValue(toastStyle)},
      {QStringLiteral("motion"), rawValue(motion)},
      {QStringLiteral("moduleColors"), textMap(moduleColors)},
      {QStringLiteral("placements"), textMap(placements)},
      {QStringLiteral("soundMap"), textMap(soundMap)},
      {QStringLiteral("volume"), volume},
  };
}

std::optional<Profile> Profile::fromJson(const QJsonObject& object) {
  StrictObject d(object);
  Profile p;
  p.modules = d.strList(QStringLiteral("modules"));
  p.disabled = d.strList(QStringLiteral("disabled"));
  // Kept as free text, as is size, so an unknown word gets through here and is settled in
  // setProfile().
  p.expandMode = d.str(QStringLiteral("expandMode"));
  p.hoverDelay = d.num(QStringLiteral("hoverDelay"));
  p.haptics = d.boolean(QStringLiteral("haptics"));
  p.sounds = d.boolean(QStringLiteral("sounds"));
  p.systemNotifications = d.boolean(QStringLiteral("systemNotifications"));
  p.size = d.str(QStringLiteral("size"));
  p.accent = d.str(QStringLiteral("accent"));
  p.customAccent = d.str(QStringLiteral("customAccent"));
  p.menuBarIcon = d.boolean(QStringLiteral("menuBarIcon"));
  p.doneAfter = d.num(QStringLiteral("doneAfter"));
  p.limitWarn = d.num(QStringLiteral("limitWarn"));
  p.background = d.enumValue(QStringLiteral("background"), fromRaw<NotchBackground>, NotchBackground::black);
  p.gradientA = d.str(QStringLiteral("gradientA"));
  p.gradientB = d.str(QStringLiteral("gradientB"));
  p.toastStyle = d.enumValue(QStringLiteral("toastStyle"), fromRaw<ToastStyle>, ToastStyle::island);
  p.motion = d.enumValue(QStringLiteral("motion"), fromRaw<Motion>, Motion::bouncy);
  p.moduleColors = readTextMap(d, QStringLiteral("moduleColors"));
  p.placements = readTextMap(d, QStringLiteral("placements"));
  p.soundMap = readTextMap(d, QStringLiteral("soundMap"));
  p.volume = d.num(QStringLiteral("volume"));
  // Errors collect in d while the fields are read, so this one test covers them all. Until it
  // passes, p may hold filler values and must not leave the function.
  if (!d.ok()) return std::nullopt;
  return p;
}

QByteArray Profile::encode() const {
  return writeJsonSortedPretty(toJson());
}

std::optional<Profile> Profile::decode(const QByteArray& bytes) {
  const auto object = parseJsonObject(bytes);
  // Broken JSON and a well-formed object with wrong fields both end as an empty result, so the
  // caller cannot tell them apart.
  if (!object) return std::nullopt;
  return fromJson(*object);
}

// The store's side of the profile lives here with the file form.

Profile AppSettings::profile() const {
  Profile p;
  // Keeps the user's order and any repeats, which setProfile() restores as they are.
  for (ModuleID m : modules()) p.modules.append(m.rawValue());
  // A set has no order of its own; catalogue order keeps exported files stable.
  for (ModuleID m : ModuleID::allCases())
    if (disabled().contains(m)) p.disabled.append(m.rawValue());
  p.expandMode = rawValue(expandMode());
  p.hoverDelay = hoverDelay();
  p.haptics = haptics();
  p.sounds = sounds();
  p.systemNotifications = systemNotifications();
  p.size = rawValue(size());
  p.accent = accent();
  p.customAccent = customAccent();
  p.menuBarIcon = menuBarIcon();
  p.doneAfter = doneAfter();
  p.limitWarn = limitWarn();
  p.background = background();
  p.gradientA = gradientA();
  p.gradientB = gradientB();
  p.toastStyle = toastStyle();
  p.motion = motion();
  p.moduleColors = moduleColors();
  p.placements = placements();
  p.soundMap = soundMap();
  p.volume = volume();
  return p;
}

void AppSettings::setProfile(const Profile& p) {
  // For example, the names timer, agents, xyz, timer give timer, agents, timer: the unknown one is
  // dropped. The 14 modules not named are then added, which makes 17 entries.
  ModuleList order;
  // The profile's order as it stands (a repeated id stays repeated); missing modules follow in
  // catalogue order.
  for (const QString& raw : p.modules)
    if (auto m = ModuleID::fromRaw(raw)) order.append(*m);
  for (ModuleID m : ModuleID::allCases())
    if (!order.contains(m)) order.append(m);
  // Assigned before the disabled set, so listeners to this change still see the old on/off state
  // with the new order.
  setModules(order);

  // Starts from an empty set, so the profile replaces the current choice instead of adding to it.
  // A module the profile does not list as disabled, including one it has never heard of, ends up
  // on.
  ModuleSet off;
  for (const QString& raw : p.disabled)
    if (auto m = ModuleID::fromRaw(raw)) off.insert(*m);
  setDisabled(off);

  // An exact match: "click" selects click, and anything else, even "Click" or an empty string,
  // becomes hover. The size below works the same way, with compact as the fallback.
  setExpandMode(p.expandMode == QStringLiteral("click") ? ExpandMode::click : ExpandMode::hover);
  setHoverDelay(p.hoverDelay);
  setHaptics(p.haptics);
  setSounds(p.sounds);
  setSystemNotifications(p.systemNotifications);
  setSize(p.size == QStringLiteral("regular") ? NotchSize::regular : NotchSize::compact);
  setAccent(p.accent);
  setCustomAccent(p.customAccent);
  setMenuBarIcon(p.menuBarIcon);
  setDoneAfter(p.doneAfter);
  setLimitWarn(p.limitWarn);
  setBackground(p.background);
  setGradientA(p.gradientA);
  setGradientB(p.gradientB);
  setToastStyle(p.toastStyle);
  setMotion(p.motion);
  // Unlike the two module lists above, the maps are handed over unfiltered, so entries under
  // unknown names are passed on. Each one replaces the current map, and an empty map in the
  // profile clears it.
  setModuleColors(p.moduleColors);
  setPlacements(p.placements);
  setSoundMap(p.soundMap);
  setVolume(p.volume);
}
