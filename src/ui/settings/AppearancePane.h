#pragma once
#include <QtQml/qqmlregistration.h>
#include "model/Theme.h"
#include "ui/settings/FileUrl.h"
#include "ui/settings/StoreLink.h"

#include <QColor>
#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <optional>

struct ThemeCard {
  Q_GADGET
  Q_PROPERTY(QString id MEMBER id)
  Q_PROPERTY(QString title MEMBER title)
  Q_PROPERTY(bool selected MEMBER selected)
  Q_PROPERTY(QColor fillA MEMBER fillA)
  Q_PROPERTY(QColor fillB MEMBER fillB)
  Q_PROPERTY(QColor dot MEMBER dot)
  Q_PROPERTY(bool glow MEMBER glow)
 public:
  QString id, title;
  bool selected = false;
  QColor fillA, fillB;  // the swatch: a gradient from A to B (equal for a flat fill)
  QColor dot;
  bool glow = false;
};

struct AccentChoice {
  Q_GADGET
  Q_PROPERTY(QString name MEMBER name)
  Q_PROPERTY(QString title MEMBER title)
  Q_PROPERTY(QColor color MEMBER color)
 public:
  QString name, title;
  QColor color;  // grey when it has none
};

namespace Appearance {
bool selected(const Theme& theme);        // against the shared settings
QColor swatchColour(const Theme& theme);  // orange when none
ThemeCard card(const Theme& theme);
// What the preview draws: accent (orange when none) and bars (green when none).
QColor previewAccent();
QColor barsColour();
// The colour a colour text shows: grey when it is no colour.
QColor shown(const QString& text);
// Writes the profile through a temporary file; an error text (with the reason) on failure.
std::optional<QString> exportProfile(const QString& path);
// Applies a complete profile; an error text when the file is unreadable or no complete profile.
std::optional<QString> importProfile(const QString& path);
}  // namespace Appearance

class AppearancePane : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the application")
  Q_PROPERTY(QVariantList themes READ themes NOTIFY changed)
  Q_PROPERTY(QStringList backgrounds READ backgrounds CONSTANT)
  Q_PROPERTY(int background READ background WRITE setBackground NOTIFY changed)
  Q_PROPERTY(bool gradient READ gradient NOTIFY changed)
  Q_PROPERTY(QColor gradientA READ gradientA WRITE setGradientA NOTIFY changed)
  Q_PROPERTY(QColor gradientB READ gradientB WRITE setGradientB NOTIFY changed)
  Q_PROPERTY(int size READ size WRITE setSize NOTIFY changed)
  Q_PROPERTY(QStringList sizes READ sizes CONSTANT)
  Q_PROPERTY(QStringList motions READ motions CONSTANT)
  Q_PROPERTY(int motion READ motion WRITE setMotion NOTIFY changed)
  Q_PROPERTY(QStringList toastStyles READ toastStyles CONSTANT)
  Q_PROPERTY(int toastStyle READ toastStyle WRITE setToastStyle NOTIFY changed)
  Q_PROPERTY(QString toastBlurb READ toastBlurb NOTIFY changed)
  Q_PROPERTY(QVariantList accents READ accents NOTIFY changed)
  Q_PROPERTY(int accent READ accent WRITE setAccent NOTIFY changed)
  Q_PROPERTY(bool custom READ custom NOTIFY changed)
  Q_PROPERTY(QColor customAccent READ customAccent WRITE setCustomAccent NOTIFY changed)
  Q_PROPERTY(QString notchFooter READ notchFooter NOTIFY changed)
  Q_PROPERTY(QColor previewAccent READ previewAccent NOTIFY changed)
  Q_PROPERTY(QColor barsColour READ barsColour NOTIFY changed)
  Q_PROPERTY(int iconSize READ iconSize NOTIFY changed)

 public:
  explicit AppearancePane(StoreLink& store, QObject* parent = nullptr);

  QVariantList themes() const;
  QStringList backgrounds() const;
  int background() const;
  void setBackground(int i);
  bool gradient() const;
  QColor gradientA() const;
  void setGradientA(const QColor& c);
  QColor gradientB() const;
  void setGradientB(const QColor& c);
  QStringList sizes() const;
  int size() const;
  void setSize(int i);
  QStringList motions() const;
  int motion() const;
  void setMotion(int i);
  QStringList toastStyles() const;
  int toastStyle() const;
  void setToastStyle(int i);
  QString toastBlurb() const;
  QVariantList accents() const;
  int accent() const;
  void setAccent(int i);
  bool custom() const;
  QColor customAccent() const;
  void setCustomAccent(const QColor& c);
  QString notchFooter() const;
  QColor previewAccent() const { return Appearance::previewAccent(); }
  QColor barsColour() const { return Appearance::barsColour(); }
  int iconSize() const;

  Q_INVOKABLE void applyTheme(const QString& id);
  Q_INVOKABLE void testToast();
  // Paths from the file panels (file URLs or plain paths).
  // Both end silently on failure, leaving a line in the log.
  Q_INVOKABLE void exportTo(const QString& path);
  Q_INVOKABLE void importFrom(const QString& path);
  // Where the save panel proposes to write the profile.
  Q_INVOKABLE QUrl proposedExport() const { return FileUrl::proposed(QStringLiteral("Quillmaren.json")); }
  // The desktop's file picker, then importFrom with the chosen file.
  Q_INVOKABLE void pickImport();

 Q_SIGNALS:
  void changed();

 private:
  StoreLink& store_;
};
