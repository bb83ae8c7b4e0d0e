#pragma once
#include "platform/AudioSystem.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// One sample of what uses the microphone and the camera.
struct SensorState {
  // Desktop-file ids (a recorder without an entry by its program name), without this application,
  // no repeats, ascending.
  QStringList micApps;
  bool camera = false;
  bool micMuted = false;
  bool operator==(const SensorState&) const = default;
};

// The call in progress.
struct CallInfo {
  QString app;
  QDateTime since;
  bool video = false;
  bool muted = false;
  bool operator==(const CallInfo&) const = default;
};

namespace Sensors {
// Call applications by desktop-file id, with their display names; browsers among them rank last.
const QList<std::pair<QString, QString>>& callApps();
bool isCallApp(const QString& id);
bool isCallBrowser(const QString& id);

// The call application among the ids (a native one before a browser), or nothing.
std::optional<QString> callApp(const QStringList& ids);
// The application an audio client belongs to: its program or helper id mapped to a desktop-file
// id the system knows (or a call application's), or nothing.
std::optional<QString> appID(const QString& identifier);
// The display name of an application id: the call table's, else the desktop entry's, else the id.
QString name(const QString& id);

// The sample from the sound server's clients and the camera scan.
SensorState state(const QList<AudioClient>& recording, bool micMuted, bool camera);
}  // namespace Sensors
