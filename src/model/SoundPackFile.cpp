#include "model/SoundPackFile.h"

#include "model/SoundEvent.h"
#include "platform/AppLog.h"
#include "platform/Files.h"
#include "platform/Json.h"
#include "platform/Paths.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

namespace {
// The last component of a path as the platform's path helpers give it ("a/b/" → "b", "/" → "/").
QString lastPathComponent(const QString& path) {
  QString p = path;
  while (p.size() > 1 && p.endsWith(u'/')) p.chop(1);
  if (p == u"/") return p;
  const qsizetype cut = p.lastIndexOf(u'/');
  return cut < 0 ? p : p.mid(cut + 1);
}

// Text after the last "." of a name, unless that dot starts the name.
QString pathExtension(const QString& name) {
  const qsizetype dot = name.lastIndexOf(u'.');
  if (dot <= 0) return {};
  return name.mid(dot + 1);
}

QByteArray jsonScalar(const QJsonValue& v) {
  const QByteArray s = QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact);
  return s.mid(1, s.size() - 2);
}

QByteArray jsonObject(const QMap<QString, QString>& m) {
  QJsonObject o;
  for (auto it = m.begin(); it != m.end(); ++it) o.insert(it.key(), it.value());
  return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

std::optional<QMap<QString, QString>> stringObject(const QJsonObject& o) {
  QMap<QString, QString> out;
  for (auto it = o.begin(); it != o.end(); ++it) {
    if (!it.value().isString()) return std::nullopt;
    out.insert(it.key(), it.value().toString());
  }
  return out;
}
}  // namespace

SoundPackFile::SoundPackFile(const QMap<QString, QString>& map, double vol) : volume(vol) {
  for (auto it = map.begin(); it != map.end(); ++it) {
    if (!SoundEvent::fromRaw(it.key())) continue;
    const QString& value = it.value();
    if (value.startsWith(u'/')) {
      // A map can come from an imported profile: only our own sounds or audio files go into a
      // pack, never whatever other file it names.
      const bool ours = QFileInfo(value).absolutePath() == QFileInfo(folder()).absoluteFilePath();
      if (!ours && !audioTypes().contains(pathExtension(value).toLower())) continue;
      // Type and size first: a device, a pipe or a huge file is never read.
      auto bytes = readRegularFile(value, kMaxAudioBytes);
      if (!bytes) continue;
      const QString name = lastPathComponent(value);
      files.insert(name, QString::fromLatin1(bytes->toBase64()));
      sounds.insert(it.key(), QStringLiteral("file:") + name);
    } else {
      sounds.insert(it.key(), value);
    }
  }
}

QByteArray SoundPackFile::toJson() const {
  QByteArray out = "{\"format\":" + jsonScalar(format) + ",\"version\":" + jsonScalar(double(version));
  if (volume) out += ",\"volume\":" + jsonScalar(*volume);
  out += ",\"sounds\":" + jsonObject(sounds) + ",\"files\":" + jsonObject(files) + "}";
  return out;
}

std::optional<SoundPackFile> SoundPackFile::fromJson(const QByteArray& bytes) {
  auto object = parseJsonObject(bytes);
  if (!object) return std::nullopt;
  StrictObject s(*object);
  SoundPackFile f;
  f.format = s.str("format");
  f.version = s.integer("version");
  f.volume = s.optNum("volume");
  const QJsonObject sounds = s.obj("sounds");
  const QJsonObject files = s.obj("files");
  if (!s.ok()) return std::nullopt;
  auto soundMap = stringObject(sounds);
  auto fileMap = stringObject(files);
  if (!soundMap || !fileMap) return std::nullopt;
  f.sounds = *soundMap;
  f.files = *fileMap;
  return f;
}

QMap<QString, QString> SoundPackFile::resolved(const QStringList& system) const {
  QMap<QString, QString> out;
  for (auto it = sounds.begin(); it != sounds.end(); ++it) {
    if (!SoundEvent::fromRaw(it.key())) continue;
    const QString& value = it.value();
    if (value.isEmpty() || system.contains(value)) {
      out.insert(it.key(), value);
      continue;
    }
    auto skip = [&](const QString& why) {
      appLog(QStringLiteral("app.log"), QStringLiteral("sound for %1 not taken: %2").arg(it.key(), why));
    };
    if (!value.startsWith(QStringLiteral("file:"))) {
      skip(QStringLiteral("neither a system sound nor a file of the pack"));
      continue;
    }
    const QString name = value.mid(5);
    auto file = files.find(name);
    if (file == files.end()) {
      skip(QStringLiteral("the pack holds no such file"));
      continue;
    }
    auto decoded = QByteArray::fromBase64Encoding(
        file.value().toLatin1(), QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
      skip(QStringLiteral("the file is not base64"));
      continue;
    }
    if (auto path = store(*decoded, name)) out.insert(it.key(), *path);
  }
  return out;
}

std::optional<QString> SoundPackFile::store(const QByteArray& bytes, const QString& name) {
  auto refuse = [&](const QString& why) -> std::optional<QString> {
    // The name is quoted as JSON would, so that control characters in it show as escapes.
    appLog(QStringLiteral("app.log"),
           QStringLiteral("sound %1 not stored: %2")
               .arg(QString::fromUtf8(jsonScalar(QJsonValue(name.left(200)))), why));
    return std::nullopt;
  };
  // A NUL would end the name early on disk ("evil\0.wav" would write "evil"); other control
  // characters make names no one can read back.
  const bool control = std::any_of(name.begin(), name.end(), [](QChar c) {
    return c.unicode() < 0x20 || c.unicode() == 0x7f || c.category() == QChar::Other_Control;
  });
  if (control) return refuse(QStringLiteral("the name holds control characters"));
  QString clean = lastPathComponent(name);
  clean.replace(u'/', u'_');
  const QString ext = pathExtension(clean).toLower();
  if (!audioTypes().contains(ext) || clean.startsWith(u'.'))
    return refuse(QStringLiteral("not an audio file name"));
  if (bytes.size() > kMaxAudioBytes)
    return refuse(QStringLiteral("larger than %1 bytes").arg(kMaxAudioBytes));

  const QString dir = folder();
  if (!Paths::trustedDir(dir)) return refuse(QStringLiteral("the sounds folder is not the user's own"));
  const QString stem = clean.left(clean.size() - pathExtension(clean).size() - 1);
  QString candidate = dir + u'/' + clean;
  for (int n = 2; n < 100000; ++n) {
    const QFileInfo info(candidate);
    if (!info.exists() && !info.isSymLink()) {
      // Report a path only once the bytes are really there.
      QString error;
      if (!writeOwnFile(candidate, bytes, &error)) return refuse(error);
      return candidate;
    }
    // A folder or device in the way: nothing can be stored.
    if (!info.isFile()) return refuse(QStringLiteral("something else stands at %1").arg(candidate));
    if (info.size() == bytes.size()) {
      auto existing = readOwnFile(candidate, kMaxAudioBytes);
      // Present but unreadable: neither reuse nor overwrite it.
      if (!existing) return refuse(QStringLiteral("%1 cannot be read").arg(candidate));
      if (*existing == bytes) return candidate;
    }
    candidate = dir + u'/' + stem + u' ' + QString::number(n) + u'.' + ext;
  }
  return refuse(QStringLiteral("no free name"));
}

QString SoundPackFile::folder() {
  const QString dir = Paths::appSupport(QStringLiteral("Sounds"));
  Paths::ensureDir(dir, 0700);
  return dir;
}

const QSet<QString>& SoundPackFile::audioTypes() {
  static const QSet<QString> types{"aiff", "aif", "aifc", "wav", "mp3", "m4a",
                                   "caf",  "aac", "ogg",  "oga", "flac"};
  return types;
}
