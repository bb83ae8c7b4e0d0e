/*
 * Turns media sessions and the list of applications heard into one record of what plays, plus the
 * browsers that are heard or current but publish no session. choose() drives the work: it splits
 * sessions into players and browsers with the browser table, reads them through fromSession(), and
 * turns to audible applications when nothing plays and no paused browser session qualifies. No
 * state is kept between calls, so the caller supplies the current source and the set of steadily
 * heard applications.
 */
#include "sensors/NowPlaying.h"

#include "l10n/L10n.h"
#include "platform/DesktopEntries.h"

#include <algorithm>

QString MediaCommand::name() const {
  switch (kind) {
    case seek:
      return QStringLiteral("seek");
    case toggle:
      return QStringLiteral("toggle");
    case next:
      return QStringLiteral("next");
    case previous:
      return QStringLiteral("previous");
  }
  return {};
}

QString MediaCommand::text() const {
  // QString::number keeps six significant digits: seekTo(12.5) reads "seek(12.5)", and 1234.567
  // reads "seek(1234.57)".
  return kind == seek ? name() + u'(' + QString::number(seconds) + u')' : name();
}

namespace MediaSources {
const QStringList& players() {
  static const QStringList list = {
      QStringLiteral("spotify"),
      QStringLiteral("com.spotify.Client"),
      QStringLiteral("rhythmbox"),
      QStringLiteral("org.gnome.Rhythmbox3"),
      QStringLiteral("org.gnome.Music"),
      QStringLiteral("org.kde.elisa"),
      QStringLiteral("elisa"),
      QStringLiteral("audacious"),
      QStringLiteral("org.clementine_player.Clementine"),
      QStringLiteral("clementine"),
      QStringLiteral("org.strawberrymusicplayer.strawberry"),
      QStringLiteral("strawberry"),
      QStringLiteral("org.gnome.Lollypop"),
      QStringLiteral("lollypop"),
      QStringLiteral("io.github.quodlibet.QuodLibet"),
      QStringLiteral("quodlibet"),
      QStringLiteral("deadbeef"),
      QStringLiteral("org.kde.amarok"),
      QStringLiteral("amarok"),
      QStringLiteral("com.github.neithern.g4music"),
  };
  return list;
}

const QList<Browser>& browsers() {
  static const QList<Browser> list = {
      {QStringLiteral("google-chrome"), QStringLiteral("Chrome")},
      {QStringLiteral("com.google.Chrome"), QStringLiteral("Chrome")},
      {QStringLiteral("microsoft-edge"), QStringLiteral("Edge")},
      {QStringLiteral("com.microsoft.Edge"), QStringLiteral("Edge")},
      {QStringLiteral("brave-browser"), QStringLiteral("Brave")},
      {QStringLiteral("com.brave.Browser"), QStringLiteral("Brave")},
      {QStringLiteral("chromium"), QStringLiteral("Chromium")},
      {QStringLiteral("org.chromium.Chromium"), QStringLiteral("Chromium")},
      {QStringLiteral("vivaldi-stable"), QStringLiteral("Vivaldi")},
      {QStringLiteral("firefox"), QStringLiteral("Firefox")},
      {QStringLiteral("firefox-esr"), QStringLiteral("Firefox")},
      {QStringLiteral("org.mozilla.firefox"), QStringLiteral("Firefox")},
  };
  return list;
}

std::optional<Browser> browser(const QString& bid) {
  for (const Browser& b : browsers())
    if (b.bid == bid) return b;
  return std::nullopt;
}

bool isBrowser(const QString& id) {
  return browser(id).has_value();
}

// Entries are looked up per id, so a browser present under two ids, such as "firefox" and
// "org.mozilla.firefox", is listed twice with the same name.
QList<Browser> installed() {
  QList<Browser> out;
  for (const Browser& b : browsers())
    if (DesktopEntries::find(b.bid)) out.append(b);
  return out;
}

QString steps(const Browser& b) {
  if (b.bid.contains(QStringLiteral("firefox")))
    return L(QStringLiteral("Trong {0}: about:config › media.hardwaremediakeys.enabled = true."), b.name);
  return L(QStringLiteral("Trong {0}: chrome://flags › Hardware Media Key Handling › Enabled."), b.name);
}

std::optional<QUrl> artwork(const QString& text) {
  if (text.isEmpty()) return std::nullopt;
  const QUrl url(text, QUrl::StrictMode);
  if (!url.isValid()) return std::nullopt;
  // An https address must name a host, and plain http falls through to nothing.
  if (url.scheme() == QStringLiteral("https") && !url.host().isEmpty()) return url;
  if (url.isLocalFile() && !url.toLocalFile().isEmpty()) return url;
  return std::nullopt;
}

std::optional<NowPlaying> fromSession(const MediaSession& s) {
  if (s.status != QStringLiteral("Playing") && s.status != QStringLiteral("Paused")) return std::nullopt;
  NowPlaying np;
  np.source = s.desktopEntry;
  np.session = s.service;
  np.appName = s.identity.isEmpty() ? s.desktopEntry : s.identity;
  np.title = s.title;
  const QString artist = s.artists.join(QStringLiteral(", "));
  if (!artist.isEmpty()) np.artist = artist;
  np.playing = s.status == QStringLiteral("Playing");
  // A live stream reports a length of 0: it has no duration to seek in.
  if (s.length && *s.length > 0) {
    // Position is copied only together with a positive duration, so a record from here never has a
    // position without a length to measure it against.
    np.duration = s.length;
    np.position = s.position;
  }
  np.artwork = artwork(s.artUrl);
  return np;
}

bool matches(const QString& app, const QString& client) {
  // The character after the prefix must be a dot: "org.app" matches "org.app.helper" but not
  // "org.apple". The size test comes first so that at() stays in range.
  return client == app ||
         (client.startsWith(app) && client.size() > app.size() && client.at(app.size()) == u'.');
}

Pick choose(const QList<MediaSession>& sessions, const QStringList& audible, const QSet<QString>& stable,
            const std::optional<QString>& current) {
  Pick pick;
  std::optional<NowPlaying> playing, pausedTab, pausedPlayer;

  // Players: every session that is not a browser's, by id.
  QList<MediaSession> playerSessions;
  for (const MediaSession& s : sessions)
    if (!isBrowser(s.desktopEntry)) playerSessions.append(s);
  // Sorting by id makes the winner independent of the order in which sessions arrive; the stable
  // sort keeps that order only between sessions with the same id.
  std::stable_sort(
      playerSessions.begin(), playerSessions.end(),
      [](const MediaSession& a, const MediaSession& b) { return a.desktopEntry < b.desktopEntry; });
  QSet<QString> sessionPlayers;
  for (const MediaSession& s : playerSessions) {
    // Recorded before the status is looked at, so a player with a stopped session is also kept out
    // of the audible fallback below.
    sessionPlayers.insert(s.desktopEntry);
    if (playing) continue;
    const auto np = fromSession(s);
    if (!np) continue;
    if (np->playing)
      playing = np;
    else if (!pausedPlayer)
      pausedPlayer = np;
  }

  // Browsers in table order.
  for (const Browser& b : browsers()) {
    bool published = false;
    for (const MediaSession& s : sessions) {
      if (s.desktopEntry != b.bid) continue;
      // Set before the early exits below, because even a stopped session proves that the browser
      // publishes one and must not be listed as blocked.
      published = true;
      if (playing) continue;
      const auto np = fromSession(s);
      if (!np) continue;
      // A playing session wins for any browser, but a paused one is kept only if its browser is
      // the current source. Paused sessions of other browsers are passed over.
      if (np->playing)
        playing = np;
      else if (!pausedTab && current == b.bid)
        pausedTab = np;
    }
    const bool heard =
        std::any_of(audible.begin(), audible.end(), [&](const QString& a) { return a == b.bid; });
    // This runs for every browser even after a playing source is found, so the blocked list is
    // complete whatever the result is.
    if (!published && (heard || current == b.bid)) pick.blocked.append(b.bid);
  }

  // An application heard twice in a row that no session speaks for.
  if (!playing && !pausedTab) {
    for (const QString& app : audible) {
      // One sample is not enough, so a short notification sound does not take over. Known music
      // players are skipped too: without a session they are not shown as an audible application.
      if (!stable.contains(app) || sessionPlayers.contains(app) || players().contains(app)) continue;
      NowPlaying np;
      np.source = app;
      // Labelled as the desktop names the application.
      if (const auto name = DesktopEntries::localizedName(app, L10n::locale().name()))
        np.appName = *name;
      else if (const auto b = browser(app))
        np.appName = b->name;
      else
        np.appName = app;
      np.playing = true;
      playing = np;
      break;
    }
  }

  // The audible fallback above ignores pausedPlayer, so an application that is heard wins over a
  // paused player, which is the last resort. With nothing found the result stays empty.
  pick.result = playing ? playing : pausedTab ? pausedTab : pausedPlayer;
  return pick;
}
}  // namespace MediaSources
