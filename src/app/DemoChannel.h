#pragma once
#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <functional>
#include <optional>

// Where demonstration scenarios arrive: the session-bus signal below, carrying the scenario name.
// Any process of the session can send it, and scenarios answer agent prompts, so the channel stays
// deaf unless the user opted in when starting the application.
class DemoChannel : public QObject {
  Q_OBJECT
 public:
  static constexpr const char* kPath = "/local/quillmaren";
  static constexpr const char* kInterface = "local.quillmaren.debug";
  static constexpr const char* kMember = "expand";

  explicit DemoChannel(bool enabled, QObject* parent = nullptr);
  bool enabled() const { return enabled_; }
  // Subscribes to the signal when enabled; true when listening.
  bool start();
  // One delivered message's arguments: the first, when a text, is the scenario name.
  void deliver(const QVariantList& arguments);

  std::function<void(const std::optional<QString>&)> onScenario;

 private Q_SLOTS:
  void onSignal(const QDBusMessage& message);

 private:
  bool enabled_;
};
