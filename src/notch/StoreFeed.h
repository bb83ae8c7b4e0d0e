#pragma once
#include "notch/NotchActions.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>

class Model;
class NotchView;

// The one binding of the island's view-model to the stores: copies what they publish into the
// view's inputs on every change, and carries the view's actions back to them.
class MediaStore;
class AudioStore;
class DeviceStore;
class SensorStore;
class FanStore;
class CalendarStore;
class SystemStore;

class StoreFeed final : public QObject, public NotchActions {
  Q_OBJECT
 public:
  explicit StoreFeed(Model& model, QObject* parent = nullptr);
  void attach(NotchView& view);

  // Set by the shell: opens the settings window on a pane.
  std::function<void(const QString& pane)> openPane;

  void setExpanded(bool open) override;
  void reply(const AgentAsk& ask, const AskReply& reply) override;
  void showNextToast() override;
  void showSettings(const QString& pane) override;
  void dismissAlert(const JobAlert& alert) override;
  void openItem(const WatchItem& item) override;
  void startTimer(int minutes) override;
  void extendTimer(int minutes) override;
  void stopTimer() override;
  void setMirrorOn(bool on) override;
  void pickShelfFiles(bool folders) override;
  void quit() override;
  void openLink(const QUrl& url) override;
  void reveal(const QUrl& file) override;
  void revealAll(const QList<QUrl>& files) override;
  void openEvent(const CalEvent& event) override;
  void dismissEvent(const QString& eventId) override;
  void receiveDrop(const QList<QUrl>& urls) override;
  void setShelf(const QList<QUrl>& urls) override;
  void media(const QString& command) override;
  void seek(double seconds) override;
  void openFile(const QUrl& file) override;
  void setDragging(bool on) override;
  void setPresenting(bool on) override;
  void toggleMute() override;
  void openCallApp() override;
  void openSystemMonitor() override;
  void launchEntry(const QUrl& entry) override;
  void shareFiles(const QList<QUrl>& files) override;
  // What plays, from the media store (made with the panel, after the feed).
  void setMedia(MediaStore* media);
  // Levels, microphone, camera and calls, from the audio store.
  void setAudio(AudioStore* audio);
  // Connected devices, temperatures and the thermal state, and the fans.
  void setMachine(DeviceStore* devices, SensorStore* sensors, FanStore* fans);
  // The machine's battery (the lock screen's battery extra).
  void setPower(SystemStore* system);
  // The upcoming events, less the ones dismissed.
  void setCalendar(CalendarStore* calendar);
  // The unlock attempt flashing on the lock-screen copy.
  void setLock(class LockPanel* lock);

 private:
  QPointer<MediaStore> media_;
  QPointer<AudioStore> audio_;
  QPointer<DeviceStore> devices_;
  QPointer<SensorStore> sensors_;
  QPointer<FanStore> fans_;
  QPointer<CalendarStore> calendar_;
  QPointer<SystemStore> system_;
  QPointer<class LockPanel> lock_;
  std::optional<QString> systemMonitor_;  // looked up once, in the background
  QStringList micNames_;                  // who uses the microphone, by name
  void copy();
  void nameMicApps();

  QPointer<Model> model_;
  QPointer<NotchView> view_;
};
