#pragma once
#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <optional>

// What the application and the fan helper say to each other over the helper's Unix socket: every
// message is a 4-byte big-endian length followed by that many bytes of one JSON object.
//   request:  {"id": n, "command": "fans"|"heartbeat"|"setFan"|"setAuto", "fan": i, "rpm": r}
//   reply:    {"id": n, "reply": null | sentence}, and for "fans" {"id": n, "fans": [readings]}
//   bad request: {"id": n, "error": text}
namespace HelperProtocol {
inline constexpr int kMaxFrame = 64 * 1024;
inline constexpr char kServiceName[] = "com.quillmaren.fanhelper";
inline constexpr char kDefaultSocket[] = "/run/quillmaren-fanhelper.sock";

// The helper's exact sentences; the application compares the heat sentence literally.
inline const QString kHeartbeatExpired = QStringLiteral("Fan heartbeat expired");
inline const QString kSensorsUnavailable = QStringLiteral("Temperature sensors unavailable");
inline const QString kHeatPaused = QStringLiteral("Fan control paused until every sensor is below 85\u00B0C");
inline const QString kFanUnavailable = QStringLiteral("Fan unavailable");
inline const QString kRefusedControl = QStringLiteral("SMC refused fan control");
inline const QString kRefusedTarget = QStringLiteral("SMC refused fan target");
inline const QString kRefusedAutomatic = QStringLiteral("SMC refused automatic mode");

QByteArray frame(const QJsonObject& message);

// Collects bytes from a stream and hands out whole messages.
class FrameReader {
 public:
  void append(const QByteArray& bytes) { buffer_ += bytes; }
  // The next whole message; nothing while incomplete. A frame that is too large or not a JSON
  // object makes the stream broken for good.
  std::optional<QJsonObject> next();
  bool broken() const { return broken_; }

 private:
  QByteArray buffer_;
  bool broken_ = false;
};

// An argument that is a JSON number with no fraction, as a 64-bit integer; nothing otherwise.
std::optional<qint64> integerArgument(const QJsonObject& message, const char* key);
}  // namespace HelperProtocol
