/*
 * Maps scenario names to enum values and plays them through the hooks of DemoDriver. run() parses
 * the name, builds the sample toast, authentication event or reply that the scenario needs, and
 * passes it to the matching hook. The functions in Scenarios keep no changing state, so the same
 * input gives the same toast or answer apart from the language of its texts.
 */
#include "app/Scenarios.h"

#include "l10n/L10n.h"

#include <QColor>
#include <QHash>

namespace {
const QColor kGreen(QStringLiteral("#34C759"));
const QColor kGray(QStringLiteral("#8E8E93"));
const QColor kBlue(QStringLiteral("#007AFF"));
}  // namespace

namespace Scenarios {

Scenario parse(const std::optional<QString>& name) {
  // A missing name and an unknown one both end as Expand, so a misspelt scenario opens the notch
  // instead of reporting an error.
  if (!name) return Scenario::Expand;
  static const QList<QPair<QString, Scenario>> table = {
      {"event", Scenario::Event},
      {"event-now", Scenario::EventNow},
      {"plug", Scenario::Plug},
      {"unplug", Scenario::Unplug},
      {"airpods-on", Scenario::AirpodsOn},
      {"airpods-off", Scenario::AirpodsOff},
      {"mouse-on", Scenario::MouseOn},
      {"guide", Scenario::Guide},
      {"dumpdevices", Scenario::DumpDevices},
      {"dumpevents", Scenario::DumpEvents},
      {"noevent", Scenario::NoEvent},
      {"close", Scenario::Close},
      {"call", Scenario::Call},
      {"mic", Scenario::Mic},
      {"nosensor", Scenario::NoSensor},
      {"hot", Scenario::Hot},
      {"hot-critical", Scenario::HotCritical},
      {"disk", Scenario::Disk},
      {"authfail", Scenario::AuthFail},
      {"authtouch", Scenario::AuthTouch},
      {"authok", Scenario::AuthOk},
  };
  // Exact words are tried before the prefixes: "guide" gives Guide, while "guide-2" matches no
  // word here and becomes ViewOwned below.
  for (const auto& [word, s] : table)
    if (*name == word) return s;
  for (const char* prefix : {"pane-", "guide-", "edit-"})
    if (name->startsWith(QLatin1String(prefix))) return Scenario::ViewOwned;
  if (*name == QLatin1String("onboarding")) return Scenario::Onboarding;
  if (*name == QLatin1String("settings-tall")) return Scenario::SettingsTall;
  if (*name == QLatin1String("ask-allow")) return Scenario::AskAllow;
  if (*name == QLatin1String("ask-deny")) return Scenario::AskDeny;
  if (*name == QLatin1String("ask-first")) return Scenario::AskFirst;
  return Scenario::Expand;
}

bool demoEnabled(const QStringList& args, const QByteArray& envValue) {
  // Only the exact value "1" counts: "true" or "yes" in the environment leaves the demo off unless
  // --demo is given.
  return envValue == "1" || args.contains(QStringLiteral("--demo"));
}

bool demoEnabled(const QStringList& args) {
  return demoEnabled(args, qgetenv("QUILLMAREN_DEMO"));
}

Toast chargeToast(bool plugged, std::optional<int> percent) {
  // With no known battery level the toast shows 64%, and the text and the art both use this one
  // number.
  const int p = percent.value_or(64);
  Toast t;
  t.symbol = plugged ? QStringLiteral("bolt.fill") : QStringLiteral("powerplug.portrait");
  t.tint = plugged ? kGreen : kGray;
  t.title = plugged ? L(QStringLiteral("Đang sạc")) : L(QStringLiteral("Đã rút sạc"));
  t.subtitle = QString::number(p) + QLatin1Char('%');
  t.event = plugged ? SoundEvent::charging : SoundEvent::unplugged;
  t.compact = true;
  t.art = ToastArt::charge(p, plugged);
  return t;
}

// Only MouseOn and AirpodsOff are told apart; any other scenario passed in gives the connected
// earbuds toast.
Toast deviceToast(Scenario s) {
  const bool mouse = s == Scenario::MouseOn;
  const bool connected = s != Scenario::AirpodsOff;
  const QString name = mouse ? QStringLiteral("X3 Mouse") : QStringLiteral("Studio Earbuds");
  Toast t;
  t.symbol = mouse ? QStringLiteral("computermouse") : QStringLiteral("airpodspro");
  t.title = name + (connected ? L(QStringLiteral(" đã kết nối")) : L(QStringLiteral(" đã ngắt kết nối")));
  t.tint = connected ? kBlue : kGray;
  t.event = connected ? SoundEvent::deviceOn : SoundEvent::deviceOff;
  // A disconnect toast keeps the default subtitle, as there is no charge or readiness to tell.
  if (connected)
    t.subtitle = mouse ? L(QStringLiteral("Sẵn sàng")) : L(QStringLiteral("L 100% · R 98% · Hộp 62%"));
  // The earbuds name a banner picture; the mouse passes none and gives only its symbol.
  t.art = ToastArt::device(
      mouse ? std::nullopt : std::optional<QString>(QStringLiteral("banner:Banner-PID-8212")), t.symbol,
      connected);
  return t;
}

// Answers are keyed by the question's text, so two questions with the same text share one entry
// and the later one wins. A question without options still gets an entry, holding an empty string.
AskReply firstAnswers(const AgentAsk& ask) {
  QMap<QString, QString> answers;
  for (const auto& q : ask.questions)
    answers.insert(q.question, q.options.isEmpty() ? QString() : q.options.first());
  return AskReply::withAnswers(answers);
}

}  // namespace Scenarios

// Each case checks its hook before calling it, because the hooks are independent and may be set in
// any combination.
void DemoDriver::run(const std::optional<QString>& name) {
  const Scenario s = Scenarios::parse(name);
  // Reads the list anew on each run, so the reply goes to the ask that is first at that moment. No
  // hook and an empty list look the same to the caller.
  auto firstAsk = [this]() -> std::optional<AgentAsk> {
    if (!hooks_.asks) return std::nullopt;
    const QList<AgentAsk> all = hooks_.asks();
    if (all.isEmpty()) return std::nullopt;
    return all.first();
  };
  switch (s) {
    case Scenario::Plug:
    case Scenario::Unplug:
      // The toast needs only the announce hook: without batteryPercent it is built with an unknown
      // level. The false is the notify argument.
      if (hooks_.announce)
        hooks_.announce(
            Scenarios::chargeToast(s == Scenario::Plug,
                                   hooks_.batteryPercent ? hooks_.batteryPercent() : std::nullopt),
            false);
      return;
    case Scenario::AirpodsOn:
    case Scenario::AirpodsOff:
    case Scenario::MouseOn:
      if (hooks_.announce) hooks_.announce(Scenarios::deviceToast(s), false);
      return;
    case Scenario::Close:
      if (hooks_.setExpanded) hooks_.setExpanded(false);
      return;
    case Scenario::AuthFail:
    case Scenario::AuthTouch:
    case Scenario::AuthOk:
      // AuthFail and AuthTouch are both failures; the flag given to failed() is true only for
      // AuthTouch.
      if (hooks_.simulateAuth)
        hooks_.simulateAuth(s == Scenario::AuthOk ? AuthEvent::success()
                                                  : AuthEvent::failed(s == Scenario::AuthTouch));
      return;
    case Scenario::ViewOwned:
      return;
    case Scenario::Onboarding:
      if (hooks_.showOnboarding) hooks_.showOnboarding();
      return;
    case Scenario::SettingsTall:
      if (hooks_.showSettingsTall) hooks_.showSettingsTall();
      return;
    case Scenario::AskAllow:
    case Scenario::AskDeny:
    case Scenario::AskFirst: {
      const std::optional<AgentAsk> ask = firstAsk();
      // Nothing is sent when no ask is pending, so a scenario that comes too early has no effect
      // later.
      if (!ask || !hooks_.reply) return;
      if (s == Scenario::AskFirst)
        hooks_.reply(*ask, Scenarios::firstAnswers(*ask));
      else
        hooks_.reply(*ask, s == Scenario::AskAllow ? AskReply::allow() : AskReply::deny());
      return;
    }
    case Scenario::Expand:
      if (hooks_.setExpanded) hooks_.setExpanded(true);
      return;
    // Takes the scenarios without a case above, such as Event, Mic or Hot. A value newly added to
    // the enum lands here too, without a compiler warning.
    default:
      if (hooks_.other) hooks_.other(s);
      return;
  }
}
