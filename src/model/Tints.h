#pragma once
#include <QColor>

// The standard colours toasts are tinted with, one red for every red toast.
namespace Tints {
inline QColor red() {
  return QColor(0xFF, 0x3B, 0x30);
}
inline QColor orange() {
  return QColor(0xFF, 0x95, 0x00);
}
inline QColor green() {
  return QColor(0x34, 0xC7, 0x59);
}
inline QColor blue() {
  return QColor(0x00, 0x7A, 0xFF);
}
inline QColor gray() {
  return QColor(0x8E, 0x8E, 0x93);
}
}  // namespace Tints
