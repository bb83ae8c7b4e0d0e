#pragma once
#include <QString>

// A duration as "m:ss", or "h:mm:ss" from one hour on (hours not wrapped at 24). Rounded up to whole
// seconds; negative durations read "0:00". Values that are not finite, or too large for whole seconds,
// also read "0:00" so a broken reading never shows garbage.
QString mmss(double seconds);

// Elapsed seconds as a short localised text: "{0} giây", "{0} phút" or "{0} giờ".
QString ago(double seconds);
