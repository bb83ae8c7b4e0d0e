// Default pictures of a tool when the user chose none: an application icon and a symbol.
#include "watchers/DevRules.h"

#include "model/Presets.h"

#include <QHash>

namespace DevRules {

std::optional<QString> appIcon(const QString& tool) {
  // Desktop-file ids of the applications as their Linux packages install them: Android Studio's
  // own desktop entry, the Docker Desktop and Unity Hub packages, Debian's blender and handbrake.
  // Xcode's tools and Ollama have no desktop application on Linux, so they draw their symbol.
  static const QHash<QString, QString> icons = {
      {QStringLiteral("Gradle"), QString::fromLatin1(LinuxApp::androidStudio)},
      {QStringLiteral("Docker"), QString::fromLatin1(LinuxApp::docker)},
      {QStringLiteral("Podman"), QString::fromLatin1(LinuxApp::docker)},
      {QStringLiteral("Unity"), QString::fromLatin1(LinuxApp::unityHub)},
      {QStringLiteral("Blender"), QString::fromLatin1(LinuxApp::blender)},
      {QStringLiteral("HandBrake"), QString::fromLatin1(LinuxApp::handBrake)},
  };
  auto it = icons.constFind(tool);
  if (it == icons.cend()) return std::nullopt;
  return *it;
}

QString defaultSymbol(const QString& tool) {
  if (tool == QLatin1String("GitLab Runner") || tool == QLatin1String("GitHub Actions"))
    return QStringLiteral("server.rack");
  if (tool == QStringLiteral("Tải file") || tool == QLatin1String("curl") || tool == QLatin1String("wget") ||
      tool == QLatin1String("yt-dlp"))
    return QStringLiteral("arrow.down.circle.fill");
  if (tool == QLatin1String("ffmpeg") || tool == QLatin1String("HandBrake"))
    return QStringLiteral("film.stack");
  if (tool == QLatin1String("Git")) return QStringLiteral("arrow.triangle.branch");
  return QStringLiteral("hammer.fill");
}

}  // namespace DevRules
