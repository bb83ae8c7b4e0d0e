#pragma once
#include <QColor>
#include <QObject>
#include <QSet>
#include <memory>
#include <optional>

#include "model/Toast.h"

class AppSettings;
class Attention;
class NotchState;
class PhoneSync;

// Toasts: the one entry point every producer announces through (phone sync, sound, system
// notification), and the one-at-a-time queue with its display timing. A toast stays its base time,
// then for as long as the pointer rests on it and a short grace after. Timing runs on the awake
// clock and the scheduler, so time asleep never counts. Main thread only.
class ToastStore final : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool hasToast READ hasToast NOTIFY toastChanged)
  Q_PROPERTY(QString title READ title NOTIFY toastChanged)
  Q_PROPERTY(QString subtitle READ subtitle NOTIFY toastChanged)
  Q_PROPERTY(QString symbol READ symbol NOTIFY toastChanged)
  Q_PROPERTY(QColor tint READ tint NOTIFY toastChanged)
  Q_PROPERTY(bool compact READ compact NOTIFY toastChanged)

 public:
  ToastStore(NotchState& notch, AppSettings& settings, std::shared_ptr<PhoneSync> sync,
             std::shared_ptr<Attention> attention, QObject* parent = nullptr);

  void announce(const Toast& toast, bool notify);
  void showNext();
  // Toasts of asks that are gone: dropped from the queue, and the shown one replaced.
  void dropAskToasts(const QSet<QString>& askIds);
  // Something went wrong with the ask's answer: said on the ask's own toast at once (the one shown
  // is changed in place; otherwise the ask's toast, carrying the error, comes before anything
  // waiting). It goes with the ask, so no error outlives a later success.
  void showAskError(const AgentAsk& ask, const QString& title, const QString& subtitle);

  const std::optional<Toast>& toast() const { return toast_; }
  const QList<Toast>& queue() const { return queue_; }
  bool hasToast() const { return toast_.has_value(); }
  QString title() const { return toast_ ? toast_->title : QString(); }
  QString subtitle() const { return toast_ ? toast_->subtitle : QString(); }
  QString symbol() const { return toast_ ? toast_->symbol : QString(); }
  QColor tint() const { return toast_ ? toast_->tint : QColor(); }
  bool compact() const { return toast_ && toast_->compact; }

 Q_SIGNALS:
  void toastChanged();

 private:
  void startDisplayTask(const Toast& toast);
  void hold(const QUuid& id, double lastHovered);

  NotchState& notch_;
  AppSettings& settings_;
  std::shared_ptr<PhoneSync> sync_;
  std::shared_ptr<Attention> attention_;
  std::optional<Toast> toast_;
  QList<Toast> queue_;
};
