#pragma once
#include <QHashFunctions>
#include <QList>
#include <QObject>
#include <QString>
#include <optional>

// One kind of thing the notch can show. The declaration order is the default module order; the raw
// value (the case name) is the stored form and the key of per-module settings.
class ModuleID {
  Q_GADGET
 public:
  enum Value : quint8 {
    agents,
    ci,
    media,
    calendar,
    timer,
    shelf,
    limits,
    battery,
    devices,
    calls,
    privacy,
    levels,
    network,
    downloads,
    health,
    mirror,
  };
  Q_ENUM(Value)

  struct Group {
    QString title;
    QList<ModuleID> modules;
  };

  constexpr ModuleID() = default;
  constexpr ModuleID(Value v) : v_(v) {}
  constexpr operator Value() const { return v_; }

  static const QList<ModuleID>& allCases();
  // Exact match of a case name, letter case included.
  static std::optional<ModuleID> fromRaw(const QString& raw);
  // The four groups of the module grids, titles translated at each read.
  static QList<Group> groups();

  QString rawValue() const;
  QString id() const { return rawValue(); }
  QString title() const;
  QString symbol() const;
  QString blurb() const;
  // The permission the module needs, or nothing.
  std::optional<QString> needs() const;

 private:
  Value v_ = agents;
};

inline size_t qHash(ModuleID m, size_t seed = 0) noexcept {
  return ::qHash(int(ModuleID::Value(m)), seed);
}
inline QString rawValue(ModuleID m) {
  return m.rawValue();
}
