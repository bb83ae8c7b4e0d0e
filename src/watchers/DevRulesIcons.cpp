// Default pictures of a tool when the user chose none: an application icon and a symbol.
#include "watchers/DevRules.h"

#include <QHash>

namespace DevRules {

std::optional<QString> appIcon(const QString& tool) {
  static const QHash<QString, QString> icons = [] {
    QHash<QString, QString> h;
    for (const char* t : {"Xcode", "SwiftPM", "Notarize", "App Store", "xcodes"})
      h.insert(QString::fromUtf8(t), QStringLiteral("com.apple.dt.Xcode"));
    h.insert(QStringLiteral("Gradle"), QStringLiteral("com.google.android.studio"));
    h.insert(QStringLiteral("Docker"), QStringLiteral("com.docker.docker"));
    h.insert(QStringLiteral("Podman"), QStringLiteral("com.docker.docker"));
    h.insert(QStringLiteral("Unity"), QStringLiteral("com.unity3d.unityhub"));
    h.insert(QStringLiteral("Blender"), QStringLiteral("org.blenderfoundation.blender"));
    h.insert(QStringLiteral("HandBrake"), QStringLiteral("fr.handbrake.HandBrake"));
    h.insert(QStringLiteral("Ollama"), QStringLiteral("com.electron.ollama"));
    return h;
  }();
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
