#pragma once
#include <QObject>
#include <QStringList>
#include <functional>

// One application per session: the first start owns a name on the session bus; a later start hands
// its request (show the settings window, open the files it was given) to the first and leaves.
class SingleInstance : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "com.quillmaren.mac.App")
 public:
  static constexpr const char* kService = "com.quillmaren.mac";
  static constexpr const char* kPath = "/com/quillmaren/mac";
  static constexpr const char* kInterface = "com.quillmaren.mac.App";

  enum class Decision {
    Run,       // this process is the application
    HandOver,  // another one runs and answers on the bus: pass the request on, exit 0
    Leave,     // another one runs but cannot be reached (no bus): exit 0 without a second panel
  };
  // busUp: a session bus was reached; nameOwned: this process now owns kService;
  // otherRunning: another process holds the application lock.
  static Decision decide(bool busUp, bool nameOwned, bool otherRunning);

  explicit SingleInstance(QObject* parent = nullptr);
  ~SingleInstance() override;

  // Registers the object and asks for the name (never waits for a queue of owners). True: owned.
  bool claim(const QString& service = QString::fromLatin1(kService));
  static bool busUp();
  // Asks the running application to open the files or, with none, to show its settings; true when
  // it answered.
  static bool handOver(const QStringList& files, const QString& service = QString::fromLatin1(kService),
                       int timeoutMs = 15000);

  // Asks the running application to install the offered update itself (it quits for the swap).
  static bool installUpdate(const QString& service = QString::fromLatin1(kService), int timeoutMs = 15000);

  std::function<void()> onShowSettings;
  std::function<void()> onInstallUpdate;
  std::function<void(const QStringList&)> onOpenFiles;

 public Q_SLOTS:
  Q_SCRIPTABLE void ShowSettings();
  Q_SCRIPTABLE void OpenFiles(const QStringList& paths);
  Q_SCRIPTABLE void InstallUpdate();

 private:
  QString service_;
};
