#pragma once
#include <QByteArray>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

// The exchange file of a user's sound choices, custom audio included, and the sounds folder where
// the application keeps the audio files it takes in (nothing ever deletes from it).
struct SoundPackFile {
  static constexpr const char* kFormat = "quillmaren.sounds";
  static constexpr const char* type = "com.quillmaren.sounds";  // content type of pack files
  static constexpr const char* extension = "notchsounds";
  static constexpr qint64 kMaxAudioBytes = 8000000;   // one audio file, inclusive
  static constexpr qint64 kMaxPackBytes = 100000000;  // a pack file must be smaller

  QString format = QString::fromLatin1(kFormat);
  qint64 version = 1;
  std::optional<double> volume;
  QMap<QString, QString> sounds;  // event raw value → "", a named sound, or "file:<name>"
  QMap<QString, QString> files;   // file name → standard Base64 of its bytes

  SoundPackFile() = default;
  // Builds the file from a sound map (event raw value → sound value). Custom files that cannot be
  // read or are larger than the limit are left out with their events; keys that are no event too.
  SoundPackFile(const QMap<QString, QString>& map, double volume);

  // Compact JSON, keys in field order.
  QByteArray toJson() const;
  // Strict: "format", "version", "sounds" and "files" required with their exact types.
  static std::optional<SoundPackFile> fromJson(const QByteArray& bytes);

  // A sound map whose file values are paths inside the sounds folder (written as a side effect).
  // Named sounds this machine lacks, absolute paths and undecodable files are left out.
  QMap<QString, QString> resolved(const QStringList& system) const;

  // Copies audio bytes into the sounds folder under a cleaned name ("Ding.WAV", "Ding 2.wav", …),
  // reusing a file with equal bytes. Nothing when the name or size is refused or the write fails.
  static std::optional<QString> store(const QByteArray& bytes, const QString& name);

  // The sounds folder, created on each read (a failure to create it is ignored).
  static QString folder();
  // Accepted audio extensions, lower case.
  static const QSet<QString>& audioTypes();
};
