#pragma once
// The settings window of this process on the virtual X server a parent test started (see
// XSession::runOnX), under openbox when it is installed: found items, real clicks with xdotool and
// pictures of the window under <build>/artifacts/.
#include "app/QmlModule.h"
#include "l10n/L10n.h"
#include "settings/AppSettings.h"
#include "store/Model.h"
#include "support/Artefacts.h"
#include "support/FakePermissionSystem.h"
#include "support/XSession.h"
#include "ui/settings/ColorScheme.h"
#include "ui/settings/SettingsViews.h"

#include <gtest/gtest.h>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QDir>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStandardPaths>
#include <functional>
#include <memory>

namespace onx {
inline bool onX() {
  return qEnvironmentVariable("QT_QPA_PLATFORM") == "xcb";
}

// The first object of that name under `root`, through items, their data and popups alike.
inline QObject* named(QObject* root, const QString& name) {
  if (!root) return nullptr;
  if (root->objectName() == name) return root;
  for (QObject* child : root->children())
    if (QObject* hit = named(child, name)) return hit;
  if (auto* item = qobject_cast<QQuickItem*>(root))
    for (QQuickItem* child : item->childItems())
      if (QObject* hit = named(child, name)) return hit;
  return nullptr;
}

inline bool waitUntil(const std::function<bool()>& done, int ms = 20000) {
  for (QDeadlineTimer t(ms); !t.hasExpired(); XSession::pause(50))
    if (done()) return true;
  return done();
}

// The settings window on the X server, with its view-models over a store of its own.
struct SettingsOnX {
  FakePermissionSystem system;
  Permissions permissions{system};
  AgentHooks agents;
  Model model;
  StoreLink link{&model};
  SettingsViews views{permissions, agents, link, nullptr, "1.0.0"};
  QQmlEngine engine;
  std::unique_ptr<QQuickWindow> window;

  ~SettingsOnX() {
    window.reset();
    L10n::setChoice("");
  }

  // One window manager for the whole child run, left running until its X server goes: a window
  // shown right after an earlier one quit can have its map request go to the one quitting, and
  // then it never shows.
  static void startWindowManager() {
    static QProcess* wm = nullptr;
    if (wm || QStandardPaths::findExecutable("openbox").isEmpty()) return;
    wm = new QProcess;
    wm->start("openbox", {"--sm-disable"});
    XSession::waitForWindowManager(*wm, QProcessEnvironment::systemEnvironment());
  }

  // Opens the window in that language on the given pane, in the dark scheme when asked; false when
  // it did not show.
  bool open(const QString& language, const QString& pane, bool dark = false) {
    if (window) window.reset();
    startWindowManager();
    AppSettings::shared().setOnboardingDone(true);
    L10n::setChoice(language);
    QmlModule::prepare(engine);
    // The desktop's scheme as its settings portal would announce it (1 dark, 2 light).
    if (auto* scheme = engine.singletonInstance<ColorScheme*>(qmlTypeId("Quillmaren", 1, 0, "ColorScheme")))
      QMetaObject::invokeMethod(scheme, "settingChanged", Q_ARG(QString, "org.freedesktop.appearance"),
                                Q_ARG(QString, "color-scheme"),
                                Q_ARG(QDBusVariant, QDBusVariant(dark ? 1u : 2u)));
    QQmlComponent component(&engine, QmlModule::url("SettingsWindow.qml"));
    if (!component.isReady()) {
      ADD_FAILURE() << component.errorString().toStdString();
      return false;
    }
    window.reset(qobject_cast<QQuickWindow*>(
        component.createWithInitialProperties({{"views", QVariant::fromValue(&views)}})));
    if (!window) return false;
    window->setPosition(20, 20);
    window->show();
    views.root()->setPane(pane);
    if (!waitUntil([&] { return window->isExposed(); }, XSession::kStartMs)) return false;
    XSession::pause(800);
    return true;
  }
  QObject* find(const QString& name) const { return named(window->contentItem(), name); }
  QQuickItem* item(const QString& name) const { return qobject_cast<QQuickItem*>(find(name)); }

  // The item's centre on the screen.
  static QPoint centre(QQuickItem* item) {
    return item->mapToGlobal(QPointF(item->width() / 2, item->height() / 2)).toPoint();
  }
  // A real click of the pointer at that point of the screen, then time for the window to answer.
  static void click(QPoint at) {
    XSession::xdotool({"mousemove", "--sync", QString::number(at.x()), QString::number(at.y())});
    XSession::pause(150);
    XSession::xdotool({"click", "1"});
    XSession::pause(300);
  }
  static void click(QQuickItem* item) { click(centre(item)); }

  // The window as the screen shows it, after animations had time to end, saved as <name>.png.
  QImage shot(const QString& name, int settleMs = 700) {
    XSession::pause(settleMs);
    const QImage image = XSession::grab().copy(QRect(window->position(), window->size()));
    image.save(artefacts() + "/" + name + ".png");
    return image;
  }
};
}  // namespace onx
