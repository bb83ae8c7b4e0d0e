/*
 * Creates the settings and onboarding windows from QML, shows them again on request and releases
 * them after they have stayed hidden. The show functions fill an empty slot through create(), arm
 * releaseWhenHidden() and end in bringForward(). The QPointer slots are the shared state: an empty
 * one means that the next request builds a new window.
 */
#include "app/ShellWindows.h"

#include "app/MemoryTrim.h"
#include "app/QmlModule.h"
#include "platform/AppLog.h"
#include "platform/Scheduler.h"
#include "store/NotchState.h"

#include <QIcon>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QScreen>

ShellWindows::ShellWindows(QQmlEngine& engine, NotchState& store, QObject* parent)
    : QObject(parent), engine_(engine), store_(store) {
  // Must come before any component is created, as the engine finds the module's files through the
  // import path set here.
  QmlModule::prepare(engine_);
}

// The windows go before the view-model, since the onboarding window was handed guide_ as a
// property.
ShellWindows::~ShellWindows() {
  delete settings_.data();
  delete onboarding_.data();
  delete guide_.data();
}

// The slot is captured by reference and used when the timer fires, so it must be a member of this
// object and not a local variable.
void ShellWindows::releaseWhenHidden(QPointer<QWindow>& slot) {
  QWindow* w = slot;
  if (!w) return;
  // One handle per window, shared by all its visibility changes. Hidden at 0 s, shown at 40 and
  // hidden again at 50, the window is released at 110, not at 60.
  auto pending = std::make_shared<std::optional<Scheduler::Handle>>();
  connect(w, &QWindow::visibleChanged, this, [this, w, &slot, pending](bool visible) {
    if (*pending) Scheduler::instance().cancel(**pending);
    pending->reset();
    if (visible) return;
    *pending = Scheduler::instance().after(kReleaseAfter, w, [this, w, &slot] {
      // finishOnboarding may have emptied the slot, or a new window may fill it, while the timer
      // ran.
      if (slot != w || w->isVisible()) return;
      slot = nullptr;
      // The compiled views nothing uses any more go as well.
      connect(w, &QObject::destroyed, this, [this] { releasedWindow(); });
      w->deleteLater();
    });
  });
}

void ShellWindows::releasedWindow() {
  if (released) released();
  MemoryTrim::afterRelease(&engine_);
}

QWindow* ShellWindows::create(const QString& file, const QVariantMap& properties) {
  QQmlComponent component(&engine_, QmlModule::url(file));
  QObject* made = component.createWithInitialProperties(properties);
  auto* w = qobject_cast<QWindow*>(made);
  if (!w) {
    appLog(QStringLiteral("app.log"),
           QStringLiteral("window %1 failed: %2").arg(file, component.errorString()));
    // The root object was not a window. After a failed load this is null and the delete does
    // nothing; the caller's slot stays empty, so the next request tries again.
    delete made;
    return nullptr;
  }
  dress(w, islandScreen ? islandScreen() : nullptr);
  return w;
}

void ShellWindows::dress(QWindow* w, QScreen* screen) {
  if (!w) return;
  w->setIcon(QIcon(QStringLiteral(":/dist/quillmaren.svg")));
  if (!screen) return;
  const QRect area = screen->availableGeometry();
  w->setScreen(screen);
  // A work area at 0,30 of 1920 by 1050 puts an 800 by 600 window at 560,255.
  w->setPosition(area.x() + (area.width() - w->width()) / 2, area.y() + (area.height() - w->height()) / 2);
}

void ShellWindows::bringForward(QWindow* w) {
  if (!w) return;
  w->show();
  w->raise();
  w->requestActivate();
}

void ShellWindows::showSettings() {
  if (beforeSettings) beforeSettings();
  if (!settings_) {
    settings_ = create(QStringLiteral("SettingsWindow.qml"), settingsViews);
    if (settings_) {
      // The window is the connection's context, so the connection ends with it and a rebuilt
      // window does not receive a pane twice.
      connect(this, &ShellWindows::openPane, settings_, [w = settings_](const QString& pane) {
        QMetaObject::invokeMethod(w, "openPane", Q_ARG(QString, pane));
      });
      releaseWhenHidden(settings_);
    }
  }
  bringForward(settings_);
}

void ShellWindows::showOnboarding() {
  if (!onboarding_) {
    // A wizard released while closed comes back with the same view-model.
    const bool fresh = !guide_;
    if (fresh && makeGuide) guide_ = makeGuide();
    QVariantMap properties;
    if (guide_) properties.insert(QStringLiteral("guide"), QVariant::fromValue(guide_.data()));
    onboarding_ = create(QStringLiteral("OnboardingWindow.qml"), properties);
    if (guide_) {
      // Parented here, the view-model outlives a released window. Its signal is connected only
      // when it is fresh, or each new window would add another call of onGuidePane.
      guide_->setParent(this);
      if (fresh) connect(guide_, SIGNAL(openPane(QString)), this, SLOT(onGuidePane(QString)));
    }
    if (onboarding_) {
      connect(onboarding_, SIGNAL(finished(QString)), this, SLOT(onOnboardingFinished(QString)));
      releaseWhenHidden(onboarding_);
    }
  }
  bringForward(onboarding_);
}

void ShellWindows::onGuidePane(const QString& pane) {
  showSettings();
  Scheduler::instance().after(0, this, [this, pane] { Q_EMIT openPane(pane); });
}

void ShellWindows::finishOnboarding(const QString& exit) {
  if (onboarding_) {
    onboarding_->close();
    // Deferred because this can run inside the window's own finished signal.
    onboarding_->deleteLater();
    onboarding_ = nullptr;
  }
  if (guide_) {
    connect(guide_, &QObject::destroyed, this, [this] { releasedWindow(); });
    guide_->deleteLater();
    guide_ = nullptr;
  }
  // "close" matches neither branch and needs nothing more.
  if (exit == QLatin1String("phone")) {
    showSettings();
    Scheduler::instance().after(0, this, [this] { Q_EMIT openPane(QStringLiteral("phone")); });
  } else if (exit == QLatin1String("notch")) {
    store_.setExpanded(true);
  }
}
