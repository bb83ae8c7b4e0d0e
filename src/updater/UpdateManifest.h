#pragma once
#include "settings/Requirement.h"  // OSVersion: the dotted system version

#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QUrl>
#include <optional>
#include <variant>

// An updater failure, or another error (transport, file system, JSON reader) with its own text.
struct UpdateError {
  enum class Kind {
    unwritable,
    invalidManifest,
    download,
    hash,
    mount,
    image,
    signature,
    oldBuild,
    pending,
    other
  };
  Kind kind = Kind::other;
  QString detail;  // the folder of `unwritable`; the message of `other`
  static UpdateError of(Kind k, QString detail = {}) { return {k, std::move(detail)}; }
  bool isFailure() const { return kind != Kind::other; }
  // The user text (through L); `other` gives its own message.
  QString text() const;
};

// One published release, validated on decoding.
struct UpdateManifest {
  QString version;
  qint64 build = 0;
  QUrl url;
  QString sha256;  // lower case
  QString minOS;
  QMap<QString, QString> notes;

  static std::variant<UpdateManifest, UpdateError> decode(const QByteArray& json);
  QJsonObject encode() const;
  QString note(const QString& language) const;
  bool operator==(const UpdateManifest&) const = default;
};

namespace UpdateRules {
// https anywhere; plain http only to 127.0.0.1.
bool isAllowedURL(const QUrl& url);
}  // namespace UpdateRules
