#pragma once
#include <QColor>
#include <QString>
#include <optional>

// Colour texts: "#" and six hexadecimal digits (red, green, blue).
namespace Color {
// Tolerates spaces and tabs around the text and stray "#"; nothing when it does not parse.
std::optional<QColor> fromHex(const QString& text);
// Upper-case colour text; opacity is dropped, an invalid colour gives black.
QString hex(const QColor& color);
}  // namespace Color
