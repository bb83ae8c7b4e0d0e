#pragma once
#include <QList>
#include <QString>
#include <optional>

// The closed appearance and behaviour choices. Raw values are the case names; they are the stored
// form in the preferences, profiles, themes, badges and the phone's settings mirror.
enum class ExpandMode { hover, click };
enum class NotchSize { compact, regular };
enum class LockContent { lock, badge, activity, battery };
enum class NotchBackground { black, glass, gradient, glow };
enum class ToastStyle { island, compact, card, banner };
enum class Motion { smooth, bouncy, snappy, reduced };
enum class Placement { auto_, left, right };
enum class BadgeShape { circle, rounded };

QString rawValue(ExpandMode v);
QString rawValue(NotchSize v);
QString rawValue(LockContent v);
QString rawValue(NotchBackground v);
QString rawValue(ToastStyle v);
QString rawValue(Motion v);
QString rawValue(Placement v);
QString rawValue(BadgeShape v);

// Every case in declaration order (the order of pickers).
template <class E>
const QList<E>& allCases();

// The case whose raw value equals the text exactly (letter case included), or nothing.
template <class E>
std::optional<E> fromRaw(const QString& raw) {
  for (E e : allCases<E>())
    if (rawValue(e) == raw) return e;
  return std::nullopt;
}

// Picker titles, translated at each read. "Gradient" is the same in every language.
QString title(LockContent v);
QString title(NotchBackground v);
QString title(ToastStyle v);
QString title(Motion v);
QString title(Placement v);
QString blurb(ToastStyle v);

inline size_t qHash(LockContent v, size_t seed = 0) noexcept {
  return ::qHash(int(v), seed);
}
