#pragma once
#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QObject>
#include <QString>
#include <QVariant>

// Faces of single cards that carry more than the common card fields (CardView.face).

struct MediaFace {
  Q_GADGET
  QML_VALUE_TYPE(mediaFace)
  Q_PROPERTY(QString artTip MEMBER artTip)
  Q_PROPERTY(QString artwork MEMBER artwork)
  Q_PROPERTY(QString playSymbol MEMBER playSymbol)
  Q_PROPERTY(bool seekBar MEMBER seekBar)
  Q_PROPERTY(bool seek MEMBER seek)
  Q_PROPERTY(double position MEMBER position)
  Q_PROPERTY(double duration MEMBER duration)
  Q_PROPERTY(bool enableControl MEMBER enableControl)
  Q_PROPERTY(QString enableText MEMBER enableText)
  Q_PROPERTY(QString enableTip MEMBER enableTip)
  Q_PROPERTY(QColor tint MEMBER tint)
  Q_PROPERTY(QVariant artIcon MEMBER artIcon)
  Q_PROPERTY(QVariant appIcon MEMBER appIcon)
 public:
  QString artTip;
  QString artwork;  // a data: address of the cover, empty for none
  QString playSymbol;
  bool seekBar = false, seek = false;
  double position = 0, duration = 0;
  bool enableControl = false;
  QString enableText, enableTip;
  QColor tint;
  QVariant artIcon, appIcon;  // IconView of the player at the art's size and at the subtitle's
  bool operator==(const MediaFace&) const = default;
};

struct CallFace {
  Q_GADGET
  QML_VALUE_TYPE(callFace)
  Q_PROPERTY(bool muted MEMBER muted)
  Q_PROPERTY(QString micSymbol MEMBER micSymbol)
  Q_PROPERTY(QString micCaption MEMBER micCaption)
  Q_PROPERTY(QString badge MEMBER badge)
  Q_PROPERTY(QString openCaption MEMBER openCaption)
  Q_PROPERTY(QString app MEMBER app)
 public:
  bool muted = false;
  QString micSymbol, micCaption, badge, openCaption;
  QString app;  // the call application's desktop-file id, for its icon
  bool operator==(const CallFace&) const = default;
};
