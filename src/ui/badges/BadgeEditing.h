/*
 * Declares the object QML binds to while one badge is edited, together with the state of its
 * pages. Getters ask the owner for the badge on each call and derive their answer from that copy,
 * so there is no second version to keep in step. Setters write back through binding(), and the
 * changed signal makes the bound properties read again. What the owner supplies at construction,
 * namely the callbacks, titles and optional actions, stays fixed for the object's life.
 */
#pragma once
#include "badges/BadgeRules.h"
#include "model/Badge.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QVariant>
#include <functional>
#include <optional>

#include "ui/badges/SymbolPicking.h"

// The badge editor's view-model: one badge edited through its owner's binding, every change written
// at once. Pages: a symbol, a text or emoji, a picture, an animation; below them the plate style.
class BadgeEditing : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by a badge board, the item editor or the tools box")
  Q_PROPERTY(QString title READ title CONSTANT)
  Q_PROPERTY(QString subtitle READ subtitle CONSTANT)
  Q_PROPERTY(QVariant large READ large NOTIFY changed)
  Q_PROPERTY(QVariant onNotch READ onNotch NOTIFY changed)
  Q_PROPERTY(int notchSize READ notchSize CONSTANT)
  Q_PROPERTY(QString notchTip READ notchTip CONSTANT)
  Q_PROPERTY(QVariantList kinds READ kinds NOTIFY changed)
  Q_PROPERTY(QString page READ page NOTIFY changed)
  Q_PROPERTY(QString content READ contentName NOTIFY changed)
  Q_PROPERTY(SymbolPicking* picker READ picker CONSTANT)
  // Text page.
  Q_PROPERTY(QString text READ text NOTIFY changed)
  Q_PROPERTY(QVariantList emoji READ emoji NOTIFY changed)
  // Picture page.
  Q_PROPERTY(QString dropText READ dropText NOTIFY changed)
  Q_PROPERTY(QString preview READ preview NOTIFY changed)
  Q_PROPERTY(bool dropping READ dropping WRITE setDropping NOTIFY droppingChanged)
  Q_PROPERTY(QString problem READ problem NOTIFY problemChanged)
  // Motion page.
  Q_PROPERTY(QVariantList motionCategories READ motionCategories CONSTANT)
  Q_PROPERTY(QString motionCategory READ motionCategory WRITE setMotionCategory NOTIFY changed)
  Q_PROPERTY(QVariantList sprites READ sprites NOTIFY changed)
  Q_PROPERTY(bool showStepper READ showStepper NOTIFY changed)
  Q_PROPERTY(int frames READ frames NOTIFY changed)
  Q_PROPERTY(double fps READ fps NOTIFY changed)
  Q_PROPERTY(QString rateText READ rateText NOTIFY changed)
  // Style bar and footer.
  Q_PROPERTY(bool paintsInk READ paintsInk NOTIFY changed)
  Q_PROPERTY(QString inkTitle READ inkTitle NOTIFY changed)
  Q_PROPERTY(bool rounded READ rounded NOTIFY changed)
  Q_PROPERTY(bool border READ border NOTIFY changed)
  Q_PROPERTY(QVariantList fill READ fill NOTIFY changed)
  Q_PROPERTY(bool fillNone READ fillNone NOTIFY changed)
  Q_PROPERTY(bool fillCustom READ fillCustom NOTIFY changed)
  Q_PROPERTY(QVariantList ink READ ink NOTIFY changed)
  Q_PROPERTY(bool inkCustom READ inkCustom NOTIFY changed)
  Q_PROPERTY(bool canDelete READ canDelete CONSTANT)
  Q_PROPERTY(bool canReset READ canReset CONSTANT)
 public:
  // What the owner lets the editor do beyond writing the badge. The remove, reset and done actions
  // may be left empty; calling the matching method then does nothing.
  struct Actions {
    // Passed on as the last part of the binding given to BadgeRules; the editor does not call it
    // itself.
    std::function<void(const std::optional<QString>&)> discard;
    std::function<void()> remove;  // none: no delete button
    std::function<void()> reset;   // none: no default-icon button
    std::function<void()> done;
  };
  // The callbacks are kept and called for as long as the editor lives, so whatever they capture
  // must last as long.
  BadgeEditing(std::function<Badge()> get, std::function<void(const Badge&)> set, QString title,
               std::optional<QString> subtitle, Actions actions, QObject* parent = nullptr);
  ~BadgeEditing() override;

  // A copy: changing it has no effect until it is written through binding().
  Badge badge() const { return get_(); }
  // The kind the badge really holds, worked out from its fields by BadgeRules.
  BadgeRules::Content content() const { return BadgeRules::contentOf(badge()); }
  // The page opened by the user, or the badge's own kind until one is opened. With a symbol badge
  // and the picture page open, page is "image" while content stays "symbol".
  BadgeRules::Content shownKind() const { return shown_.value_or(content()); }

  QString title() const { return title_; }
  QString subtitle() const { return subtitle_.value_or(QString()); }
  QVariant large() const;
  QVariant onNotch() const;
  int notchSize() const;
  QString notchTip() const;
  QVariantList kinds() const;
  QString page() const;
  QString contentName() const;
  SymbolPicking* picker() const { return picker_; }
  // An unset text and an empty one look the same to QML; emoji() and open() test the optional
  // itself.
  QString text() const { return badge().text.value_or(QString()); }
  QVariantList emoji() const;
  QString dropText() const;
  QString preview() const;
  bool dropping() const { return dropping_; }
  void setDropping(bool v);
  QString problem() const { return problem_; }
  QVariantList motionCategories() const;
  QString motionCategory() const { return motionCategory_; }
  void setMotionCategory(const QString& v);
  QVariantList sprites() const;
  bool showStepper() const;
  // An unset count reads as one frame, a still picture.
  int frames() const { return int(badge().frames.value_or(1)); }
  // 10 is what the page shows for a badge without a rate; reading it does not write it into the
  // badge.
  double fps() const { return badge().fps.value_or(10); }
  QString rateText() const;
  bool paintsInk() const;
  QString inkTitle() const;
  bool rounded() const { return badge().shape == BadgeShape::rounded; }
  bool border() const { return badge().border; }
  QVariantList fill() const;
  // The three kinds of mark, preset, none and custom, come from the same fillMarks() call, so the
  // row's swatches and its two extra buttons follow one rule.
  bool fillNone() const { return BadgeRules::fillMarks(badge()).none; }
  bool fillCustom() const { return BadgeRules::fillMarks(badge()).custom; }
  QVariantList ink() const;
  bool inkCustom() const { return BadgeRules::inkMarks(badge()).custom; }
  // Tells whether the owner gave the action. The property is CONSTANT, which holds because
  // actions_ is not reassigned after construction.
  bool canDelete() const { return bool(actions_.remove); }
  bool canReset() const { return bool(actions_.reset); }

  // One list built on first use and shared by all editors; the returned reference stays valid.
  static const QStringList& quickEmoji();

  // Sidebar: shows a page; the text and motion pages give the badge content at once when it has none.
  Q_INVOKABLE void open(const QString& kind);
  Q_INVOKABLE void useSymbol(const QString& name);
  Q_INVOKABLE void useText(const QString& typed);  // the first eight characters
  Q_INVOKABLE void useSprite(const QString& id);
  // A file picked or dropped: copied into the badges folder, then used; a refused file says why.
  Q_INVOKABLE void usePictureFile(const QString& urlOrPath);
  // Same import path as usePictureFile(); the copy is then used as an animation instead of a still
  // picture.
  Q_INVOKABLE void useAnimationFile(const QString& urlOrPath);
  Q_INVOKABLE void pickPicture();
  Q_INVOKABLE void pickAnimation();
  // The count goes to BadgeRules as given; this class checks no range, and the same holds for the
  // rate below.
  Q_INVOKABLE void setFrames(int count);
  Q_INVOKABLE void setFps(double fps);
  Q_INVOKABLE void setRounded(bool rounded);
  Q_INVOKABLE void setBorder(bool on);
  Q_INVOKABLE void setFill(const QString& hex);
  Q_INVOKABLE void setPlain();
  Q_INVOKABLE void setInk(const QString& hex);
  // Opens the colour panel on the row's colour ("fill" or "ink").
  Q_INVOKABLE void customColour(const QString& row);
  // "Kho": ends the editing, then asks the settings window for the icon store.
  Q_INVOKABLE void openStore();
  Q_INVOKABLE void remove();
  Q_INVOKABLE void reset();
  Q_INVOKABLE void done();

 Q_SIGNALS:
  // Raised after a write through binding(), and also by open() and setMotionCategory(), so it does
  // not prove that the badge itself changed.
  void changed();
  // This signal and the next are sent just on a real change; their setters return early on an
  // equal value.
  void droppingChanged();
  void problemChanged();
  // The settings window shows the pane.
  void openPane(const QString& pane);

 private:
  // The one route by which this class writes the badge. Calling set_ directly would store the
  // change without telling the views.
  BadgeRules::Binding binding();
  void importThen(const QString& urlOrPath, bool animation);
  void setProblem(const QString& p);

  // Holds no badge, just the way to fetch it; see badge().
  std::function<Badge()> get_;
  std::function<void(const Badge&)> set_;
  QString title_;
  std::optional<QString> subtitle_;
  Actions actions_;
  // Empty until open() accepts a kind. From then on it overrides the badge's content as the page
  // to show, even if a later write changes that content.
  std::optional<BadgeRules::Content> shown_;
  // This and the next field belong to the symbol picker, which reaches them through its callbacks.
  QString symbolQuery_;
  QString symbolCategory_ = QStringLiteral("suggested");
  // A library category key, untranslated. It stays empty when the library has no categories and
  // the badge's sprite is unknown.
  QString motionCategory_;
  bool dropping_ = false;
  QString problem_;
  // Set in the constructor body and owned through the QObject parent, so it needs no delete.
  SymbolPicking* picker_;
};
