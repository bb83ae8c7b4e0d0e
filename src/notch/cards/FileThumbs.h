#pragma once
#include <QtQml/qqmlregistration.h>
#include <QCache>
#include <QFutureWatcher>
#include <QImage>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QUrl>

// Previews of shelved files: a small picture of an image file's content (PNG, JPEG, the first
// frame of a GIF, anything Qt reads), else the icon theme's icon for the file's type.
namespace FileThumbs {
constexpr int kSide = 160;                          // pixels: 80 points at scale 2
constexpr qint64 kMaxFileBytes = 64 * 1024 * 1024;  // larger files are not decoded
constexpr qint64 kMaxPixels = 40'000'000;           // nor pictures of more pixels than this
// The preview of the file's content at most kSide on its longer edge; a null image when the
// file is not a readable picture or is too large. Blocking: runs off the main thread.
QImage decode(const QString& path);
// The icon theme's names for a path, most specific first (a missing file is typed by its name).
QStringList iconNames(const QString& path);
// The first of those icons the theme draws, else a document or folder symbol. Main thread.
QImage icon(const QString& path, int side);
// An installed application's icon (its desktop entry's Icon=, from the theme or a file); null
// when the application or its icon is not found. Main thread (reads the entry).
QImage appIcon(const QString& desktopId, int side);
// The icon theme's icon of that name (a device kind's "audio-headset"); null when the theme has none.
// Main thread.
QImage themeIcon(const QString& name, int side);
// The picture of a drag of these files: their icons fanned 6 points apart, as a data: address.
QString dragImage(const QList<QUrl>& urls, int side);
}  // namespace FileThumbs

// Every preview made in this run, by file address, the least recently used leaving first once
// they take more than kMaxBytes. Main thread only.
class ThumbCache {
 public:
  static constexpr qint64 kMaxBytes = 16 * 1024 * 1024;
  static ThumbCache& shared();
  explicit ThumbCache(qint64 maxBytes = kMaxBytes);
  std::optional<QImage> find(const QUrl& url);
  void insert(const QUrl& url, const QImage& image);
  qint64 bytes() const { return cache_.totalCost() * 1024; }
  qsizetype count() const { return cache_.count(); }
  void clear() { cache_.clear(); }

 private:
  QCache<QUrl, QImage> cache_;  // costs in KiB
};

// A shelf tile's picture: the cached preview, else the type icon while a preview is made in the
// background (made again the next time when it fails). Fits the item, corners rounded.
class FileThumbItem : public QQuickPaintedItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QUrl url READ url WRITE setUrl NOTIFY urlChanged)
  Q_PROPERTY(double radius MEMBER radius_ NOTIFY urlChanged)
  // True once the file's own preview is drawn (not its icon).
  Q_PROPERTY(bool previewed READ previewed NOTIFY previewedChanged)
 public:
  explicit FileThumbItem(QQuickItem* parent = nullptr);
  QUrl url() const { return url_; }
  void setUrl(const QUrl& url);
  bool previewed() const { return !thumb_.isNull(); }
  void paint(QPainter* painter) override;

 Q_SIGNALS:
  void urlChanged();
  void previewedChanged();

 protected:
  void componentComplete() override;

 private:
  void load();
  QUrl url_;
  QImage thumb_, icon_;
  double radius_ = 4;
  QPointer<QFutureWatcher<QImage>> job_;
};

// A cover picture given as an address (a data: address from the media store, or a local file),
// scaled to fill the item and cropped, corners rounded. Draws nothing until it has a picture.
class ArtworkItem : public QQuickPaintedItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString source READ source WRITE setSource NOTIFY sourceChanged)
  Q_PROPERTY(double radius MEMBER radius_ NOTIFY sourceChanged)
  Q_PROPERTY(bool loaded READ loaded NOTIFY sourceChanged)
 public:
  explicit ArtworkItem(QQuickItem* parent = nullptr);
  QString source() const { return source_; }
  void setSource(const QString& source);
  bool loaded() const { return !image_.isNull(); }
  void paint(QPainter* painter) override;

 Q_SIGNALS:
  void sourceChanged();

 private:
  QString source_;
  QImage image_;
  double radius_ = 10;
};

// An application's icon by its desktop-file id, or the icon theme's icon by name (`themeIcon`),
// fitted to the item; draws nothing (and `found` is false) when there is none.
class AppIconItem : public QQuickPaintedItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString app READ app WRITE setApp NOTIFY appChanged)
  Q_PROPERTY(QString themeIcon READ themeIcon WRITE setThemeIcon NOTIFY appChanged)
  Q_PROPERTY(bool found READ found NOTIFY appChanged)
 public:
  explicit AppIconItem(QQuickItem* parent = nullptr);
  QString app() const { return app_; }
  void setApp(const QString& app);
  QString themeIcon() const { return themeIcon_; }
  void setThemeIcon(const QString& name);
  bool found() const { return !image_.isNull(); }
  void paint(QPainter* painter) override;

 Q_SIGNALS:
  void appChanged();

 private:
  QString app_;
  QString themeIcon_;
  QImage image_;
};
