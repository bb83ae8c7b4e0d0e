#pragma once
#include "model/Badge.h"

#include <QColor>
#include <QString>
#include <QVariant>
#include <optional>

// How one of the user's badges is drawn at a size: content, ink, plate, shape and border.
struct BadgeFace {
  enum class Content { symbol, text, picture, animation };
  Content content = Content::symbol;
  QString symbol;
  QString text;
  QString picture;      // a local picture file (also the animation's GIF or strip)
  QString sprite;       // the built-in sprite played
  double speed = 0;     // the badge's own strip speed; 0: none set
  int frames = 0;       // frames of a picture strip; 0 for a GIF
  int stripFrames = 0;  // frames in the whole strip (a pet's strip holds every pose)
  int firstFrame = 0;   // the first frame played (a pet's pose)
  double fps = 10;
  bool pixel = false;     // scaled without smoothing
  double artSize = 0;     // the animation's side
  bool clipRect = false;  // a plain animation is clipped by a plain rectangle
  bool plain = false;
  QColor ink;
  QColor plate;       // transparent for a plain badge
  double radius = 0;  // corner radius of the shape (half the height for a capsule)
  bool capsule = false;
  double symbolSize = 0;
  double fontSize = 0;
  double inset = 0;  // side inset of a text of three or more characters
  bool border = false;
  bool operator==(const BadgeFace&) const = default;

  // `pictureLoads` says whether the badge's picture file can be read as an image. A badge naming a
  // sprite the catalogue lacks falls back to its picture, text or symbol.
  static BadgeFace of(const Badge& badge, const std::optional<QColor>& accent, double size,
                      bool pictureLoads);
};

// The island's description of a badge at a size, with the frame its animation starts on so that
// every copy of a sprite moves in step.
QVariant badgeView(const QString& id, const Badge& b, const std::optional<QColor>& accent, double size);
