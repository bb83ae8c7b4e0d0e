#pragma once
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QUrl>
#include <memory>
#include <optional>

class Desktop;
class NotchState;

// The file shelf and the countdown: files kept at hand in the notch (stored as paths), and the one
// countdown with its end and total. Main thread only.
class ShelfStore final : public QObject {
  Q_OBJECT
  Q_PROPERTY(QList<QUrl> shelf READ shelf WRITE setShelf NOTIFY shelfChanged)
  Q_PROPERTY(QDateTime timerEnd READ timerEndValue NOTIFY timerEndChanged)
  Q_PROPERTY(double timerTotal READ timerTotal NOTIFY timerTotalChanged)

 public:
  ShelfStore(NotchState& notch, std::shared_ptr<Desktop> desktop, QObject* parent = nullptr);

  // Reads the stored shelf: paths that no longer exist are left out (and kept stored until the
  // shelf next changes).
  void load();

  const QList<QUrl>& shelf() const { return shelf_; }
  void setShelf(const QList<QUrl>& shelf);  // saves, also for an equal value
  void addToShelf(const QList<QUrl>& urls);
  // Closes the notch, then asks the desktop's picker on the next turn of the main loop.
  Q_INVOKABLE void pickFiles(bool folders = false);
  // Files dropped on the notch: each URL reaches the shelf on its own turn of the main loop.
  void receiveDrop(const QList<QUrl>& urls);

  const std::optional<QDateTime>& timerEnd() const { return timerEnd_; }
  QDateTime timerEndValue() const { return timerEnd_.value_or(QDateTime()); }
  void setTimerEnd(const std::optional<QDateTime>& end);
  double timerTotal() const { return timerTotal_; }
  void setTimerTotal(double seconds);
  Q_INVOKABLE void startTimer(int minutes);
  Q_INVOKABLE void extendTimer(int minutes);

  static constexpr const char* kShelf = "shelf";

 Q_SIGNALS:
  void shelfChanged();
  void timerEndChanged();
  void timerTotalChanged();

 private:
  NotchState& notch_;
  std::shared_ptr<Desktop> desktop_;
  QList<QUrl> shelf_;
  std::optional<QDateTime> timerEnd_;
  double timerTotal_ = 0;
};
