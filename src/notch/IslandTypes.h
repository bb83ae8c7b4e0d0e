#pragma once
#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>

// Values the island's QML reads: each is a finished face worked out by the view-model.

// An item's or job's picture: "badge" (a BadgeView), "app" (the application's icon by desktop-file
// id), "tile" (white symbol on a tinted tile), "symbol" (tinted symbol) or "none".
struct IconView {
  Q_GADGET
  QML_VALUE_TYPE(iconView)
  Q_PROPERTY(QString kind MEMBER kind)
  Q_PROPERTY(QString app MEMBER app)
  Q_PROPERTY(QString symbol MEMBER symbol)
  Q_PROPERTY(QColor tint MEMBER tint)
  Q_PROPERTY(QVariant badge MEMBER badge)
 public:
  QString kind = QStringLiteral("none");
  QString app, symbol;
  QColor tint;
  QVariant badge;
  bool operator==(const IconView&) const = default;
};

struct ChipView {
  Q_GADGET
  QML_VALUE_TYPE(chipView)
  Q_PROPERTY(QString id MEMBER id)
  Q_PROPERTY(QString kind MEMBER kind)
  Q_PROPERTY(QString symbol MEMBER symbol)
  Q_PROPERTY(QColor symbolColor MEMBER symbolColor)
  Q_PROPERTY(QVariant icon MEMBER icon)
  Q_PROPERTY(bool hasRing MEMBER hasRing)
  Q_PROPERTY(double ring MEMBER ring)
  Q_PROPERTY(QString text MEMBER text)
  Q_PROPERTY(QColor textColor MEMBER textColor)
  Q_PROPERTY(QString tooltip MEMBER tooltip)
  Q_PROPERTY(bool pulse MEMBER pulse)
  Q_PROPERTY(bool raisedHand MEMBER raisedHand)
  Q_PROPERTY(bool sensorMic MEMBER sensorMic)
  Q_PROPERTY(bool sensorCamera MEMBER sensorCamera)
  Q_PROPERTY(bool ticking MEMBER ticking)
  Q_PROPERTY(double symbolScale MEMBER symbolScale)
  Q_PROPERTY(QString artwork MEMBER artwork)
 public:
  QString id, kind, symbol;
  double symbolScale = 0.8;
  QString artwork;  // media: the cover's address, empty for none
  QColor symbolColor;
  QVariant icon;  // IconView
  bool hasRing = false;
  double ring = 0;
  QString text;
  QColor textColor;
  QString tooltip;
  bool pulse = false, raisedHand = false, sensorMic = false, sensorCamera = false, ticking = false;
  bool operator==(const ChipView&) const = default;
};

struct ButtonView {
  Q_GADGET
  QML_VALUE_TYPE(buttonView)
  Q_PROPERTY(QString title MEMBER title)
  Q_PROPERTY(bool primary MEMBER primary)
  Q_PROPERTY(QString action MEMBER action)
 public:
  QString title;
  bool primary = false;
  QString action;  // "open", "allow", "deny", "close"
  bool operator==(const ButtonView&) const = default;
};

struct ToastView {
  Q_GADGET
  QML_VALUE_TYPE(toastView)
  Q_PROPERTY(QString id MEMBER id)
  Q_PROPERTY(QString layout MEMBER layout)
  Q_PROPERTY(bool banner MEMBER banner)
  Q_PROPERTY(double width MEMBER width)
  Q_PROPERTY(double wingWidth MEMBER wingWidth)
  Q_PROPERTY(QString rightText MEMBER rightText)
  Q_PROPERTY(bool rightTinted MEMBER rightTinted)
  Q_PROPERTY(QString tooltip MEMBER tooltip)
  Q_PROPERTY(QString title MEMBER title)
  Q_PROPERTY(QString subtitle MEMBER subtitle)
  Q_PROPERTY(QString symbol MEMBER symbol)
  Q_PROPERTY(QColor tint MEMBER tint)
  Q_PROPERTY(QVariant icon MEMBER icon)
  Q_PROPERTY(bool hasIcon MEMBER hasIcon)
  Q_PROPERTY(QString art MEMBER art)
  Q_PROPERTY(int artPercent MEMBER artPercent)
  Q_PROPERTY(bool artPlugged MEMBER artPlugged)
  Q_PROPERTY(QString artSymbol MEMBER artSymbol)
  Q_PROPERTY(QString artKey MEMBER artKey)
  Q_PROPERTY(bool artConnected MEMBER artConnected)
  Q_PROPERTY(QVariantList buttons MEMBER buttons)
  Q_PROPERTY(bool elideMiddle MEMBER elideMiddle)
 public:
  QString id, layout;
  bool banner = false;
  bool elideMiddle = false;
  double width = 0, wingWidth = 0;
  QString rightText;
  bool rightTinted = false;
  QString tooltip, title, subtitle, symbol;
  QColor tint;
  QVariant icon;  // IconView of the toast's item
  bool hasIcon = false;
  QString art;  // "", "charge", "device", "loading"
  int artPercent = 0;
  bool artPlugged = false;
  QString artSymbol;
  QString artKey;  // the device's picture in the icon theme; empty: its symbol
  bool artConnected = false;
  QVariantList buttons;
  bool operator==(const ToastView&) const = default;
};

struct JobRowView {
  Q_GADGET
  QML_VALUE_TYPE(jobRowView)
  Q_PROPERTY(QString id MEMBER id)
  Q_PROPERTY(QString title MEMBER title)
  Q_PROPERTY(QString detail MEMBER detail)
  Q_PROPERTY(bool working MEMBER working)
  Q_PROPERTY(QString symbol MEMBER symbol)
  Q_PROPERTY(QVariant icon MEMBER icon)
  Q_PROPERTY(bool dot MEMBER dot)
  Q_PROPERTY(QString url MEMBER url)
  Q_PROPERTY(bool hasProgress MEMBER hasProgress)
  Q_PROPERTY(double progress MEMBER progress)
  Q_PROPERTY(bool estimated MEMBER estimated)
  Q_PROPERTY(QString tooltip MEMBER tooltip)
 public:
  QString id, title, detail;
  bool working = false;
  QString symbol;
  QVariant icon;     // IconView; kind "none" draws nothing
  bool dot = false;  // the status dot in place of the icon: the job names no application or symbol
  QString url;
  bool hasProgress = false;
  double progress = 0;
  bool estimated = false;
  QString tooltip;
  bool operator==(const JobRowView&) const = default;
};

struct LimitBadgeView {
  Q_GADGET
  QML_VALUE_TYPE(limitBadgeView)
  Q_PROPERTY(QString label MEMBER label)
  Q_PROPERTY(QString detail MEMBER detail)
  Q_PROPERTY(double fraction MEMBER fraction)
  Q_PROPERTY(QColor color MEMBER color)
  Q_PROPERTY(QString tooltip MEMBER tooltip)
 public:
  QString label;   // empty: shown without its name
  QString detail;  // empty: the ring alone
  double fraction = 0;
  QColor color;
  QString tooltip;
  bool operator==(const LimitBadgeView&) const = default;
};

// One candidate limit row of an item card; the card lays out the widest that fits.
struct LimitRowView {
  Q_GADGET
  QML_VALUE_TYPE(limitRowView)
  Q_PROPERTY(QVariantList badges MEMBER badges)
  Q_PROPERTY(QString more MEMBER more)
  Q_PROPERTY(QString moreTooltip MEMBER moreTooltip)
 public:
  QVariantList badges;
  QString more;  // "+N" hidden windows, or empty
  QString moreTooltip;
  bool operator==(const LimitRowView&) const = default;
};

struct QuestionView {
  Q_GADGET
  QML_VALUE_TYPE(questionView)
  Q_PROPERTY(int index MEMBER index)
  Q_PROPERTY(QString text MEMBER text)
  Q_PROPERTY(bool multi MEMBER multi)
  Q_PROPERTY(QStringList options MEMBER options)
  Q_PROPERTY(QStringList picked MEMBER picked)
 public:
  int index = 0;
  QString text;
  bool multi = false;
  QStringList options, picked;
  bool operator==(const QuestionView&) const = default;
};

// One card of the expanded island. `kind` picks the view; only that kind's fields are filled.
struct CardView {
  Q_GADGET
  QML_VALUE_TYPE(cardView)
  Q_PROPERTY(QString kind MEMBER kind)
  Q_PROPERTY(QString module MEMBER module)
  Q_PROPERTY(QString id MEMBER id)
  Q_PROPERTY(QString title MEMBER title)
  Q_PROPERTY(QString subtitle MEMBER subtitle)
  Q_PROPERTY(QString symbol MEMBER symbol)
  Q_PROPERTY(QColor tint MEMBER tint)
  Q_PROPERTY(int count MEMBER count)
  Q_PROPERTY(QString countTooltip MEMBER countTooltip)
  Q_PROPERTY(QVariantList rows MEMBER rows)
  Q_PROPERTY(QString overflow MEMBER overflow)
  Q_PROPERTY(QVariantList limits MEMBER limits)
  Q_PROPERTY(bool tappable MEMBER tappable)
  Q_PROPERTY(QString tooltip MEMBER tooltip)
  Q_PROPERTY(bool hasLog MEMBER hasLog)
  Q_PROPERTY(QString action MEMBER action)
  Q_PROPERTY(QString summary MEMBER summary)
  Q_PROPERTY(QString passText MEMBER passText)
  Q_PROPERTY(QString passTooltip MEMBER passTooltip)
  Q_PROPERTY(QString error MEMBER error)
  Q_PROPERTY(bool question MEMBER question)
  Q_PROPERTY(bool sendButton MEMBER sendButton)
  Q_PROPERTY(bool ready MEMBER ready)
  Q_PROPERTY(QVariantList questions MEMBER questions)
  Q_PROPERTY(double fraction MEMBER fraction)
  Q_PROPERTY(QString value MEMBER value)
  Q_PROPERTY(QString detail MEMBER detail)
  Q_PROPERTY(bool flag MEMBER flag)
  Q_PROPERTY(bool flag2 MEMBER flag2)
  Q_PROPERTY(QStringList texts MEMBER texts)
  Q_PROPERTY(QVariant face MEMBER face)
  Q_PROPERTY(QVariant icon MEMBER icon)
 public:
  QString kind;  // "ask", "item", "alert", "timer", "nowPlaying", "call", "sensors", "shelf", …
  QString module, id, title, subtitle, symbol;
  QColor tint;
  int count = 0;
  QString countTooltip;
  QVariantList rows;
  QString overflow;
  QVariantList limits;
  bool tappable = false;
  QString tooltip;
  bool hasLog = false;
  QString action, summary, passText, passTooltip;
  QString error;  // an ask's answer that could not be written, and why
  bool question = false, sendButton = false, ready = false;
  QVariantList questions;
  double fraction = 0;
  QString value, detail;
  bool flag = false, flag2 = false;
  QStringList texts;
  QVariant face;  // a card's own face (MediaFace, CallFace)
  QVariant icon;  // IconView of an item card's item
  bool operator==(const CardView&) const = default;
};

struct EventRowView {
  Q_GADGET
  QML_VALUE_TYPE(eventRowView)
  Q_PROPERTY(QString group MEMBER group)
  Q_PROPERTY(QString id MEMBER id)
  Q_PROPERTY(QString title MEMBER title)
  Q_PROPERTY(QString detail MEMBER detail)
  Q_PROPERTY(QString span MEMBER span)
  Q_PROPERTY(QString status MEMBER status)
  Q_PROPERTY(bool running MEMBER running)
  Q_PROPERTY(bool soon MEMBER soon)
  Q_PROPERTY(double elapsed MEMBER elapsed)
  Q_PROPERTY(QColor color MEMBER color)
  Q_PROPERTY(QString tooltip MEMBER tooltip)
  Q_PROPERTY(bool hasLink MEMBER hasLink)
 public:
  QString group;  // "allDay", "featured", "row"
  QString id, title, detail, span, status;
  bool running = false, soon = false;
  double elapsed = 0;
  QColor color;
  QString tooltip;
  bool hasLink = false;
  bool operator==(const EventRowView&) const = default;
};

struct LevelView {
  Q_GADGET
  QML_VALUE_TYPE(levelView)
  Q_PROPERTY(QString symbol MEMBER symbol)
  Q_PROPERTY(double fill MEMBER fill)
  Q_PROPERTY(QString text MEMBER text)
  Q_PROPERTY(bool muted MEMBER muted)
 public:
  QString symbol;
  double fill = 0;
  QString text;
  bool muted = false;
  bool operator==(const LevelView&) const = default;
};

struct MeterView {
  Q_GADGET
  QML_VALUE_TYPE(meterView)
  Q_PROPERTY(QString label MEMBER label)
  Q_PROPERTY(double arc MEMBER arc)
  Q_PROPERTY(QColor color MEMBER color)
  Q_PROPERTY(int percent MEMBER percent)
  Q_PROPERTY(QString tooltip MEMBER tooltip)
 public:
  QString label;
  double arc = 0;
  QColor color;
  int percent = 0;
  QString tooltip;
  bool operator==(const MeterView&) const = default;
};

struct BadgeView {
  Q_GADGET
  QML_VALUE_TYPE(badgeView)
  Q_PROPERTY(QString id MEMBER id)
  Q_PROPERTY(QString content MEMBER content)
  Q_PROPERTY(QString symbol MEMBER symbol)
  Q_PROPERTY(QString text MEMBER text)
  Q_PROPERTY(QString picture MEMBER picture)
  Q_PROPERTY(QColor ink MEMBER ink)
  Q_PROPERTY(QColor plate MEMBER plate)
  Q_PROPERTY(double radius MEMBER radius)
  Q_PROPERTY(double symbolSize MEMBER symbolSize)
  Q_PROPERTY(double fontSize MEMBER fontSize)
  Q_PROPERTY(double inset MEMBER inset)
  Q_PROPERTY(bool border MEMBER border)
  Q_PROPERTY(int frames MEMBER frames)
  Q_PROPERTY(double artSize MEMBER artSize)
  Q_PROPERTY(bool clipRect MEMBER clipRect)
  Q_PROPERTY(int stripFrames MEMBER stripFrames)
  Q_PROPERTY(int firstFrame MEMBER firstFrame)
  Q_PROPERTY(int frameMs MEMBER frameMs)
  Q_PROPERTY(int phase MEMBER phase)
  Q_PROPERTY(bool pixel MEMBER pixel)
  Q_PROPERTY(QString sprite MEMBER sprite)
  Q_PROPERTY(double speed MEMBER speed)
 public:
  QString id, content, symbol, text, picture;
  QColor ink, plate;
  double radius = 0, symbolSize = 0, fontSize = 0, inset = 0;
  bool border = false;
  int frames = 0;
  double artSize = 0;
  bool clipRect = false;
  int stripFrames = 0;  // frames in the whole strip
  int firstFrame = 0;   // where play starts (a pet's pose)
  int frameMs = 100;
  int phase = 0;  // the frame on show now, counted from the shared epoch
  bool pixel = false;
  QString sprite;    // the built-in sprite an animation plays; empty: the picture
  double speed = 0;  // a strip picture's own speed; 0: none set
  // The phase moves with the clock and is read only when an animation starts: a rebuilt view that
  // differs only in it is the same view, so a playing sprite is never restarted.
  bool operator==(const BadgeView& o) const {
    BadgeView a = *this;
    a.phase = o.phase;
    return a.same(o);
  }

 private:
  bool same(const BadgeView& o) const {
    return id == o.id && content == o.content && symbol == o.symbol && text == o.text &&
           picture == o.picture && ink == o.ink && plate == o.plate && radius == o.radius &&
           symbolSize == o.symbolSize && fontSize == o.fontSize && inset == o.inset && border == o.border &&
           frames == o.frames && artSize == o.artSize && clipRect == o.clipRect &&
           stripFrames == o.stripFrames && firstFrame == o.firstFrame && frameMs == o.frameMs &&
           phase == o.phase && pixel == o.pixel && sprite == o.sprite && speed == o.speed;
  }

 public:
};
