#include "platform/linux/TrayParts.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImageReader>
#include <QPainter>
#include <QPointer>
#include <QTimer>

namespace TrayParts {
QImage icon(int size) {
  QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  const double s = size;
  p.setPen(QPen(Qt::white, std::max(1.0, s / 16)));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(QRectF(s * 0.08, s * 0.16, s * 0.84, s * 0.68), s * 0.12, s * 0.12);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  p.drawRoundedRect(QRectF(s * 0.08, s * 0.16, s * 0.84, s * 0.26), s * 0.1, s * 0.1);
  return img;
}

QByteArray entryPng(const TrayEntry& entry, int size) {
  if (entry.separator || entry.iconPath.isEmpty()) return {};
  // Drawn at the size asked for: the catalogue's pictures are SVG.
  QImageReader reader(entry.iconPath);
  reader.setScaledSize(QSize(size, size));
  const QImage img = reader.read();
  if (img.isNull()) return {};
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  img.save(&buffer, "PNG");
  return png;
}
}  // namespace TrayParts

namespace {
// Picks the way into the desktop's tray when shown. A removal waits for the next turn of the event
// loop, so that a rebuild (remove, then show, as a language change does) updates the item in place
// instead of making it vanish from the tray and come back elsewhere.
class DesktopTray final : public TrayHost {
 public:
  ~DesktopTray() override { backend_.reset(); }

  bool show(const QString& tooltip, const QList<TrayEntry>& entries,
            std::function<void()> activate) override {
    if (backend_) {
      removing_ = false;
      if (backend_->show(tooltip, entries, activate)) return true;
    }
    backend_.reset();
    removing_ = false;
    // The watcher's hosts list every item registered with it; plain X11 trays take a docked window.
    if (SniTray::watcherPresent())
      backend_ = SniTray::make();
    else if (XEmbedTray::managerPresent())
      backend_ = XEmbedTray::make();
    if (backend_ && backend_->show(tooltip, entries, std::move(activate))) return true;
    backend_.reset();
    return false;
  }

  void remove() override {
    if (!backend_ || removing_) return;
    removing_ = true;
    TrayMenuPopup::close();
    QTimer::singleShot(0, &guard_, [this] {
      if (!removing_) return;
      removing_ = false;
      backend_.reset();
    });
  }

 private:
  std::unique_ptr<TrayHost> backend_;
  bool removing_ = false;
  QObject guard_;  // deferred removals die with the tray
};
}  // namespace

std::unique_ptr<TrayHost> TrayHost::system() {
  return std::make_unique<DesktopTray>();
}
