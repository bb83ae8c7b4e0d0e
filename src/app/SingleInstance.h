#pragma once
#include <QObject>
#include <QStringList>
#include <functional>
#include <optional>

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

  // What the running application made of a request to install: `installed` (it quits for the swap),
  // `none` (nothing newer), or `refused` with the reason in `text`.
  struct UpdateOutcome {
    QString kind;
    QString text;
  };
  static constexpr const char* kUpdateSignal = "UpdateInstallEnded";
  // Asks the running application to check for an update and install it itself, and waits for its
  // answer (a download may take minutes; the wait ends early when the application goes away).
  // Nothing when it could not be asked at all; a `refused` outcome when it went away unanswered.
  static std::optional<UpdateOutcome> installUpdate(const QString& service = QString::fromLatin1(kService),
                                                    int waitMs = 20 * 60 * 1000);
  // Tells the one that asked (by its token) how the install ended.
  void answerUpdate(const QString& token, const UpdateOutcome& outcome);

  std::function<void()> onShowSettings;
  // The request to install, and how to answer it once it has ended.
  std::function<void(std::function<void(const UpdateOutcome&)> answer)> onInstallUpdate;
  std::function<void(const QStringList&)> onOpenFiles;

 public Q_SLOTS:
  Q_SCRIPTABLE void ShowSettings();
  Q_SCRIPTABLE void OpenFiles(const QStringList& paths);
  Q_SCRIPTABLE void InstallUpdate(const QString& token);

 private:
  QString service_;
};
