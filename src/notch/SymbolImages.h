#pragma once
#include <QQuickImageProvider>

// Draws named symbols for QML: "image://symbol/<name>/<rrggbb or aarrggbb>" gives the symbol's
// icon in that colour at the requested size. An unknown name draws nothing (a clear image).
class SymbolImages : public QQuickImageProvider {
 public:
  SymbolImages() : QQuickImageProvider(QQuickImageProvider::Image) {}
  QImage requestImage(const QString& id, QSize* size, const QSize& requested) override;

  // The same drawing, for tests and other C++ callers.
  static QImage draw(const QString& name, const QColor& color, QSize size);
};
