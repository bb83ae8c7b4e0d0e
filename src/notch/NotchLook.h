#pragma once
#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QObject>
#include <QSizeF>
#include <QString>
#include <QVariantList>

// One animation curve of the notch: how long it runs and its shape as a cubic spline for QML's
// Easing.BezierSpline (flat list c1x, c1y, c2x, c2y, x, y per segment, ending at 1, 1).
struct MotionCurve {
  int durationMs = 0;
  QVariantList bezier;
};

namespace NotchMotion {
// A spring given by its response (seconds) and damping fraction, as a curve that settles within
// a thousandth of its target.
MotionCurve spring(double response, double damping);
MotionCurve easeInOut(double seconds);
// The open and close curves of a motion setting ("smooth", "bouncy", "snappy", "reduced").
MotionCurve open(const QString& motion);
MotionCurve close(const QString& motion);
// The value of the spring's step response at t seconds.
double springValue(double response, double damping, double t);
}  // namespace NotchMotion

// Colour text "#RRGGBB"; invalid colour when the text is not one.
QColor colorFromHex(const QString& text);

// The look of the notch: outline, surface, glow, shadow and motion, worked out from the store's
// geometry, the appearance settings and what the notch view shows. QML draws what this says.
class NotchLook : public QObject {
  Q_OBJECT
  QML_ELEMENT
  // Inputs.
  Q_PROPERTY(bool island MEMBER island_ NOTIFY changed)
  Q_PROPERTY(bool expanded MEMBER expanded_ NOTIFY changed)
  Q_PROPERTY(bool lockScreen MEMBER lockScreen_ NOTIFY changed)
  Q_PROPERTY(bool opened MEMBER opened_ NOTIFY changed)
  Q_PROPERTY(bool hasCollapsed MEMBER hasCollapsed_ NOTIFY changed)
  Q_PROPERTY(bool idleIsland MEMBER idleIsland_ NOTIFY changed)
  Q_PROPERTY(bool inlineToast MEMBER inlineToast_ NOTIFY changed)
  Q_PROPERTY(bool inlineToastCompact MEMBER inlineToastCompact_ NOTIFY changed)
  Q_PROPERTY(QString toastStyle MEMBER toastStyle_ NOTIFY changed)
  Q_PROPERTY(QString background MEMBER background_ NOTIFY changed)
  Q_PROPERTY(QString gradientA MEMBER gradientA_ NOTIFY changed)
  Q_PROPERTY(QString gradientB MEMBER gradientB_ NOTIFY changed)
  Q_PROPERTY(QString motion MEMBER motion_ NOTIFY changed)
  Q_PROPERTY(QColor accentColor MEMBER accentColor_ NOTIFY changed)
  Q_PROPERTY(QSizeF notch MEMBER notch_ NOTIFY changed)
  // Outline.
  Q_PROPERTY(double islandRadius READ islandRadius NOTIFY changed)
  Q_PROPERTY(double shapeTop READ shapeTop NOTIFY changed)
  Q_PROPERTY(double shapeBottom READ shapeBottom NOTIFY changed)
  Q_PROPERTY(double glowDrop READ glowDrop NOTIFY changed)
  // Surface.
  Q_PROPERTY(QString surface READ surface NOTIFY changed)
  Q_PROPERTY(QColor gradientStart READ gradientStart NOTIFY changed)
  Q_PROPERTY(QColor gradientEnd READ gradientEnd NOTIFY changed)
  Q_PROPERTY(double surfaceDim READ surfaceDim NOTIFY changed)
  Q_PROPERTY(double surfaceOpacity READ surfaceOpacity NOTIFY changed)
  // Glow and shadow.
  Q_PROPERTY(bool glow READ glow NOTIFY changed)
  Q_PROPERTY(QColor glowColor READ glowColor NOTIFY changed)
  Q_PROPERTY(double glowHiddenTop READ glowHiddenTop NOTIFY changed)
  Q_PROPERTY(double glowFade READ glowFade NOTIFY changed)
  Q_PROPERTY(double shadowOpacity READ shadowOpacity NOTIFY changed)
  Q_PROPERTY(double shadowRadius READ shadowRadius NOTIFY changed)
  Q_PROPERTY(double shadowOffset READ shadowOffset NOTIFY changed)
  // Motion.
  Q_PROPERTY(bool reduced READ reduced NOTIFY changed)
  Q_PROPERTY(int openDuration READ openDuration NOTIFY changed)
  Q_PROPERTY(QVariantList openCurve READ openCurve NOTIFY changed)
  Q_PROPERTY(int closeDuration READ closeDuration NOTIFY changed)
  Q_PROPERTY(QVariantList closeCurve READ closeCurve NOTIFY changed)
 public:
  explicit NotchLook(QObject* parent = nullptr);

  static constexpr double kTopColumnFade = 26;
  static constexpr double kGlowWidth = 1.2;
  static constexpr double kGlowShadow = 6;
  static constexpr double kLiquidBlur = 6;
  static constexpr double kOozeOffset = 18;
  static constexpr double kOozeScale = 0.4;

  double islandRadius() const;
  double shapeTop() const { return 8; }
  double shapeBottom() const;
  double glowDrop() const;
  QString surface() const;  // "black", "glass" or "gradient"
  QColor gradientStart() const;
  QColor gradientEnd() const;
  double surfaceDim() const;  // black laid over a glass or gradient surface
  double surfaceOpacity() const { return idleIsland_ ? 0 : 1; }
  bool glow() const;
  QColor glowColor() const;
  double glowHiddenTop() const { return island_ ? 0 : notch_.height() / 2; }
  double glowFade() const { return 0.6 * notch_.height(); }
  double shadowOpacity() const;
  double shadowRadius() const;
  double shadowOffset() const;
  bool reduced() const { return motion_ == QLatin1String("reduced"); }
  int openDuration() const { return open_.durationMs; }
  QVariantList openCurve() const { return open_.bezier; }
  int closeDuration() const { return close_.durationMs; }
  QVariantList closeCurve() const { return close_.bezier; }

 Q_SIGNALS:
  void changed();

 private:
  bool openOnScreen() const { return expanded_ && !lockScreen_; }

  bool island_ = true;
  bool expanded_ = false;
  bool lockScreen_ = false;
  bool opened_ = false;
  bool hasCollapsed_ = false;
  bool idleIsland_ = false;
  bool inlineToast_ = false;
  bool inlineToastCompact_ = false;
  QString toastStyle_ = QStringLiteral("island");
  QString background_ = QStringLiteral("black");
  QString gradientA_ = QStringLiteral("#1E1B4B");
  QString gradientB_ = QStringLiteral("#000000");
  QString motion_ = QStringLiteral("bouncy");
  QColor accentColor_;
  QSizeF notch_{12, 30};
  MotionCurve open_;
  MotionCurve close_;
};
