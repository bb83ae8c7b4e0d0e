#pragma once
#include <QtQml/qqmlregistration.h>
#include <QDBusVariant>
#include <QObject>
#include <optional>

// The desktop's light or dark preference, from the settings portal where one answers
// ("org.freedesktop.appearance" "color-scheme": 1 dark, 2 light, 0 none); light otherwise.
class ColorScheme : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  Q_PROPERTY(bool dark READ dark NOTIFY darkChanged)
 public:
  explicit ColorScheme(QObject* parent = nullptr);
  bool dark() const { return dark_; }
  // 1 is dark; anything else (no preference, light, unknown) is light.
  static bool darkFrom(std::optional<uint> value) { return value && *value == 1; }

  static constexpr int kPortalTimeoutMs = 2000;

 Q_SIGNALS:
  void darkChanged();

 private Q_SLOTS:
  void settingChanged(const QString& ns, const QString& key, const QDBusVariant& value);

 private:
  void set(bool dark);
  bool dark_ = false;
};
