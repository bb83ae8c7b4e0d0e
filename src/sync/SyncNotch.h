#pragma once
#include "model/Badge.h"

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class AppSettings;

// The phone-editable copy of 25 notch preferences. Choices travel as raw texts so that a value a
// phone sends which this side does not know still decodes (and is then skipped when applied).
struct SyncNotch {
  QString size;
  QString expandMode;
  QString accent;
  QString customAccent;
  QString background;
  QString gradientA;
  QString gradientB;
  QString toastStyle;
  QString motion;
  QStringList modules;
  QStringList disabled;
  QMap<QString, QString> placements;
  bool haptics = false;
  bool sounds = false;
  double volume = 0;
  bool systemNotifications = false;
  double doneAfter = 0;
  double limitWarn = 0;
  bool lockScreen = false;
  QStringList lockShows;
  QList<Badge> badges;
  bool lockOwnBadges = false;
  QList<Badge> lockBadges;
  QMap<QString, Badge> toolIcons;
  QStringList seenTools;

  bool operator==(const SyncNotch&) const = default;
  QJsonObject toJson() const;
  // All 25 keys required with their exact JSON types; unknown keys ignored.
  static std::optional<SyncNotch> fromJson(const QJsonValue& value);

  // Whether the sprite catalogue holds an id.
  using SpriteCheck = std::function<bool(const QString& id)>;

  static SyncNotch of(const AppSettings& settings);
  // Writes the accepted values one property at a time, each only when it differs.
  void apply(AppSettings& settings, const SpriteCheck& knownSprite) const;
  // At most four badges a side, one per id; no paths or frame data from the phone, known sprites only.
  static QList<Badge> clean(const QList<Badge>& sent, const QList<Badge>& kept,
                            const SpriteCheck& knownSprite);
  // "#" and six hexadecimal digits, returned in upper case; nothing for anything else.
  static std::optional<QString> hex(const QString& text);
};
