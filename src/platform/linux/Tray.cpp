#include "platform/Tray.h"

#include <QApplication>
#include <QIcon>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QSystemTrayIcon>
#include <memory>

namespace {
// A small island at the top of a screen: the application's tray picture.
QIcon trayIcon() {
  QIcon icon;
  for (int size : {16, 22, 24, 32, 48}) {
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const double s = size;
    p.setPen(QPen(Qt::white, std::max(1.0, s / 16)));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(s * 0.08, s * 0.16, s * 0.84, s * 0.68), s * 0.12, s * 0.12);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(s * 0.08, s * 0.16, s * 0.84, s * 0.26), s * 0.1, s * 0.1);
    icon.addPixmap(pm);
  }
  return icon;
}

class QtTray final : public TrayHost {
 public:
  ~QtTray() override { remove(); }

  bool show(const QString& tooltip, const QList<TrayEntry>& entries,
            std::function<void()> activate) override {
    remove();
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return false;
    if (!QSystemTrayIcon::isSystemTrayAvailable()) return false;
    menu_ = std::make_unique<QMenu>();
    for (const TrayEntry& e : entries) {
      if (e.separator) {
        menu_->addSeparator();
        continue;
      }
      // Menu titles are plain text: an ampersand is shown, not read as a mnemonic.
      QAction* a = menu_->addAction(QString(e.title).replace(u'&', QStringLiteral("&&")));
      // The catalogue's picture of the symbol; a themed icon of that name where there is none.
      const QIcon icon = e.iconPath.isEmpty() ? QIcon::fromTheme(e.symbol) : QIcon(e.iconPath);
      if (!icon.isNull()) a->setIcon(icon);
      auto run = e.run;
      QObject::connect(a, &QAction::triggered, a, [run] {
        if (run) run();
      });
    }
    icon_ = new QSystemTrayIcon(trayIcon());
    icon_->setToolTip(tooltip);
    icon_->setContextMenu(menu_.get());
    QObject::connect(icon_, &QSystemTrayIcon::activated, icon_,
                     [activate](QSystemTrayIcon::ActivationReason r) {
                       if (r == QSystemTrayIcon::Trigger && activate) activate();
                     });
    icon_->show();
    return true;
  }

  void remove() override {
    delete icon_.data();
    menu_.reset();
  }

 private:
  QPointer<QSystemTrayIcon> icon_;
  std::unique_ptr<QMenu> menu_;
};
}  // namespace

std::unique_ptr<TrayHost> TrayHost::system() {
  return std::make_unique<QtTray>();
}
