#pragma once
#include <QString>

class QObject;

// Sound playback and camera capture through Qt Multimedia. They live in a module of their own
// (quillmaren-media.so beside the program), opened the first time a sound plays or the mirror opens:
// linked into the program, Qt Multimedia would bring the sound server's client library and a dozen
// codecs with it at every start and keep them mapped all day, used or not.
class MediaBackend {
 public:
  // Changes whenever this interface does; a module built for another one is not used.
  static constexpr int kAbi = 1;

  virtual ~MediaBackend() = default;

  // Plays an audio file fire-and-forget: WAV through a low-latency effect, anything else through the
  // decoder. Silent without an audio output, or when the file cannot be read.
  virtual void playFile(const QString& path, double volume) = 0;
  // Whether files with this extension (lower case, no dot) can be decoded here.
  virtual bool canPlay(const QString& extension) = 0;
  // Starts showing the camera at `device` (its node; else the default camera) in a QML VideoOutput.
  // Deleting the returned object stops the capture. Null when there is no camera to capture from.
  virtual QObject* startCapture(const QString& device, QObject* videoOutput) = 0;

  // The module's backend, opened once, for the life of the application object; null without an
  // application object, or when the module (or Qt Multimedia) cannot be loaded, which is logged once.
  // Main thread.
  static MediaBackend* get();
};

// The module's one exported function: a backend parented to `parent`, or null when `abi` is not the
// one it was built for.
extern "C" {
using QmMediaBackendEntry = MediaBackend* (*)(QObject* parent, int abi, QObject** object);
}
inline constexpr const char* kMediaModuleFile = "quillmaren-media.so";
inline constexpr const char* kMediaModuleEntry = "quillmaren_media_backend";
