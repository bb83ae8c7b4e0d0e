/*
 * Supplies the built-in looks as plain data, with only the titles that differ by language passing
 * through L().
 */
#include "model/Theme.h"

#include "l10n/L10n.h"

QList<Theme> Theme::all() {
  using B = NotchBackground;
  using T = ToastStyle;
  using M = Motion;
  // Values are matched to Theme's fields by position, so swapping two neighbouring texts, such as
  // accent and customAccent, still compiles. customAccent is filled even where accent is "auto" or
  // "white".
  return {
      {"classic", L("Cổ điển"), B::black, {"#1E1B4B", "#000000"}, "auto", "#FF9F0A", T::island, M::bouncy},
      {"neon",
       QStringLiteral("Neon"),
       B::glow,
       {"#0F172A", "#000000"},
       "custom",
       "#00F5D4",
       T::card,
       M::bouncy},
      {"glass", L("Kính"), B::glass, {"#334155", "#0F172A"}, "white", "#FFFFFF", T::banner, M::smooth},
      {"minimal", L("Tối giản"), B::black, {"#111111", "#000000"}, "white", "#FFFFFF", T::compact, M::snappy},
      {"sunset",
       L("Hoàng hôn"),
       B::gradient,
       {"#FF5F6D", "#5B247A"},
       "custom",
       "#FFC371",
       T::card,
       M::bouncy},
      {"ocean",
       L("Đại dương"),
       B::gradient,
       {"#0EA5E9", "#1E1B4B"},
       "custom",
       "#7DD3FC",
       T::island,
       M::smooth},
  };
}
