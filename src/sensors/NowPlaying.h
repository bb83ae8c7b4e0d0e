#pragma once
#include "platform/MediaSessions.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

// What plays now, and where.
struct NowPlaying {
  QString source;  // desktop-file id of the player, browser or audible application
  std::optional<QString> title;
  std::optional<QString> artist;
  bool playing = false;
  std::optional<double> position;  // seconds
  std::optional<double> duration;  // seconds
  std::optional<QUrl> artwork;     // https or local file only
  QString session;                 // the media session's bus name; empty for an audible application
  QString appName;                 // the label of the source
  bool operator==(const NowPlaying&) const = default;
};

// A command of the media controls.
struct MediaCommand {
  enum Kind { seek, toggle, next, previous };
  Kind kind = toggle;
  double seconds = 0;  // seek only

  static MediaCommand seekTo(double s) { return {seek, s}; }
  // "seek", "toggle", "next" or "previous".
  QString name() const;
  // The name, followed for a seek by its seconds in parentheses.
  QString text() const;
  bool operator==(const MediaCommand& o) const {
    return kind == o.kind && (kind != seek || seconds == o.seconds);
  }
};

// One supported browser: its desktop-file id and display name.
struct Browser {
  QString bid;
  QString name;
  bool operator==(const Browser&) const = default;
};

namespace MediaSources {
// Desktop-file ids of music players: they belong to the now-playing module, not to the watch list.
const QStringList& players();
// The supported browsers in the order every browser loop follows.
const QList<Browser>& browsers();
std::optional<Browser> browser(const QString& bid);
bool isBrowser(const QString& id);
// Browsers with a desktop entry on this machine, in table order.
QList<Browser> installed();
// Whether the notch may control the browser's media: always, since a media session needs no
// permission; what it needs is that the browser publishes one.
inline bool allowed(const Browser&) {
  return true;
}
// Where the browser's setting that publishes its media session lives, as one instruction.
QString steps(const Browser& browser);

// The cover address when it is https or a local file; nothing otherwise.
std::optional<QUrl> artwork(const QString& url);
// The record a media session reads as; nothing for a stopped session.
std::optional<NowPlaying> fromSession(const MediaSession& session);
// An application identifier matches an audio client's identifier when it is the same or the
// client's starts with it followed by "." (helper processes of one application).
bool matches(const QString& app, const QString& client);

// The choice among what plays: a playing player (sessions by id), else a playing browser session
// (table order), else a paused browser session of the current source, else an application heard
// in two samples in a row that is not a session player, else the first paused player.
// `blocked` lists browsers heard (or current) that publish no media session.
struct Pick {
  std::optional<NowPlaying> result;
  QStringList blocked;
};
Pick choose(const QList<MediaSession>& sessions, const QStringList& audible, const QSet<QString>& stable,
            const std::optional<QString>& current);
}  // namespace MediaSources
