#pragma once
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "model/AgentAsk.h"
#include "model/Toast.h"
#include "watchers/AuthWatch.h"

// The demonstration scenarios a running application can be driven with (screenshots, manual
// checks). They answer agent prompts and inject toasts, so the channel that delivers them is off
// unless the user started the application with an explicit opt-in.
enum class Scenario {
  Event,
  EventNow,
  Plug,
  Unplug,
  AirpodsOn,
  AirpodsOff,
  MouseOn,
  Guide,
  DumpDevices,
  DumpEvents,
  NoEvent,
  Close,
  Call,
  Mic,
  NoSensor,
  Hot,
  HotCritical,
  Disk,
  AuthFail,
  AuthTouch,
  AuthOk,
  ViewOwned,  // "pane-", "guide-", "edit-": left to the views that listen for them
  Onboarding,
  SettingsTall,
  AskAllow,
  AskDeny,
  AskFirst,
  Expand  // anything else, or no name at all
};

namespace Scenarios {
// Exact, case-sensitive match; a missing name opens the notch.
Scenario parse(const std::optional<QString>& name);

// The opt-in: QUILLMAREN_DEMO=1 in the environment, or "--demo" among the arguments.
bool demoEnabled(const QStringList& args, const QByteArray& envValue);
bool demoEnabled(const QStringList& args);  // reads the environment

// Toasts of the battery and device scenarios; percent is the known battery percent, if any.
Toast chargeToast(bool plugged, std::optional<int> percent);
Toast deviceToast(Scenario s);
// The first pending ask answered by "ask-first": each question's text mapped to its first option.
AskReply firstAnswers(const AgentAsk& ask);
}  // namespace Scenarios

// Runs scenarios against whatever the application has; an unset hook makes its scenario do
// nothing (the data it needs is not there).
class DemoDriver {
 public:
  struct Hooks {
    std::function<void(bool)> setExpanded;
    std::function<void(const Toast&, bool notify)> announce;
    std::function<std::optional<int>()> batteryPercent;
    std::function<QList<AgentAsk>()> asks;
    std::function<void(const AgentAsk&, const AskReply&)> reply;
    std::function<void(const AuthEvent&)> simulateAuth;  // flash and sound, failures untouched
    std::function<void()> showOnboarding;
    std::function<void()> showSettingsTall;
    // Scenarios whose store fields or services live elsewhere.
    std::function<void(Scenario)> other;
  };

  explicit DemoDriver(Hooks hooks) : hooks_(std::move(hooks)) {}
  void run(const std::optional<QString>& name);

 private:
  Hooks hooks_;
};
