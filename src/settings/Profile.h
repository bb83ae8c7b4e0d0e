#pragma once
#include "model/Choices.h"

#include <QByteArray>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

// The exportable settings profile: 22 preferences carried from one machine to another. The file
// is one JSON object keyed by the field names, all required, other keys ignored. Only the notch
// background, toast style and motion are checked against their raw values; every other text is
// taken as it comes.
struct Profile {
  QStringList modules;
  QStringList disabled;
  QString expandMode;
  double hoverDelay = 0;
  bool haptics = false;
  bool sounds = false;
  bool systemNotifications = false;
  QString size;
  QString accent;
  QString customAccent;
  bool menuBarIcon = false;
  double doneAfter = 0;
  double limitWarn = 0;
  NotchBackground background = NotchBackground::black;
  QString gradientA;
  QString gradientB;
  ToastStyle toastStyle = ToastStyle::island;
  Motion motion = Motion::bouncy;
  QMap<QString, QString> moduleColors;
  QMap<QString, QString> placements;
  QMap<QString, QString> soundMap;
  double volume = 0;

  bool operator==(const Profile&) const = default;

  QJsonObject toJson() const;
  // Nothing when a key is missing, a value has the wrong JSON type or an enumeration is unknown.
  static std::optional<Profile> fromJson(const QJsonObject& object);

  // The file's bytes: pretty-printed with sorted keys.
  QByteArray encode() const;
  // Nothing when the bytes are not one JSON object or fromJson refuses it.
  static std::optional<Profile> decode(const QByteArray& bytes);
};
