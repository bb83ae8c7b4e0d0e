#pragma once
#include <QString>

// A duration as "m:ss", or "h:mm:ss" from one hour on (hours not wrapped at 24). Rounded up to whole
// seconds; negative durations read "0:00". Values that are not finite, or too large for whole seconds,
// also read "0:00" so a broken reading never shows garbage.
QString mmss(double seconds);

// Elapsed seconds as a short localised text: "{0} giây", "{0} phút" or "{0} giờ".
QString ago(double seconds);

// Whole minutes left of a countdown, counted up: 0 to 59 s is 1, 60 s is 2. The island's event chip
// and its calendar card both count this way, so the two never disagree.
int minutesLeft(double seconds);
// Time left as the calendar card says it: seconds below a minute, then `minutesLeft` minutes, then
// whole hours, as `ago` writes them.
QString timeLeft(double seconds);
