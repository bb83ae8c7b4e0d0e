#pragma once
#include "model/WatchItem.h"

#include <QList>
#include <QString>

// Desktop-file ids and process names of the preset applications that exist on Linux, for the
// readers that recognise an application by them.
namespace LinuxApp {
inline constexpr const char* antigravity = "antigravity";
inline constexpr const char* cursor = "cursor";
inline constexpr const char* windsurf = "windsurf";
inline constexpr const char* kiro = "kiro";
inline constexpr const char* zed = "dev.zed.Zed";
inline constexpr const char* zedProcess = "zed-editor";
inline constexpr const char* lmStudio = "lm-studio";
inline constexpr const char* androidStudio = "jetbrains-studio";
inline constexpr const char* androidStudioProcess = "studio";
inline constexpr const char* docker = "docker-desktop";
inline constexpr const char* dockerProcess = "Docker Desktop";
inline constexpr const char* unityHub = "unityhub";
inline constexpr const char* unityHubProcess = "unityhub-bin";
inline constexpr const char* blender = "blender";
inline constexpr const char* handBrake = "fr.handbrake.ghb";
inline constexpr const char* resolve = "com.blackmagicdesign.resolve";
inline constexpr const char* resolveProcess = "resolve";
}  // namespace LinuxApp

// The ready-made watch items. Each table is built once, on first use, and never changes; ids are
// fresh per run (except buildItem's).
struct PresetGroup {
  QString title;
  QList<WatchItem> items;
};

const QList<PresetGroup>& presetGroups();
const QList<WatchItem>& presets();
const QList<WatchItem>& buildPresets();
const WatchItem& buildItem();

inline constexpr const char* kBuildItemId = "B0B0B0B0-0000-4000-8000-000000000001";
