#pragma once
#include "platform/AudioSystem.h"

#include <QList>
#include <QStringList>
#include <optional>

class MediaStore;

// The report's media and sound lines: what plays, the output level, who uses the microphone and
// the camera; "none" where nothing is found and "failed" where nothing could be read.
QStringList dumpMediaLines(const MediaStore& media, bool mediaRead, const AudioSnapshot& sound,
                           const std::optional<QList<qint32>>& cameraHolders);
