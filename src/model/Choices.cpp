/*
 * Gives each choice enum its stored text, its ordered list of cases and, for those that need one,
 * a translated title. fromRaw in the header joins the first two: it walks allCases and compares
 * rawValue, so a case absent from the list cannot be read back from a stored setting. Raw values
 * are fixed and must not change with the language, while titles are looked up anew at each call. A
 * new case therefore has to be added to the enum, to rawValue, to allCases and to the title
 * together.
 */
#include "model/Choices.h"

#include "l10n/L10n.h"

// With two cases a plain test is enough, but a third one would be stored as "hover" without any
// warning.
QString rawValue(ExpandMode v) {
  return v == ExpandMode::click ? "click" : "hover";
}
QString rawValue(NotchSize v) {
  return v == NotchSize::regular ? "regular" : "compact";
}

QString rawValue(LockContent v) {
  // There is no default branch, so compilers can warn when a case is not handled. The empty string
  // at the end is reached only by a number cast to the enum that matches no case.
  switch (v) {
    case LockContent::lock:
      return "lock";
    case LockContent::badge:
      return "badge";
    case LockContent::activity:
      return "activity";
    case LockContent::battery:
      return "battery";
  }
  return {};
}

QString rawValue(NotchBackground v) {
  switch (v) {
    case NotchBackground::black:
      return "black";
    case NotchBackground::glass:
      return "glass";
    case NotchBackground::gradient:
      return "gradient";
    case NotchBackground::glow:
      return "glow";
  }
  return {};
}

QString rawValue(ToastStyle v) {
  switch (v) {
    case ToastStyle::island:
      return "island";
    case ToastStyle::compact:
      return "compact";
    case ToastStyle::card:
      return "card";
    case ToastStyle::banner:
      return "banner";
  }
  return {};
}

QString rawValue(Motion v) {
  switch (v) {
    case Motion::smooth:
      return "smooth";
    case Motion::bouncy:
      return "bouncy";
    case Motion::snappy:
      return "snappy";
    case Motion::reduced:
      return "reduced";
  }
  return {};
}

QString rawValue(Placement v) {
  switch (v) {
    case Placement::auto_:
      // The case has a trailing underscore because `auto` is a keyword; the stored text goes
      // without it.
      return "auto";
    case Placement::left:
      return "left";
    case Placement::right:
      return "right";
  }
  return {};
}

QString rawValue(BadgeShape v) {
  // Values other than rounded are stored as "circle".
  return v == BadgeShape::rounded ? "rounded" : "circle";
}

template <>
const QList<ExpandMode>& allCases<ExpandMode>() {
  // Built at the first call and kept until the program ends, so the returned reference stays
  // valid. The other lists work the same way.
  static const QList<ExpandMode> l{ExpandMode::hover, ExpandMode::click};
  return l;
}
template <>
const QList<NotchSize>& allCases<NotchSize>() {
  // The order here is what a picker shows, so compact comes first.
  static const QList<NotchSize> l{NotchSize::compact, NotchSize::regular};
  return l;
}
template <>
const QList<LockContent>& allCases<LockContent>() {
  static const QList<LockContent> l{LockContent::lock, LockContent::badge, LockContent::activity,
                                    LockContent::battery};
  return l;
}
template <>
const QList<NotchBackground>& allCases<NotchBackground>() {
  static const QList<NotchBackground> l{NotchBackground::black, NotchBackground::glass,
                                        NotchBackground::gradient, NotchBackground::glow};
  return l;
}
template <>
const QList<ToastStyle>& allCases<ToastStyle>() {
  static const QList<ToastStyle> l{ToastStyle::island, ToastStyle::compact, ToastStyle::card,
                                   ToastStyle::banner};
  return l;
}
template <>
const QList<Motion>& allCases<Motion>() {
  static const QList<Motion> l{Motion::smooth, Motion::bouncy, Motion::snappy, Motion::reduced};
  return l;
}
template <>
const QList<Placement>& allCases<Placement>() {
  // Automatic placement leads the list. fromRaw("auto") matches at the first entry.
  static const QList<Placement> l{Placement::auto_, Placement::left, Placement::right};
  return l;
}
template <>
const QList<BadgeShape>& allCases<BadgeShape>() {
  static const QList<BadgeShape> l{BadgeShape::circle, BadgeShape::rounded};
  return l;
}

// Titles are for display only. Saving one instead of the raw value would tie the setting to the
// current language.
QString title(LockContent v) {
  switch (v) {
    case LockContent::lock:
      return L("Biểu tượng khoá");
    case LockContent::badge:
      return L("Biểu tượng cố định");
    case LockContent::activity:
      return L("Tác vụ, nhạc, hẹn giờ");
    case LockContent::battery:
      return L("Pin");
  }
  return {};
}

QString title(NotchBackground v) {
  switch (v) {
    case NotchBackground::black:
      return L("Đen");
    case NotchBackground::glass:
      return L("Kính mờ");
    case NotchBackground::gradient:
      // Skips the lookup through L(), so this title needs no translation entry.
      return QStringLiteral("Gradient");
    case NotchBackground::glow:
      return L("Viền phát sáng");
  }
  return {};
}

QString title(ToastStyle v) {
  switch (v) {
    case ToastStyle::island:
      return L("Đảo");
    case ToastStyle::compact:
      return L("Gọn");
    case ToastStyle::card:
      return L("Thẻ nổi");
    case ToastStyle::banner:
      return L("Dải ngang");
  }
  return {};
}

QString title(Motion v) {
  switch (v) {
    case Motion::smooth:
      return L("Mượt");
    case Motion::bouncy:
      return L("Nảy");
    case Motion::snappy:
      return L("Nhanh");
    case Motion::reduced:
      return L("Tối thiểu");
  }
  return {};
}

QString title(Placement v) {
  switch (v) {
    case Placement::auto_:
      return L("Tự động");
    case Placement::left:
      return L("Bên trái");
    case Placement::right:
      return L("Bên phải");
  }
  return {};
}

// A sentence describing the style, to go with its short title; only toast styles have one.
QString blurb(ToastStyle v) {
  switch (v) {
    case ToastStyle::island:
      return L("Trượt xuống từ notch.");
    case ToastStyle::compact:
      return L("Nằm gọn trên notch.");
    case ToastStyle::card:
      return L("Thẻ nổi dưới notch.");
    case ToastStyle::banner:
      return L("Rộng, chữ lớn.");
  }
  return {};
}
