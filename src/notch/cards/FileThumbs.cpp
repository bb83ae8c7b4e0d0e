/*
 * Makes the small pictures for shelf tiles, covers, app icons and drags, and paints them in Qt
 * Quick items. A shelf tile first gets its type icon, then looks in the shared ThumbCache, and on
 * a miss runs decode on a worker thread; the result comes back through a QFutureWatcher, enters
 * the cache and replaces the icon. Icons, cache and items belong to the main thread, so decode
 * must stay free of shared state. The three items paint through drawRounded, which either fits or
 * crops.
 */
#include "notch/cards/FileThumbs.h"
#include "notch/cards/Icons.h"

#include "notch/SymbolImages.h"
#include "platform/DesktopEntries.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QImageReader>
#include <QMimeDatabase>
#include <QPainter>
#include <QPainterPath>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>

namespace FileThumbs {

QImage decode(const QString& path) {
  const QFileInfo info(path);
  if (!info.isFile() || info.size() > kMaxFileBytes) return {};
  QImageReader reader(path);
  // The content decides the format, so a picture with a wrong or missing extension still gets a
  // preview.
  reader.setDecideFormatFromContent(true);
  if (!reader.canRead()) return {};
  const QSize size = reader.size();
  // Palette and low-depth pictures are scaled only once they are full colour: scaling them in
  // their own format mixes palette indexes, not colours.
  const QImage::Format stored = reader.imageFormat();
  const bool fullColour =
      stored != QImage::Format_Invalid && QImage::toPixelFormat(stored).bitsPerPixel() >= 24;
  if (size.isValid()) {
    // Checked before any pixels are decoded. The 64-bit product matters: 50,000 × 50,000 is 2.5
    // billion, more than an int holds.
    if (qint64(size.width()) * size.height() > kMaxPixels) return {};
    // Asks the reader for the small size directly, so a 4000 × 3000 picture arrives as 160 × 120.
    if (fullColour && (size.width() > kSide || size.height() > kSide))
      reader.setScaledSize(size.scaled(kSide, kSide, Qt::KeepAspectRatio));
  }
  QImage image = reader.read();  // an animation's first frame
  if (image.isNull()) return {};
  image.convertTo(QImage::Format_ARGB32_Premultiplied);
  // Catches what the reader did not shrink: low-depth pictures, and those whose size was unknown
  // beforehand. The conversion above has to come first so that smooth scaling blends real colours.
  if (image.width() > kSide || image.height() > kSide)
    image = image.scaled(kSide, kSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  return image;
}

QStringList iconNames(const QString& path) {
  const QFileInfo info(path);
  if (info.isDir()) return {QStringLiteral("folder"), QStringLiteral("inode-directory")};
  QMimeDatabase db;
  // A file that is gone cannot be read for its type, so its extension alone decides.
  const QMimeType type =
      info.exists() ? db.mimeTypeForFile(info) : db.mimeTypeForFile(path, QMimeDatabase::MatchExtension);
  QStringList names;
  for (const QString& n : {type.iconName(), type.genericIconName()})
    if (!n.isEmpty() && !names.contains(n)) names << n;
  if (!names.contains(QStringLiteral("text-x-generic"))) names << QStringLiteral("text-x-generic");
  return names;
}

QImage icon(const QString& path, int side) {
  // Where the desktop names no icon theme (no session, or a bare one), take the common one.
  static const bool themed = [] {
    if (QIcon::themeName().isEmpty() || QIcon::themeName() == QLatin1String("hicolor"))
      QIcon::setThemeName(QStringLiteral("Adwaita"));
    // The themes themselves live in the XDG data folders, which a bare platform does not search.
    QStringList paths = QIcon::themeSearchPaths();
    for (const QString& dir : QStandardPaths::locateAll(
             QStandardPaths::GenericDataLocation, QStringLiteral("icons"), QStandardPaths::LocateDirectory))
      if (!paths.contains(dir)) paths << dir;
    QIcon::setThemeSearchPaths(paths);
    return true;
  }();
  (void)themed;
  for (const QString& name : iconNames(path)) {
    const QIcon i = QIcon::fromTheme(name);
    if (i.isNull()) continue;
    // An icon that is not null can still render nothing at this size, so the image is tested too
    // before the next name is tried.
    const QImage image = i.pixmap(QSize(side, side)).toImage();
    if (!image.isNull()) return image;
  }
  const bool folder = QFileInfo(path).isDir();
  return SymbolImages::draw(folder ? QStringLiteral("folder.fill") : QStringLiteral("doc.fill"),
                            QColor(142, 142, 147), QSize(side, side));
}

QImage appIcon(const QString& desktopId, int side) {
  const auto path = desktopId.isEmpty() ? std::nullopt : DesktopEntries::find(desktopId);
  if (!path) return {};
  QFile file(*path);
  // Entries over 1 MiB are not read into memory.
  if (!file.open(QIODevice::ReadOnly) || file.size() > 1024 * 1024) return {};
  const auto entry = DesktopEntries::parse(file.readAll(), desktopId);
  if (!entry || entry->icon.isEmpty()) return {};
  // Icon= may hold either an absolute file path or a name to look up in the theme.
  const QIcon icon = QFileInfo(entry->icon).isAbsolute() ? QIcon(entry->icon) : QIcon::fromTheme(entry->icon);
  return icon.isNull() ? QImage() : icon.pixmap(QSize(side, side)).toImage();
}

QString dragImage(const QList<QUrl>& urls, int side) {
  const int n = int(std::min<qsizetype>(urls.size(), 8));
  if (n == 0) return {};
  // Every file after the first adds 6 pixels: three icons of side 64 need 64 + 12 = 76. The cap of
  // eight bounds the growth at 42.
  const int extent = side + 6 * (n - 1);
  QImage out(extent, extent, QImage::Format_ARGB32_Premultiplied);
  out.fill(Qt::transparent);
  QPainter p(&out);
  // Later files are painted over earlier ones, each shifted down and to the right.
  for (int i = 0; i < n; ++i) p.drawImage(QRect(6 * i, 6 * i, side, side), icon(urls[i].toLocalFile(), side));
  p.end();
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  out.save(&buffer, "PNG");
  return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
}

}  // namespace FileThumbs

ThumbCache& ThumbCache::shared() {
  static ThumbCache cache;
  return cache;
}

// Costs are counted in KiB, so the default 16 MiB becomes a limit of 16384.
ThumbCache::ThumbCache(qint64 maxBytes) : cache_(qsizetype(maxBytes / 1024)) {}

std::optional<QImage> ThumbCache::find(const QUrl& url) {
  // Returns a copy, which stays valid after the cache evicts its own; QImage shares the pixels, so
  // this is cheap.
  if (const QImage* image = cache_.object(url)) return *image;
  return std::nullopt;
}

void ThumbCache::insert(const QUrl& url, const QImage& image) {
  if (image.isNull()) return;
  // QCache takes ownership and deletes the image on eviction. A 160 × 160 preview at 4 bytes a
  // pixel costs 100; the minimum of 1 keeps tiny pictures from being free.
  cache_.insert(url, new QImage(image), qsizetype(std::max<qint64>(1, image.sizeInBytes() / 1024)));
}

namespace {
// Keeps the picture's proportions. A 200 × 100 image in a 50 × 50 frame becomes 100 × 50 with its
// sides cut when cropping, else 50 × 25, centred. Rounding follows the visible edge: the frame
// when cropping, the picture itself when fitting.
void drawRounded(QPainter* p, const QImage& image, const QRectF& frame, double radius, bool crop) {
  if (image.isNull() || frame.isEmpty()) return;
  const QSizeF size =
      QSizeF(image.size()).scaled(frame.size(), crop ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio);
  QRectF target(QPointF(0, 0), size);
  target.moveCenter(frame.center());
  QPainterPath clip;
  clip.addRoundedRect(crop ? frame : target, radius, radius);
  p->setRenderHint(QPainter::Antialiasing);
  p->setRenderHint(QPainter::SmoothPixmapTransform);
  p->setClipPath(clip);
  p->drawImage(target, image);
}
}  // namespace

FileThumbItem::FileThumbItem(QQuickItem* parent) : QQuickPaintedItem(parent) {
  setAntialiasing(true);
}

void FileThumbItem::setUrl(const QUrl& url) {
  if (url == url_) return;
  url_ = url;
  Q_EMIT urlChanged();
  // While QML is still setting properties the width may not be final, so loading waits for
  // componentComplete().
  if (isComponentComplete()) load();
}

void FileThumbItem::componentComplete() {
  QQuickPaintedItem::componentComplete();
  load();
}

void FileThumbItem::load() {
  // Remembered so that previewedChanged fires below only if clearing or a cache hit really changed
  // the answer.
  const bool had = previewed();
  thumb_ = {};
  if (job_) {
    // This only silences the watcher; a decode already running on its worker goes on to its end.
    job_->disconnect(this);  // a new address drops the old request's answer
    job_->deleteLater();
  }
  const QString path = url_.toLocalFile();
  // Twice the item's width, for sharpness at scale 2, and never under 80 pixels, even when the
  // item has no width yet.
  icon_ = FileThumbs::icon(path, 2 * int(std::max(width(), 40.0)));
  if (const auto cached = ThumbCache::shared().find(url_)) {
    thumb_ = *cached;
  } else if (!path.isEmpty()) {
    auto* job = new QFutureWatcher<QImage>(this);
    job_ = job;
    const QUrl asked = url_;
    // Connected before setFuture, so that a decode finishing quickly is not missed.
    connect(job, &QFutureWatcher<QImage>::finished, this, [this, job, asked] {
      job->deleteLater();
      const QImage image = job->result();
      if (image.isNull() || asked != url_) return;  // no preview: the icon stays, tried again next time
      ThumbCache::shared().insert(asked, image);
      thumb_ = image;
      Q_EMIT previewedChanged();
      update();
    });
    job->setFuture(QtConcurrent::run(&FileThumbs::decode, path));
  }
  if (had != previewed()) Q_EMIT previewedChanged();
  update();
}

void FileThumbItem::paint(QPainter* painter) {
  drawRounded(painter, thumb_.isNull() ? icon_ : thumb_, QRectF(0, 0, width(), height()), radius_, false);
}

ArtworkItem::ArtworkItem(QQuickItem* parent) : QQuickPaintedItem(parent) {
  setAntialiasing(true);
}

void ArtworkItem::setSource(const QString& source) {
  if (source == source_) return;
  source_ = source;
  // Cleared first, so an address of another kind, or a picture that fails to load, leaves the item
  // empty instead of showing the old cover.
  image_ = {};
  // The media store's own small pictures (data: addresses), already checked and scaled; and local
  // picture files (a badge's), checked and scaled as the shelf's previews are.
  static const QLatin1String prefix("data:image/png;base64,");
  // Unlike in FileThumbItem, decoding finishes within this call, so `loaded` is settled when
  // sourceChanged fires.
  if (source.startsWith(prefix))
    image_.loadFromData(QByteArray::fromBase64(source.mid(prefix.size()).toLatin1()), "PNG");
  else if (const QUrl url(source); url.isLocalFile())
    image_ = FileThumbs::decode(url.toLocalFile());
  Q_EMIT sourceChanged();
  update();
}

void ArtworkItem::paint(QPainter* painter) {
  drawRounded(painter, image_, QRectF(0, 0, width(), height()), radius_, true);
}

AppIconItem::AppIconItem(QQuickItem* parent) : QQuickPaintedItem(parent) {
  setAntialiasing(true);
}

void AppIconItem::setApp(const QString& app) {
  if (app == app_) return;
  app_ = app;
  // Set before the signal, because `found` is read from this image.
  image_ = Icons::app(app).value_or(QImage());
  Q_EMIT appChanged();
  update();
}

void AppIconItem::paint(QPainter* painter) {
  drawRounded(painter, image_, QRectF(0, 0, width(), height()), 0, false);
}
