#pragma once
#include "app/Scenarios.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

class AudioStore;
class AudioSystem;
class BrowserGuide;
class MediaSessions;
class MediaStore;
class Model;
class QQmlEngine;
class QQuickWindow;

// Composition of the media and audio half: the real session-bus and sound-server readers, their
// two stores, and their ties to the central store (tick, toasts, collapsing) and to the guide
// window. Views reach the stores through media() and audio().
class MediaWiring final : public QObject {
  Q_OBJECT
 public:
  // `brightness` feeds the level sample; `scanDevices` runs when the default sound output moves.
  MediaWiring(Model& model, QQmlEngine& engine, std::function<std::optional<double>()> brightness = {},
              std::function<void()> scanDevices = {}, QObject* parent = nullptr);
  ~MediaWiring() override;

  MediaStore& media() { return *media_; }
  AudioStore& audio() { return *audio_; }
  MediaSessions* sessions() const { return sessions_; }

  // Acts on the demonstration scenarios of this half (call, mic, nosensor, guide); false for others.
  bool demo(Scenario s);

 private:
  void open(const QString& id);
  // `report`: success tells the media store (an empty completion for demonstrations).
  void showGuide(const QString& bid, const QString& name, bool report = true);
  void releaseGuide();

  QPointer<Model> model_;
  QQmlEngine& engine_;
  MediaSessions* sessions_ = nullptr;
  AudioSystem* sound_ = nullptr;
  MediaStore* media_ = nullptr;
  AudioStore* audio_ = nullptr;
  std::unique_ptr<QQuickWindow> guideWindow_;  // only while shown
  BrowserGuide* guide_ = nullptr;
};
