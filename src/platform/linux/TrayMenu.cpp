#include "platform/linux/TrayParts.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QScreen>
#include <QTimer>

namespace {
// What the menu's rows do; the QML view only lays them out. Also closes the menu on a press outside
// it, which reaches the window while it holds the pointer.
class MenuController : public QObject {
  Q_OBJECT
 public:
  explicit MenuController(QList<TrayEntry> entries) : entries_(std::move(entries)) {}

  // The next row that can be chosen from `from` going by `delta`, wrapping; -1 when there is none.
  Q_INVOKABLE int step(int from, int delta) const {
    const int n = int(entries_.size());
    if (n == 0) return -1;
    int i = from < 0 ? (delta > 0 ? -1 : n) : from;
    for (int k = 0; k < n; ++k) {
      i = ((i + delta) % n + n) % n;
      if (!entries_.at(i).separator) return i;
    }
    return -1;
  }
  Q_INVOKABLE void choose(int index) {
    if (index < 0 || index >= entries_.size() || entries_.at(index).separator) return;
    const std::function<void()> run = entries_.at(index).run;
    TrayMenuPopup::close();
    if (run) QTimer::singleShot(0, QCoreApplication::instance(), run);
  }
  Q_INVOKABLE void dismiss() { TrayMenuPopup::close(); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* window = qobject_cast<QWindow*>(watched);
    if (!window) return false;
    if (event->type() == QEvent::Expose && window->isExposed() && !grabbed_) {
      // Held once the window is on screen: keys and outside presses come here.
      grabbed_ = true;
      window->setKeyboardGrabEnabled(true);
      window->setMouseGrabEnabled(true);
    } else if (event->type() == QEvent::MouseButtonPress) {
      const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
      if (!QRect(QPoint(), window->size()).contains(at)) {
        dismiss();
        return true;
      }
    }
    return false;
  }

 private:
  QList<TrayEntry> entries_;
  bool grabbed_ = false;
};

struct OpenMenu {
  QPointer<QQmlEngine> engine;
  QPointer<QQuickWindow> window;
  QPointer<MenuController> controller;
};
OpenMenu& current() {
  static OpenMenu menu;
  return menu;
}

QString iconUrl(const QString& path) {
  if (path.isEmpty()) return {};
  return path.startsWith(u':') ? QStringLiteral("qrc") + path : QUrl::fromLocalFile(path).toString();
}
}  // namespace

namespace TrayMenuPopup {
void open(const QList<TrayEntry>& entries, QPoint at) {
  close();
  // An engine of its own, made when the menu opens and gone when it closes: nothing stays resident.
  auto* engine = new QQmlEngine;
  auto* controller = new MenuController(entries);
  controller->setParent(engine);
  QVariantList rows;
  for (const TrayEntry& e : entries)
    rows.append(QVariantMap{{QStringLiteral("title"), e.title},
                            {QStringLiteral("icon"), iconUrl(e.iconPath)},
                            {QStringLiteral("separator"), e.separator}});
  QQmlComponent component(engine, QUrl(QStringLiteral("qrc:/platform/linux/TrayMenu.qml")));
  QObject* made = component.createWithInitialProperties(
      {{QStringLiteral("entries"), rows},
       {QStringLiteral("controller"), QVariant::fromValue<QObject*>(controller)}});
  auto* window = qobject_cast<QQuickWindow*>(made);
  if (!window) {
    qWarning("tray: the menu did not load: %s", qPrintable(component.errorString()));
    delete made;
    delete engine;
    return;
  }
  window->setObjectName(QStringLiteral("trayMenu"));
  window->installEventFilter(controller);
  // Beside the point, turned back where it would leave the screen.
  QScreen* screen = QGuiApplication::screenAt(at);
  if (!screen) screen = QGuiApplication::primaryScreen();
  const QRect area = screen ? screen->geometry() : QRect(at, window->size());
  const QSize size = window->size();
  int x = at.x() + size.width() > area.right() + 1 ? at.x() - size.width() : at.x();
  int y = at.y() + size.height() > area.bottom() + 1 ? at.y() - size.height() : at.y();
  x = std::clamp(x, area.left(), std::max(area.left(), area.right() + 1 - size.width()));
  y = std::clamp(y, area.top(), std::max(area.top(), area.bottom() + 1 - size.height()));
  window->setPosition(x, y);
  current() = {engine, window, controller};
  window->show();
  window->requestActivate();
}

void close() {
  OpenMenu menu = current();
  current() = {};
  if (menu.window) {
    menu.window->setKeyboardGrabEnabled(false);
    menu.window->setMouseGrabEnabled(false);
    menu.window->hide();
    // Closed from inside its own handlers: deleted once they have returned.
    menu.window->deleteLater();
  }
  if (menu.engine) menu.engine->deleteLater();
}

bool isOpen() {
  return current().window != nullptr;
}
}  // namespace TrayMenuPopup

#include "TrayMenu.moc"
