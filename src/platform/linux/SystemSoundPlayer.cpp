#include "platform/MediaBackend.h"
#include "platform/SoundPlayer.h"
#include "platform/SoundTheme.h"

#include <dlfcn.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QtDebug>

namespace {

// The theme's and the user's sounds, played by the media module.
class SystemSoundPlayer final : public SoundPlayer {
 public:
  void playNamed(const QString& name, double volume) override {
    const QString file = SoundTheme::installed().value(name);
    if (!file.isEmpty()) playFile(file, volume);
  }

  bool canPlay(const QString& extension) override {
    MediaBackend* media = MediaBackend::get();
    return media && media->canPlay(extension);
  }

  void playFile(const QString& path, double volume) override {
    if (!QFileInfo(path).isFile()) return;
    if (MediaBackend* media = MediaBackend::get()) media->playFile(path, volume);
  }
};

// Used when no application object exists (command-line modes): sounds are simply not played.
class SilentPlayer final : public SoundPlayer {
 public:
  void playNamed(const QString&, double) override {}
  void playFile(const QString&, double) override {}
};

// Where the module is looked for: beside the program, as installed and in the build folder. The
// test programs live elsewhere in the build folder, and are told where it is.
QStringList moduleCandidates() {
  QStringList out{QCoreApplication::applicationDirPath() + QLatin1Char('/') +
                  QLatin1String(kMediaModuleFile)};
#ifdef QM_TEST_SEAMS
  const QString build = qEnvironmentVariable("QM_BINARY_DIR");
  if (!build.isEmpty()) out << build + QStringLiteral("/src/") + QLatin1String(kMediaModuleFile);
#endif
  return out;
}

}  // namespace

MediaBackend* MediaBackend::get() {
  static QPointer<QObject> owner;  // the backend's object, gone with the application object
  static MediaBackend* backend = nullptr;
  static bool opened = false;
  if (!QCoreApplication::instance()) return nullptr;
  if (opened) return owner ? backend : nullptr;
  opened = true;
  QString why;
  for (const QString& path : moduleCandidates()) {
    if (!QFile::exists(path)) continue;
    void* handle = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      why = QString::fromLocal8Bit(::dlerror());
      continue;
    }
    auto entry = reinterpret_cast<QmMediaBackendEntry>(::dlsym(handle, kMediaModuleEntry));
    QObject* object = nullptr;
    backend = entry ? entry(QCoreApplication::instance(), kAbi, &object) : nullptr;
    if (backend && object) {
      owner = object;
      return backend;
    }
    why = path + QStringLiteral(": not a media module of this version");
    backend = nullptr;
    ::dlclose(handle);
  }
  if (why.isEmpty()) why = QStringLiteral("%1 is not installed").arg(QLatin1String(kMediaModuleFile));
  qWarning().noquote() << "No sounds and no camera:" << why;
  return nullptr;
}

SoundPlayer& systemSoundPlayer() {
  static SystemSoundPlayer player;
  static SilentPlayer silent;
  return QCoreApplication::instance() ? static_cast<SoundPlayer&>(player) : silent;
}
