// A media player's published properties: the Metadata dictionary and the player and root properties,
// of whatever types a player sends, read into a session and the now-playing record.
#include "FuzzTarget.h"
#include "platform/linux/mpris/MprisSessions.h"
#include "sensors/NowPlaying.h"

#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QStringList>
#include <QVariantMap>
#include <cstring>

namespace {
// Reads typed values off the input; at the end every read is empty or zero.
struct Cursor {
  // The struct owns nothing: p points into the fuzzer's buffer and left counts the bytes still
  // readable there. Each read moves both together, which keeps p from passing the end.
  const uint8_t* p;
  size_t left;
  uint8_t byte() {
    if (!left) return 0;
    --left;
    return *p++;
  }
  QByteArray bytes() {
    // The first byte is a length, cut to what remains once that byte is taken: a length of 5 with
    // 3 bytes left gives 3 bytes.
    const size_t n = std::min<size_t>(byte(), left);
    QByteArray out(reinterpret_cast<const char*>(p), qsizetype(n));
    p += n;
    left -= n;
    return out;
  }
  QString text() { return QString::fromUtf8(bytes()); }
  qint64 number() {
    qint64 v = 0;
    // With fewer than 8 bytes left the rest of v stays zero, so on a little-endian machine a
    // single last byte 0x05 reads as 5.
    const size_t n = std::min<size_t>(8, left);
    std::memcpy(&v, p, n);
    p += n;
    left -= n;
    return v;
  }
};

const QStringList kKeys = {"xesam:title",    "xesam:artist", "mpris:trackid", "mpris:length", "mpris:artUrl",
                           "PlaybackStatus", "CanControl",   "CanSeek",       "CanRaise",     "DesktopEntry",
                           "Identity",       "Metadata",     "Position",      "xesam:album",  "xesam:url"};

QVariant value(Cursor& c, int depth) {
  // Spent input gives byte 0, hence an empty text, so nesting also ends when the bytes run out.
  switch (c.byte() % 11) {
    case 0:
      return c.text();
    case 1:
      return QStringList{c.text(), c.text()};
    case 2:
      return c.number();
    case 3:
      return quint64(c.number());
    case 4:
      return double(c.number()) / 7.0;
    case 5:
      return bool(c.byte() & 1);
    case 6:
      return QVariant::fromValue(QDBusObjectPath(c.text()));
    case 7:
      // Values start at depth 0 and may nest to depth 3, where a variant holds plain text and a
      // map stays empty; this bounds the recursion.
      return QVariant::fromValue(QDBusVariant(depth < 3 ? value(c, depth + 1) : QVariant(c.text())));
    case 8:
      return int(c.number());
    case 9: {
      QVariantMap m;
      if (depth < 3)
        for (int n = c.byte() % 6; n > 0; --n)
          m.insert(kKeys.value(c.byte() % kKeys.size()), value(c, depth + 1));
      return m;
    }
    default:
      return QVariantList{c.text(), c.number()};
  }
}

QVariantMap dictionary(Cursor& c) {
  QVariantMap m;
  for (int n = c.byte() % 12; n > 0 && c.left; --n) {
    const uint8_t k = c.byte();
    // Most keys should be ones the reader knows: 47 gives 47 % 15 = 2, mpris:trackid. From 200 up
    // the key is free text.
    const QString key = k < 200 ? kKeys.value(k % kKeys.size()) : c.text();
    m.insert(key, value(c, 0));
  }
  return m;
}
}  // namespace

QM_FUZZ_TARGET(mpris) {
  Cursor c{data, size};
  const QString service = QStringLiteral("org.mpris.MediaPlayer2.") + c.text();
  const QVariantMap root = dictionary(c);
  QVariantMap player = dictionary(c);
  // Replaces a Metadata of some other type that dictionary() may have put there, so that real maps
  // are reached often.
  if (c.byte() & 1) player.insert(QStringLiteral("Metadata"), QVariant(dictionary(c)));
  const MediaSession session = MprisSessions::session(service, root, player);
  const auto playing = MediaSources::fromSession(session);
  if (playing) {
    // Artwork is only ever an https address with a host or a local file.
    if (playing->artwork)
      QM_FUZZ_CHECK(
          playing->artwork->isLocalFile() ||
          (playing->artwork->scheme() == QStringLiteral("https") && !playing->artwork->host().isEmpty()));
    QM_FUZZ_CHECK(!playing->duration || *playing->duration >= 0);
  }
  (void)MediaSources::artwork(c.text());
  return 0;
}
