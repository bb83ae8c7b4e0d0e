#include "app/ShellWindows.h"

#include "app/QmlModule.h"
#include "platform/AppLog.h"
#include "platform/Scheduler.h"
#include "store/NotchStore.h"

#include <QQmlComponent>
#include <QQmlEngine>

ShellWindows::ShellWindows(QQmlEngine& engine, NotchStore& store, QObject* parent)
    : QObject(parent), engine_(engine), store_(store) {
  QmlModule::prepare(engine_);
}

ShellWindows::~ShellWindows() {
  delete settings_.data();
  delete onboarding_.data();
}

QWindow* ShellWindows::create(const QString& file, const QVariantMap& properties) {
  QQmlComponent component(&engine_, QmlModule::url(file));
  QObject* made = component.createWithInitialProperties(properties);
  auto* w = qobject_cast<QWindow*>(made);
  if (!w) {
    appLog(QStringLiteral("app.log"),
           QStringLiteral("window %1 failed: %2").arg(file, component.errorString()));
    delete made;
    return nullptr;
  }
  return w;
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
      connect(this, &ShellWindows::openPane, settings_, [w = settings_](const QString& pane) {
        QMetaObject::invokeMethod(w, "openPane", Q_ARG(QString, pane));
      });
    }
  }
  bringForward(settings_);
}

void ShellWindows::showOnboarding() {
  if (!onboarding_) {
    QObject* guide = makeGuide ? makeGuide() : nullptr;
    QVariantMap properties;
    if (guide) properties.insert(QStringLiteral("guide"), QVariant::fromValue(guide));
    onboarding_ = create(QStringLiteral("OnboardingWindow.qml"), properties);
    if (guide) {
      guide->setParent(onboarding_ ? static_cast<QObject*>(onboarding_.data()) : this);
      connect(guide, SIGNAL(openPane(QString)), this, SLOT(onGuidePane(QString)));
    }
    if (onboarding_) {
      connect(onboarding_, SIGNAL(finished(QString)), this, SLOT(onOnboardingFinished(QString)));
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
    onboarding_->deleteLater();
    onboarding_ = nullptr;
  }
  if (exit == QLatin1String("phone")) {
    showSettings();
    Scheduler::instance().after(0, this, [this] { Q_EMIT openPane(QStringLiteral("phone")); });
  } else if (exit == QLatin1String("notch")) {
    store_.setExpanded(true);
  }
}
