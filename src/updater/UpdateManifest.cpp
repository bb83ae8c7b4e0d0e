/*
 * Reads and writes the release manifest, decides which addresses are allowed and words updater
 * errors for the user. decode tells two sorts of failure apart: JSON with missing or mistyped keys
 * gives `other` with a message naming the trouble, while well-formed values that break a rule give
 * invalidManifest. isAllowedURL also serves the updater, which applies it to the feed address and
 * to redirects.
 */
#include "updater/UpdateManifest.h"

#include "l10n/L10n.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include <cmath>

// Only unwritable fills its detail into the sentence. `other` leaves the switch and returns the
// detail as it is.
QString UpdateError::text() const {
  switch (kind) {
    case Kind::unwritable:
      return L(QStringLiteral("Không thể ghi vào {0}. Hãy kéo ứng dụng từ ảnh đĩa vào thư mục Ứng dụng."),
               detail);
    case Kind::invalidManifest:
      return L(QStringLiteral("Thông tin bản cập nhật không hợp lệ."));
    case Kind::download:
      return L(QStringLiteral("Không tải được bản cập nhật."));
    case Kind::hash:
      return L(QStringLiteral("Tệp tải xuống không khớp mã kiểm tra."));
    case Kind::mount:
      return L(QStringLiteral("Không thể mở ảnh đĩa của bản cập nhật."));
    case Kind::image:
      return L(QStringLiteral("Không tìm thấy ứng dụng Quillmaren trong ảnh đĩa."));
    case Kind::signature:
      return L(QStringLiteral("Chữ ký của bản cập nhật không khớp ứng dụng này."));
    case Kind::oldBuild:
      return L(QStringLiteral("Bản cập nhật không mới hơn bản đang chạy."));
    case Kind::pending:
      return L(QStringLiteral("Còn một bản cập nhật chưa hoàn tất. Hãy thử lại sau."));
    case Kind::other:
      break;
  }
  return detail;
}

namespace UpdateRules {
// The host is compared as text, so "localhost" over plain http is refused although it usually
// means the same machine.
bool isAllowedURL(const QUrl& url) {
  if (!url.isValid()) return false;
  const QString scheme = url.scheme();
  if (scheme == QLatin1String("https")) return !url.host().isEmpty();
  return scheme == QLatin1String("http") && url.host() == QLatin1String("127.0.0.1");
}
}  // namespace UpdateRules

namespace {
UpdateError jsonError(const QString& what) {
  return UpdateError::of(UpdateError::Kind::other,
                         QStringLiteral("The update manifest is not readable: %1").arg(what));
}
}  // namespace

std::variant<UpdateManifest, UpdateError> UpdateManifest::decode(const QByteArray& json) {
  QJsonParseError parse{};
  const QJsonDocument doc = QJsonDocument::fromJson(json, &parse);
  if (parse.error != QJsonParseError::NoError) return jsonError(parse.errorString());
  if (!doc.isObject()) return jsonError(QStringLiteral("expected an object"));
  const QJsonObject o = doc.object();
  // Presence is checked for the whole set before any type, so the type checks below never meet an
  // absent value.
  for (const char* key : {"version", "build", "url", "sha256", "minOS", "notes"})
    if (!o.contains(QLatin1String(key)))
      return jsonError(QStringLiteral("the key \"%1\" is missing").arg(key));
  auto mistyped = [](const char* key) {
    return jsonError(QStringLiteral("\"%1\" has the wrong type").arg(key));
  };
  if (!o.value("version").isString()) return mistyped("version");
  // 1.5 turns into 1 as an integer and no longer compares equal, so it is refused. The limit
  // 9.0e15 lies just below 2^53, about 9.007e15.
  const QJsonValue build = o.value("build");
  // An integer: a JSON number without a fraction, inside the range a double holds exactly.
  if (!build.isDouble() || build.toDouble() != double(qint64(build.toDouble())) ||
      std::abs(build.toDouble()) > 9.0e15)
    return mistyped("build");
  if (!o.value("url").isString()) return mistyped("url");
  // Strict mode refuses malformed addresses, where the default would repair them.
  const QUrl url(o.value("url").toString(), QUrl::StrictMode);
  if (!url.isValid()) return jsonError(QStringLiteral("\"url\" is not an address"));
  if (!o.value("sha256").isString()) return mistyped("sha256");
  if (!o.value("minOS").isString()) return mistyped("minOS");
  if (!o.value("notes").isObject()) return mistyped("notes");
  UpdateManifest m;
  const QJsonObject notes = o.value("notes").toObject();
  // One note that is not a string refuses the manifest; an empty object is accepted.
  for (auto it = notes.begin(); it != notes.end(); ++it) {
    if (!it->isString()) return mistyped("notes");
    m.notes.insert(it.key(), it->toString());
  }
  m.version = o.value("version").toString();
  m.build = qint64(build.toDouble());
  m.url = url;
  const QString digest = o.value("sha256").toString();
  m.minOS = o.value("minOS").toString();

  // Digits of either case are accepted here and lowered below, so equal digests also compare equal
  // as manifests.
  static const QRegularExpression hex(QStringLiteral("^[0-9a-fA-F]{64}$"));
  const auto invalid = UpdateError::of(UpdateError::Kind::invalidManifest);
  if (m.version.isEmpty() || m.build < 1 || !UpdateRules::isAllowedURL(m.url) ||
      !hex.match(digest).hasMatch() || !OSVersion::parse(m.minOS))
    return invalid;
  m.sha256 = digest.toLower();
  return m;
}

// The build goes out as a double, which is exact for each build decode accepts.
QJsonObject UpdateManifest::encode() const {
  QJsonObject notesObject;
  for (auto it = notes.begin(); it != notes.end(); ++it) notesObject.insert(it.key(), *it);
  return {{"version", version}, {"build", double(build)}, {"url", url.toString()},
          {"sha256", sha256},   {"minOS", minOS},         {"notes", notesObject}};
}

// Keys must match exactly: "vi-VN" does not find "vi" and falls back to "en", then to a fixed
// sentence.
QString UpdateManifest::note(const QString& language) const {
  if (const auto it = notes.constFind(language); it != notes.cend()) return *it;
  if (const auto it = notes.constFind(QStringLiteral("en")); it != notes.cend()) return *it;
  return L(QStringLiteral("Không có ghi chú."));
}
