/*
 * Maps the programs that record sound to application ids and condenses them, with the mute and
 * camera flags, into one comparable sample. state() sends each client through appID(), which tries
 * the alias table, the call table, the desktop entries and then shorter prefixes of the id.
 * callApp() picks the likeliest call application from such ids, and name() gives the label to
 * show. The tables are fixed and built at first use, and no sample is remembered here.
 */
#include "sensors/Sensors.h"

#include "l10n/L10n.h"
#include "platform/DesktopEntries.h"

#include <QHash>
#include <algorithm>

namespace {
// The id of this application itself: appID() accepts it without a desktop entry, and state()
// leaves out each client that maps to it.
const QString kSelf = QStringLiteral("com.quillmaren.mac");

// Program names that differ from the desktop-file id of their application.
const QHash<QString, QString>& aliases() {
  // Keys match exactly, including letter case, and are looked up once, without chaining. Apart
  // from kSelf each target is also in callApps(), so an aliased program is recognised even without
  // a desktop entry.
  static const QHash<QString, QString> table = {
      {QStringLiteral("zoom"), QStringLiteral("Zoom")},
      {QStringLiteral("ZoomWebviewHost"), QStringLiteral("Zoom")},
      {QStringLiteral("Discord"), QStringLiteral("discord")},
      {QStringLiteral("Telegram"), QStringLiteral("org.telegram.desktop")},
      {QStringLiteral("telegram-desktop"), QStringLiteral("org.telegram.desktop")},
      {QStringLiteral("chrome"), QStringLiteral("google-chrome")},
      {QStringLiteral("msedge"), QStringLiteral("microsoft-edge")},
      {QStringLiteral("brave"), QStringLiteral("brave-browser")},
      {QStringLiteral("firefox-bin"), QStringLiteral("firefox")},
      {QStringLiteral("quillmaren"), kSelf},
  };
  return table;
}

// Every id here must also stand in callApps(), or callApp() skips it before asking whether it is a
// browser. A browser listed only there would rank as a native application.
const QStringList& callBrowsers() {
  static const QStringList list = {
      QStringLiteral("google-chrome"),  QStringLiteral("com.google.Chrome"),   QStringLiteral("chromium"),
      QStringLiteral("microsoft-edge"), QStringLiteral("brave-browser"),       QStringLiteral("firefox"),
      QStringLiteral("firefox-esr"),    QStringLiteral("org.mozilla.firefox"),
  };
  return list;
}

bool knownApp(const QString& id) {
  // The table is asked first, so a call application needs no desktop entry to be known.
  return Sensors::isCallApp(id) || DesktopEntries::find(id).has_value();
}
}  // namespace

namespace Sensors {
const QList<std::pair<QString, QString>>& callApps() {
  static const QList<std::pair<QString, QString>> table = {
      {QStringLiteral("Zoom"), QStringLiteral("Zoom")},
      {QStringLiteral("us.zoom.Zoom"), QStringLiteral("Zoom")},
      {QStringLiteral("teams-for-linux"), QStringLiteral("Teams")},
      {QStringLiteral("com.github.IsmaelMartinez.teams_for_linux"), QStringLiteral("Teams")},
      {QStringLiteral("slack"), QStringLiteral("Slack")},
      {QStringLiteral("com.slack.Slack"), QStringLiteral("Slack")},
      {QStringLiteral("discord"), QStringLiteral("Discord")},
      {QStringLiteral("com.discordapp.Discord"), QStringLiteral("Discord")},
      {QStringLiteral("skypeforlinux"), QStringLiteral("Skype")},
      {QStringLiteral("com.skype.Client"), QStringLiteral("Skype")},
      {QStringLiteral("org.telegram.desktop"), QStringLiteral("Telegram")},
      {QStringLiteral("signal-desktop"), QStringLiteral("Signal")},
      {QStringLiteral("org.signal.Signal"), QStringLiteral("Signal")},
      {QStringLiteral("webex"), QStringLiteral("Webex")},
      {QStringLiteral("org.jitsi.jitsi-meet"), QStringLiteral("Jitsi Meet")},
      {QStringLiteral("org.gnome.Calls"), QStringLiteral("Calls")},
      {QStringLiteral("com.github.eneshecan.WhatsAppForLinux"), QStringLiteral("WhatsApp")},
      {QStringLiteral("google-chrome"), QStringLiteral("Chrome")},
      {QStringLiteral("com.google.Chrome"), QStringLiteral("Chrome")},
      {QStringLiteral("chromium"), QStringLiteral("Chromium")},
      {QStringLiteral("microsoft-edge"), QStringLiteral("Edge")},
      {QStringLiteral("brave-browser"), QStringLiteral("Brave")},
      {QStringLiteral("firefox"), QStringLiteral("Firefox")},
      {QStringLiteral("firefox-esr"), QStringLiteral("Firefox")},
      {QStringLiteral("org.mozilla.firefox"), QStringLiteral("Firefox")},
  };
  return table;
}

bool isCallApp(const QString& id) {
  return std::any_of(callApps().begin(), callApps().end(), [&](const auto& e) { return e.first == id; });
}

bool isCallBrowser(const QString& id) {
  return callBrowsers().contains(id);
}

std::optional<QString> callApp(const QStringList& ids) {
  std::optional<QString> browser;
  for (const QString& id : ids) {
    if (!isCallApp(id)) continue;
    if (!isCallBrowser(id)) return id;
    // A browser is only remembered while the search goes on, since it may be recording for
    // something other than a call: {"chromium", "slack"} gives "slack", and {"chromium",
    // "firefox"} gives "chromium".
    if (!browser) browser = id;
  }
  return browser;
}

std::optional<QString> appID(const QString& identifier) {
  const QString id = aliases().value(identifier, identifier);
  if (id.isEmpty()) return std::nullopt;
  if (id == kSelf) return id;
  if (knownApp(id)) return id;
  // A helper's own id ("org.example.App.renderer") names its application by a prefix.
  QStringList parts = id.split(u'.', Qt::SkipEmptyParts);
  // The full id has already failed, so the first candidate is one part shorter.
  parts.removeLast();
  // Stops at two parts, so a bare "org" is never tried: "org.example.App.renderer" tries
  // "org.example.App", then "org.example". An id of one part, such as "parecord", has no candidate
  // and gives nothing.
  while (parts.size() >= 2) {
    const QString candidate = parts.join(u'.');
    if (knownApp(candidate)) return candidate;
    parts.removeLast();
  }
  return std::nullopt;
}

QString name(const QString& id) {
  // The table's short label wins over the localized name of the desktop entry.
  for (const auto& [key, value] : callApps())
    if (key == id) return value;
  if (const auto n = DesktopEntries::localizedName(id, L10n::locale().name())) return *n;
  return id;
}

SensorState state(const QList<AudioClient>& recording, bool micMuted, bool camera) {
  SensorState s;
  for (const AudioClient& c : recording) {
    // A recorder without a desktop entry (parecord, arecord) counts under its program name.
    const QString id = appID(c.app).value_or(c.app);
    // The repeat test uses the mapped id, so several helper processes of one application count
    // once. A client without any identifier ends up empty and is dropped.
    if (id.isEmpty() || id == kSelf || s.micApps.contains(id)) continue;
    s.micApps.append(id);
  }
  // Sound clients can arrive in any order; sorting lets two samples with the same applications
  // compare equal.
  std::sort(s.micApps.begin(), s.micApps.end());
  s.camera = camera;
  s.micMuted = micMuted;
  return s;
}
}  // namespace Sensors
