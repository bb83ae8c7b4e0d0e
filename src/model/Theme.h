#pragma once
#include "model/Choices.h"

#include <QColor>
#include <QList>
#include <QString>
#include <optional>
#include <utility>

// A named preset of the notch's look, applied in one go by AppSettings::apply.
struct Theme {
  QString id;
  QString title;
  NotchBackground background = NotchBackground::black;
  std::pair<QString, QString> gradient;  // colour texts, first and second
  QString accent;                        // an accent name; "custom" means customAccent
  QString customAccent;                  // colour text
  ToastStyle toast = ToastStyle::island;
  Motion motion = Motion::bouncy;

  // The six built-in themes, rebuilt (titles translated) at every read. "Neon" is never translated.
  static QList<Theme> all();
};

// One accent choice: its stored name, its translated title and its colour (none for "auto" and
// "custom").
struct Accent {
  QString name;
  QString title;
  std::optional<QColor> color;
};
