/*
 * Turns one badge, read and written through callbacks, into the lists, texts and pictures of the
 * editor's pages. An action reads the badge, changes it through BadgeRules or by setting a field
 * on a copy, and writes it through binding(), which stores first and emits changed afterwards, so
 * views that read on the signal get the new badge. The badge is not cached; beside the callbacks
 * and titles the object keeps page state, such as the opened page, the search text and the last
 * import problem. File and colour pickers answer through callbacks that first check the editor
 * still exists.
 */
#include "ui/badges/BadgeEditing.h"

#include "badges/BadgeFiles.h"
#include "badges/SymbolLibrary.h"
#include "l10n/L10n.h"
#include "model/Color.h"
#include "notch/BadgeFace.h"
#include "platform/FilePicker.h"
#include "settings/AppSettings.h"
#include "sprites/SpriteLibrary.h"
#include "ui/badges/ColorPanel.h"
#include "ui/badges/SymbolPicking.h"

#include <QFileInfo>
#include <QImageReader>
#include <QPointer>
#include <QUrl>
#include <QVariantMap>
#include <cmath>

using BadgeRules::Content;

namespace {
// Order of the sidebar rows. A kind missing here has no row in kinds() and cannot be reached
// through open(), even if kindName() knows it.
const Content kKinds[] = {Content::symbol, Content::text, Content::image, Content::motion};

// These strings are the contract with QML: they leave through page, content and kinds, and come
// back through open(), so a renamed one must change on both sides.
QString kindName(Content c) {
  switch (c) {
    case Content::symbol:
      return QStringLiteral("symbol");
    case Content::text:
      return QStringLiteral("text");
    case Content::image:
      return QStringLiteral("image");
    case Content::motion:
      return QStringLiteral("motion");
  }
  // Reached just for a value outside the four cases; the empty name then matches no row.
  return {};
}

// Inverse of kindName() by searching kKinds, so the two directions cannot drift apart. An unknown
// name gives nullopt, which open() ignores.
std::optional<Content> kindFromName(const QString& name) {
  for (Content c : kKinds)
    if (kindName(c) == name) return c;
  return std::nullopt;
}

QString localPath(const QString& urlOrPath) {
  const QUrl url(urlOrPath);
  return url.isLocalFile() ? url.toLocalFile() : urlOrPath;
}

// Palette entries for one colour row; `marked` is an index into the palette, and an index outside
// it leaves every swatch unmarked.
QVariantList swatches(int marked) {
  QVariantList out;
  const QStringList& p = BadgeRules::palette();
  for (int i = 0; i < p.size(); ++i) out.append(QVariantMap{{"hex", p[i]}, {"marked", i == marked}});
  return out;
}
}  // namespace

// get_ must be callable from the start, since the body already reads the badge to choose the
// motion category.
BadgeEditing::BadgeEditing(std::function<Badge()> get, std::function<void(const Badge&)> set, QString title,
                           std::optional<QString> subtitle, Actions actions, QObject* parent)
    : QObject(parent),
      get_(std::move(get)),
      set_(std::move(set)),
      title_(std::move(title)),
      subtitle_(std::move(subtitle)),
      actions_(std::move(actions)) {
  const QStringList& cats = SpriteLibrary::categories();
  motionCategory_ = cats.isEmpty() ? QString() : cats.first();
  // The motion page opens on the category of the badge's own sprite.
  if (const Badge b = badge(); b.sprite)
    if (const auto e = SpriteLibrary::entry(*b.sprite)) motionCategory_ = e->category;
  // The picker owns no search state: it reads and writes this object's query and category through
  // these callbacks. The third one answers an empty string unless the badge's content is a symbol.
  // As a child of this object the picker does not outlive the `this` they capture.
  picker_ = new SymbolPicking(
      {[this] { return symbolQuery_; }, [this] { return symbolCategory_; },
       [this] { return content() == Content::symbol ? badge().symbol : QString(); },
       [this](const QString& v) { symbolQuery_ = v; }, [this](const QString& v) { symbolCategory_ = v; },
       [this](const QString& name) { useSymbol(name); }},
      this);
  connect(this, &BadgeEditing::changed, picker_, &SymbolPicking::refresh);
}

BadgeEditing::~BadgeEditing() = default;

// Built anew for each write. The setter captures `this`, so a binding must not be kept beyond the
// editor's life. Storing comes before the signal; the other way round, views would read the old
// badge again.
BadgeRules::Binding BadgeEditing::binding() {
  return {get_,
          [this](const Badge& b) {
            set_(b);
            Q_EMIT changed();
          },
          actions_.discard};
}

// Same badge as onNotch(), at a fixed 40 instead of the icon size from the settings.
QVariant BadgeEditing::large() const {
  return badgeView(QStringLiteral("large"), badge(), AppSettings::shared().accentColor(), 40);
}

QVariant BadgeEditing::onNotch() const {
  return badgeView(QStringLiteral("notch"), badge(), AppSettings::shared().accentColor(), notchSize());
}

int BadgeEditing::notchSize() const {
  return AppSettings::shared().iconSize();
}

QString BadgeEditing::notchTip() const {
  return L("Trên notch");
}

// Titles and hints are translated here, and the hint is given the size of the symbol library as
// its argument. The selected row follows shownKind(), the page on view, which can differ from what
// the badge holds.
QVariantList BadgeEditing::kinds() const {
  QVariantList out;
  for (Content c : kKinds)
    out.append(QVariantMap{{"kind", kindName(c)},
                           {"title", L(BadgeRules::rawValue(c))},
                           {"hint", L(BadgeRules::hint(c), SymbolLibrary::all().size())},
                           {"symbol", BadgeRules::sideSymbol(c)},
                           {"selected", c == shownKind()}});
  return out;
}

QString BadgeEditing::page() const {
  return kindName(shownKind());
}

QString BadgeEditing::contentName() const {
  return kindName(content());
}

const QStringList& BadgeEditing::quickEmoji() {
  static const QStringList list = {QString::fromUtf8("\U0001F525"),       QString::fromUtf8("\U0001F680"),
                                   QString::fromUtf8("\u26A1\uFE0F"),     QString::fromUtf8("\U0001F916"),
                                   QString::fromUtf8("\U0001F431"),       QString::fromUtf8("\U0001F436"),
                                   QString::fromUtf8("\U0001F4BB"),       QString::fromUtf8("\u2615\uFE0F"),
                                   QString::fromUtf8("\u2705"),           QString::fromUtf8("\U0001F3AF"),
                                   QString::fromUtf8("\U0001F31F"),       QString::fromUtf8("\U0001F4A1"),
                                   QString::fromUtf8("\U0001F6E0\uFE0F"), QString::fromUtf8("\U0001F340"),
                                   QString::fromUtf8("\U0001F3A7"),       QString::fromUtf8("\U0001F9E0")};
  return list;
}

// An unset text compares unequal to every emoji, so a badge without text marks none.
QVariantList BadgeEditing::emoji() const {
  QVariantList out;
  const std::optional<QString> t = badge().text;
  for (const QString& e : quickEmoji()) out.append(QVariantMap{{"text", e}, {"marked", t == e}});
  return out;
}

QString BadgeEditing::dropText() const {
  return content() == Content::image ? L("Kéo ảnh khác vào đây") : L("Kéo ảnh vào đây");
}

QString BadgeEditing::preview() const {
  const Badge b = badge();
  // The page shows no preview when the badge holds another kind, even if an image path is still
  // set.
  if (content() != Content::image || !b.image) return {};
  // Read from the file each time the page is built.
  if (!QFileInfo(*b.image).isFile() || !QImageReader(*b.image).canRead()) return {};
  return QUrl::fromLocalFile(*b.image).toString();
}

void BadgeEditing::setDropping(bool v) {
  if (dropping_ == v) return;
  dropping_ = v;
  Q_EMIT droppingChanged();
}

void BadgeEditing::setProblem(const QString& p) {
  if (problem_ == p) return;
  problem_ = p;
  Q_EMIT problemChanged();
}

// "value" stays the untranslated key, because sprites() compares it with each entry's category;
// just the title is translated.
QVariantList BadgeEditing::motionCategories() const {
  QVariantList out;
  for (const QString& c : SpriteLibrary::categories()) out.append(QVariantMap{{"value", c}, {"title", L(c)}});
  return out;
}

void BadgeEditing::setMotionCategory(const QString& v) {
  if (motionCategory_ == v) return;
  motionCategory_ = v;
  Q_EMIT changed();
}

// Sprites of the chosen category, each drawn through a throwaway plain badge with no accent
// colour, so the tiles ignore the edited badge's own style.
QVariantList BadgeEditing::sprites() const {
  QVariantList out;
  const std::optional<QString> current = badge().sprite;
  for (const auto& e : SpriteLibrary::all()) {
    if (e.category != motionCategory_) continue;
    Badge art;
    art.sprite = e.id;
    art.plain = true;
    out.append(QVariantMap{{"id", e.id},
                           {"name", e.name()},
                           {"art", badgeView(e.id, art, std::nullopt, 36)},
                           {"marked", current == e.id}});
  }
  return out;
}

// Tests that a frame count is set, not its size: a count of 1 still shows the stepper. A badge
// with a sprite never does.
bool BadgeEditing::showStepper() const {
  const Badge b = badge();
  return !b.sprite && b.frames;
}

// The fraction is cut, not rounded: 12.5 shows as 12.
QString BadgeEditing::rateText() const {
  return L("{0}/giây", QString::number(qint64(fps())));
}

bool BadgeEditing::paintsInk() const {
  return content() == Content::symbol || content() == Content::text;
}

QString BadgeEditing::inkTitle() const {
  return content() == Content::text ? L("Màu chữ") : L("Màu biểu tượng");
}

QVariantList BadgeEditing::fill() const {
  return swatches(BadgeRules::fillMarks(badge()).preset);
}

QVariantList BadgeEditing::ink() const {
  return swatches(BadgeRules::inkMarks(badge()).preset);
}

// Text and motion pages write a starting value so the page has something to edit; symbol and image
// pages leave the badge as it is until the user picks.
void BadgeEditing::open(const QString& kind) {
  const auto k = kindFromName(kind);
  if (!k) return;
  shown_ = *k;
  const Badge b = badge();
  if (*k == Content::text && !b.text) BadgeRules::useText(binding(), QStringLiteral("Hi"));
  if (*k == Content::motion && !BadgeRules::animated(b)) {
    const auto& all = SpriteLibrary::all();
    BadgeRules::useSprite(binding(), all.isEmpty() ? QString() : all.first().id);
  }
  // Needed even when nothing was written, since page and the selected row depend on shown_.
  Q_EMIT changed();
}

void BadgeEditing::useSymbol(const QString& name) {
  BadgeRules::useSymbol(binding(), name);
}

void BadgeEditing::useText(const QString& typed) {
  BadgeRules::useText(binding(), BadgeRules::clipText(typed));
}

void BadgeEditing::useSprite(const QString& id) {
  BadgeRules::useSprite(binding(), id);
}

// The badge gets the path of the imported copy, not the one the user chose. A refused import sets
// the problem and leaves the badge untouched; a good one clears the old problem before the badge
// changes.
void BadgeEditing::importThen(const QString& urlOrPath, bool animation) {
  const QString path = localPath(urlOrPath);
  if (path.isEmpty()) return;
  const BadgeFiles::Imported copy = BadgeFiles::importImage(path);
  if (!copy.path) {
    setProblem(copy.error);
    return;
  }
  setProblem({});
  if (animation)
    BadgeRules::useAnimation(binding(), *copy.path);
  else
    BadgeRules::usePicture(binding(), *copy.path);
}

void BadgeEditing::usePictureFile(const QString& urlOrPath) {
  importThen(urlOrPath, false);
}

void BadgeEditing::useAnimationFile(const QString& urlOrPath) {
  importThen(urlOrPath, true);
}

void BadgeEditing::pickPicture() {
  // The editor may be closed while the dialog is open, hence the guarded pointer. An empty list
  // changes nothing.
  FilePicker::pick(L("Chọn ảnh…"), [self = QPointer<BadgeEditing>(this)](const QList<QUrl>& urls) {
    if (self && !urls.isEmpty()) self->usePictureFile(urls.first().toString());
  });
}

void BadgeEditing::pickAnimation() {
  FilePicker::pick(L("GIF hoặc spritesheet của bạn…"),
                   [self = QPointer<BadgeEditing>(this)](const QList<QUrl>& urls) {
                     if (self && !urls.isEmpty()) self->useAnimationFile(urls.first().toString());
                   });
}

void BadgeEditing::setFrames(int count) {
  BadgeRules::setFrames(binding(), count);
}

void BadgeEditing::setFps(double fps) {
  BadgeRules::setFps(binding(), fps);
}

// Copies the whole badge, changes one field and writes it all back, so the copy must be read right
// before the write or other edits would be lost.
void BadgeEditing::setRounded(bool rounded) {
  Badge b = badge();
  b.shape = rounded ? BadgeShape::rounded : BadgeShape::circle;
  binding().set(b);
}

void BadgeEditing::setBorder(bool on) {
  Badge b = badge();
  b.border = on;
  binding().set(b);
}

void BadgeEditing::setFill(const QString& hex) {
  BadgeRules::setFill(binding(), hex);
}

void BadgeEditing::setPlain() {
  BadgeRules::setPlain(binding());
}

void BadgeEditing::setInk(const QString& hex) {
  BadgeRules::setInk(binding(), hex);
}

// Any row other than "fill" counts as ink. The panel starts on white when the colour is unset or
// its hex cannot be parsed.
void BadgeEditing::customColour(const QString& row) {
  const bool fillRow = row == QLatin1String("fill");
  const std::optional<QString> current = fillRow ? badge().color : badge().fg;
  const auto start = current ? Color::fromHex(*current) : std::nullopt;
  ColorPanel::shared().open(start.value_or(QColor(Qt::white)),
                            [self = QPointer<BadgeEditing>(this), fillRow](const QString& hex) {
                              if (!self) return;
                              if (fillRow)
                                self->setFill(hex);
                              else
                                self->setInk(hex);
                            });
}

// done() runs first, and the signal is then emitted from this same object, so the done action must
// not delete the editor at once.
void BadgeEditing::openStore() {
  done();
  Q_EMIT openPane(QStringLiteral("store"));
}

void BadgeEditing::remove() {
  if (actions_.remove) actions_.remove();
}

void BadgeEditing::reset() {
  if (actions_.reset) actions_.reset();
}

void BadgeEditing::done() {
  if (actions_.done) actions_.done();
}
