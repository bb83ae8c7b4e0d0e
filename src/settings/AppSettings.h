/*
 * Holds the live values of the user's settings and exposes them as Qt properties, so that views
 * can bind to them. Control runs in a loop: a caller assigns through a setter, the matching signal
 * goes out, and listeners fetch the new value through the getter. Order and on/off state of the
 * modules are separate settings, a list and a set, which the module helpers combine. profile() and
 * setProfile() carry 22 of the 34 writable settings to and from the exportable form; the other 12
 * stay out of it.
 */
#pragma once
#include "model/Badge.h"
#include "model/Choices.h"
#include "model/Theme.h"
#include "settings/ModuleID.h"

#include <QColor>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class Prefs;
// Declared but not defined here, which is enough for a by-value return type in a declaration. Code
// that calls profile() has to include the full definition itself.
struct Profile;

using StringMap = QMap<QString, QString>;
using ModuleList = QList<ModuleID>;
using ModuleSet = QSet<ModuleID>;
using LockContentSet = QSet<LockContent>;
using BadgeList = QList<Badge>;
using BadgeMap = QMap<QString, Badge>;

// Every user preference, kept in the standard preference domain. Each assignment notifies (even
// when the value is unchanged) and is then written at once; there is no save step. Main thread only.
class AppSettings : public QObject {
  Q_OBJECT
  Q_PROPERTY(ModuleList modules READ modules WRITE setModules NOTIFY modulesChanged)
  Q_PROPERTY(ModuleSet disabled READ disabled WRITE setDisabled NOTIFY disabledChanged)
  Q_PROPERTY(ExpandMode expandMode READ expandMode WRITE setExpandMode NOTIFY expandModeChanged)
  Q_PROPERTY(double hoverDelay READ hoverDelay WRITE setHoverDelay NOTIFY hoverDelayChanged)
  Q_PROPERTY(bool haptics READ haptics WRITE setHaptics NOTIFY hapticsChanged)
  Q_PROPERTY(bool systemLoad READ systemLoad WRITE setSystemLoad NOTIFY systemLoadChanged)
  Q_PROPERTY(bool sounds READ sounds WRITE setSounds NOTIFY soundsChanged)
  Q_PROPERTY(bool systemNotifications READ systemNotifications WRITE setSystemNotifications NOTIFY
                 systemNotificationsChanged)
  Q_PROPERTY(NotchSize size READ size WRITE setSize NOTIFY sizeChanged)
  Q_PROPERTY(QString accent READ accent WRITE setAccent NOTIFY accentChanged)
  Q_PROPERTY(bool menuBarIcon READ menuBarIcon WRITE setMenuBarIcon NOTIFY menuBarIconChanged)
  Q_PROPERTY(bool onboardingDone READ onboardingDone WRITE setOnboardingDone NOTIFY onboardingDoneChanged)
  Q_PROPERTY(double doneAfter READ doneAfter WRITE setDoneAfter NOTIFY doneAfterChanged)
  Q_PROPERTY(double limitWarn READ limitWarn WRITE setLimitWarn NOTIFY limitWarnChanged)
  Q_PROPERTY(QString customAccent READ customAccent WRITE setCustomAccent NOTIFY customAccentChanged)
  Q_PROPERTY(NotchBackground background READ background WRITE setBackground NOTIFY backgroundChanged)
  Q_PROPERTY(QString gradientA READ gradientA WRITE setGradientA NOTIFY gradientAChanged)
  Q_PROPERTY(QString gradientB READ gradientB WRITE setGradientB NOTIFY gradientBChanged)
  Q_PROPERTY(ToastStyle toastStyle READ toastStyle WRITE setToastStyle NOTIFY toastStyleChanged)
  Q_PROPERTY(Motion motion READ motion WRITE setMotion NOTIFY motionChanged)
  Q_PROPERTY(StringMap moduleColors READ moduleColors WRITE setModuleColors NOTIFY moduleColorsChanged)
  Q_PROPERTY(StringMap placements READ placements WRITE setPlacements NOTIFY placementsChanged)
  Q_PROPERTY(StringMap soundMap READ soundMap WRITE setSoundMap NOTIFY soundMapChanged)
  Q_PROPERTY(double volume READ volume WRITE setVolume NOTIFY volumeChanged)
  Q_PROPERTY(bool lockScreen READ lockScreen WRITE setLockScreen NOTIFY lockScreenChanged)
  Q_PROPERTY(LockContentSet lockShows READ lockShows WRITE setLockShows NOTIFY lockShowsChanged)
  Q_PROPERTY(BadgeList badges READ badges WRITE setBadges NOTIFY badgesChanged)
  Q_PROPERTY(bool lockOwnBadges READ lockOwnBadges WRITE setLockOwnBadges NOTIFY lockOwnBadgesChanged)
  Q_PROPERTY(BadgeList lockBadges READ lockBadges WRITE setLockBadges NOTIFY lockBadgesChanged)
  Q_PROPERTY(BadgeMap toolIcons READ toolIcons WRITE setToolIcons NOTIFY toolIconsChanged)
  Q_PROPERTY(QStringList seenTools READ seenTools WRITE setSeenTools NOTIFY seenToolsChanged)
  Q_PROPERTY(bool lockIconRight READ lockIconRight WRITE setLockIconRight NOTIFY lockIconRightChanged)
  Q_PROPERTY(bool lockBatteryLeft READ lockBatteryLeft WRITE setLockBatteryLeft NOTIFY lockBatteryLeftChanged)
  Q_PROPERTY(bool lockAuth READ lockAuth WRITE setLockAuth NOTIFY lockAuthChanged)
  Q_PROPERTY(int iconSize READ iconSize NOTIFY sizeChanged)

 public:
  // The one instance the application uses, made on first use.
  static AppSettings& shared();
  // A separate instance read from the current preferences, for tests and the self-check.
  static std::unique_ptr<AppSettings> makeDetached();
  ~AppSettings() override;

  // The eight accent choices, titles translated at each read.
  static QList<Accent> accents();

  // The container and string getters return references into this object, not copies. A loop over
  // modules() must not call setModules() in its body, because the list would change under the
  // iterator; take a copy first, which is cheap with Qt's shared containers.
  const ModuleList& modules() const { return modules_; }
  const ModuleSet& disabled() const { return disabled_; }
  ExpandMode expandMode() const { return expandMode_; }
  double hoverDelay() const { return hoverDelay_; }
  bool haptics() const { return haptics_; }
  bool systemLoad() const { return systemLoad_; }
  bool sounds() const { return sounds_; }
  bool systemNotifications() const { return systemNotifications_; }
  NotchSize size() const { return size_; }
  const QString& accent() const { return accent_; }
  bool menuBarIcon() const { return menuBarIcon_; }
  bool onboardingDone() const { return onboardingDone_; }
  double doneAfter() const { return doneAfter_; }
  double limitWarn() const { return limitWarn_; }
  const QString& customAccent() const { return customAccent_; }
  NotchBackground background() const { return background_; }
  const QString& gradientA() const { return gradientA_; }
  const QString& gradientB() const { return gradientB_; }
  ToastStyle toastStyle() const { return toastStyle_; }
  Motion motion() const { return motion_; }
  // These maps are plain text on both sides, so their types do not stop a key that names no known
  // module or a value that names no known choice. Code that reads an entry must be ready for both.
  const StringMap& moduleColors() const { return moduleColors_; }
  const StringMap& placements() const { return placements_; }
  const StringMap& soundMap() const { return soundMap_; }
  double volume() const { return volume_; }
  bool lockScreen() const { return lockScreen_; }
  const LockContentSet& lockShows() const { return lockShows_; }
  const BadgeList& badges() const { return badges_; }
  bool lockOwnBadges() const { return lockOwnBadges_; }
  const BadgeList& lockBadges() const { return lockBadges_; }
  const BadgeMap& toolIcons() const { return toolIcons_; }
  const QStringList& seenTools() const { return seenTools_; }
  bool lockIconRight() const { return lockIconRight_; }
  bool lockBatteryLeft() const { return lockBatteryLeft_; }
  bool lockAuth() const { return lockAuth_; }

  void setModules(const ModuleList& v);
  // Takes the complete set of modules that are off, not a change to it. To switch a single module,
  // use set(), which works out the new set first.
  void setDisabled(const ModuleSet& v);
  void setExpandMode(ExpandMode v);
  void setHoverDelay(double v);
  void setHaptics(bool v);
  void setSystemLoad(bool v);
  void setSounds(bool v);
  void setSystemNotifications(bool v);
  // Also moves iconSize, which has no field or signal of its own: its property names sizeChanged
  // as its notifier, so bindings to either one refresh together.
  void setSize(NotchSize v);
  void setAccent(const QString& v);
  void setMenuBarIcon(bool v);
  // Not part of the profile, so importing a settings file leaves this flag as it was. The same
  // holds for setSystemLoad().
  void setOnboardingDone(bool v);
  void setDoneAfter(double v);
  void setLimitWarn(double v);
  void setCustomAccent(const QString& v);
  void setBackground(NotchBackground v);
  void setGradientA(const QString& v);
  void setGradientB(const QString& v);
  void setToastStyle(ToastStyle v);
  void setMotion(Motion v);
  // The map setters replace the whole map. To change one entry, copy the current map, edit the
  // copy and assign it; passing a map with just the new entry drops all the others.
  void setModuleColors(const StringMap& v);
  void setPlacements(const StringMap& v);
  void setSoundMap(const StringMap& v);
  void setVolume(double v);
  // From here to setLockAuth() the settings are absent from the profile: neither profile() nor
  // setProfile() touches them. A new setting that should travel with exported files must be added
  // to Profile, to both JSON directions and to both of those methods.
  void setLockScreen(bool v);
  void setLockShows(const LockContentSet& v);
  void setBadges(const BadgeList& v);
  void setLockOwnBadges(bool v);
  void setLockBadges(const BadgeList& v);
  void setToolIcons(const BadgeMap& v);
  void setSeenTools(const QStringList& v);
  void setLockIconRight(bool v);
  void setLockBatteryLeft(bool v);
  void setLockAuth(bool v);

  // A module is on while it is not in `disabled`.
  bool on(ModuleID m) const;
  // Switches a module on or off by assigning the changed set to `disabled`.
  void set(ModuleID m, bool on);
  // `modules` in order, keeping the enabled ones (a repeated module stays repeated).
  ModuleList activeModules() const;
  // The result is not optional, unlike that of color(), so a caller gets a usable placement for
  // any module and cannot tell from it whether one was chosen.
  Placement placement(ModuleID m) const;
  // An empty result means there is no colour to offer for the module, and the caller has to bring
  // its own. The same goes for accentColor().
  std::optional<QColor> color(ModuleID m) const;
  std::optional<QColor> accentColor() const;
  // 20 for the regular size, 16 for the compact one.
  int iconSize() const;
  // Assigns the theme's background, gradient, accent, custom accent, toast style and motion.
  void apply(const Theme& theme);
  // Replaces the sound map with the built-in pack of that name; an unknown name changes nothing.
  void applyPack(const QString& name);

  // Sound-pack import: nothing on success, else a translated message. Defined with the import.
  std::optional<QString> importSounds(const QString& path);
  // The exportable settings profile. Defined with the profile.
  Profile profile() const;
  // Goes through the setters one field at a time, so listeners are told field by field and can see
  // new values next to old ones until the call returns.
  void setProfile(const Profile& profile);

 Q_SIGNALS:
  // The signals carry no value, so a slot reads the getter. As an assignment notifies even without
  // a change, a directly connected slot that assigns the same setting again would call itself
  // without end unless it compares first.
  void modulesChanged();
  void disabledChanged();
  void expandModeChanged();
  void hoverDelayChanged();
  void hapticsChanged();
  void systemLoadChanged();
  void soundsChanged();
  void systemNotificationsChanged();
  void sizeChanged();
  void accentChanged();
  void menuBarIconChanged();
  void onboardingDoneChanged();
  void doneAfterChanged();
  void limitWarnChanged();
  void customAccentChanged();
  void backgroundChanged();
  void gradientAChanged();
  void gradientBChanged();
  void toastStyleChanged();
  void motionChanged();
  void moduleColorsChanged();
  void placementsChanged();
  void soundMapChanged();
  void volumeChanged();
  void lockScreenChanged();
  void lockShowsChanged();
  void badgesChanged();
  void lockOwnBadgesChanged();
  void lockBadgesChanged();
  void toolIconsChanged();
  void seenToolsChanged();
  void lockIconRightChanged();
  void lockBatteryLeftChanged();
  void lockAuthChanged();

 private:
  // Private, so instances come from shared() or makeDetached(). std::make_unique cannot reach this
  // constructor, which matters when changing how the detached instance is built.
  explicit AppSettings(Prefs& prefs);
  void load();
  void importOutsideSounds();
  void migrateLegacyBadge();
  // Writes a value; a stored value that could not be read is first kept under a side key.
  void write(const QString& key, const QVariant& value);
  void markUnreadable(const QString& key);

  // A reference, not owned: the Prefs object must outlive this one.
  Prefs& prefs_;
  // A key has to be noted here while reading, before the first assignment to it; otherwise write()
  // would replace the stored value without keeping it.
  QSet<QString> unreadable_;  // keys whose stored value could not be read at start

  // Starts empty, unlike the scalar fields below, which carry their defaults here. Until a list is
  // assigned there is no module order, and activeModules() has nothing to keep.
  ModuleList modules_;
  // Holds what is off, not what is on, so a module that nobody has mentioned yet, such as one
  // added to the catalogue later, counts as on.
  ModuleSet disabled_;
  ExpandMode expandMode_ = ExpandMode::hover;
  double hoverDelay_ = 0.15;
  bool haptics_ = true;
  bool systemLoad_ = true;
  bool sounds_ = true;
  bool systemNotifications_ = true;
  // With this default iconSize() gives 16. setProfile() also falls back to compact for an unknown
  // size name, so keep the two in step.
  NotchSize size_ = NotchSize::compact;
  QString accent_ = QStringLiteral("auto");
  bool menuBarIcon_ = true;
  bool onboardingDone_ = false;
  double doneAfter_ = 30;
  double limitWarn_ = 80;
  // Kept apart from accent_, and the profile carries both, so the custom colour has a value even
  // while accent_ is "auto".
  QString customAccent_ = QStringLiteral("#FF9F0A");
  NotchBackground background_ = NotchBackground::black;
  // Both gradient colours hold a value whatever background_ is, and the profile exports them even
  // when the background is black.
  QString gradientA_ = QStringLiteral("#1E1B4B");
  QString gradientB_ = QStringLiteral("#000000");
  ToastStyle toastStyle_ = ToastStyle::island;
  Motion motion_ = Motion::bouncy;
  StringMap moduleColors_;
  StringMap placements_;
  StringMap soundMap_;
  double volume_ = 0.8;
  bool lockScreen_ = true;
  // Starts with one element. An empty set is a valid value of its own and differs from this
  // default.
  LockContentSet lockShows_{LockContent::lock};
  BadgeList badges_;
  bool lockOwnBadges_ = false;
  BadgeList lockBadges_;
  BadgeMap toolIcons_;
  QStringList seenTools_;
  bool lockIconRight_ = false;
  bool lockBatteryLeft_ = false;
  bool lockAuth_ = true;
};
