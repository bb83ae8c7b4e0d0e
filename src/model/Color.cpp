/*
 * Converts between colour texts and QColor. Parsing trims both ends, drops each "#" and then
 * insists on exactly six characters, which it reads as one 24-bit number; formatting rounds the
 * channels of an RGB copy back to bytes.
 */
#include "model/Color.h"

namespace Color {
std::optional<QColor> fromHex(const QString& text) {
  qsizetype start = 0, end = text.size();
  // Spaces (any space separator) and tabs; line breaks are not trimmed.
  auto blank = [](QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; };
  while (start < end && blank(text.at(start))) ++start;
  while (end > start && blank(text.at(end - 1))) --end;
  QString digits = text.mid(start, end - start);
  digits.remove(u'#');
  if (digits.size() != 6) return std::nullopt;
  // A leading "+" is ignored; a leading "-" reads only when zeros follow (as zero).
  bool negative = false;
  // A sign takes one of the six places, so five digits follow: "+12345" reads as 0x012345,
  // "-00000" as black, and "-00001" is refused.
  QStringView rest(digits);
  if (rest.front() == u'+' || rest.front() == u'-') {
    negative = rest.front() == u'-';
    rest = rest.mid(1);
  }
  quint32 value = 0;
  for (QChar c : rest) {
    int d;
    if (c >= u'0' && c <= u'9')
      d = c.unicode() - '0';
    else if (c >= u'a' && c <= u'f')
      d = c.unicode() - 'a' + 10;
    else if (c >= u'A' && c <= u'F')
      d = c.unicode() - 'A' + 10;
    else
      return std::nullopt;
    // Six digits at most keep this within 24 bits: "FF8000" becomes 0xFF8000, split below into
    // 255, 128 and 0.
    value = value * 16 + quint32(d);
  }
  if (negative && value != 0) return std::nullopt;
  return QColor::fromRgb(int((value >> 16) & 0xFF), int((value >> 8) & 0xFF), int(value & 0xFF));
}

QString hex(const QColor& color) {
  const QColor c = color.isValid() ? color.toRgb() : QColor(Qt::black);
  auto byte = [](float f) { return int(std::lround(double(f) * 255.0)); };
  return QString::asprintf("#%02X%02X%02X", byte(c.redF()), byte(c.greenF()), byte(c.blueF()));
}
}  // namespace Color
