#pragma once
#include <QtQml/qqmlregistration.h>
#include "permissions/Permissions.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QVariantList>

// One row of the permissions pane as the view draws it.
struct PermRow {
  Q_GADGET
  Q_PROPERTY(QString id MEMBER id)
  Q_PROPERTY(QString title MEMBER title)
  Q_PROPERTY(QString detail MEMBER detail)
  Q_PROPERTY(QString symbol MEMBER symbol)
  Q_PROPERTY(QString badge MEMBER badge)
  Q_PROPERTY(QString tint MEMBER tint)
  Q_PROPERTY(QString button MEMBER button)
  Q_PROPERTY(bool revoke MEMBER revoke)
  Q_PROPERTY(bool fan MEMBER fan)
 public:
  QString id, title, detail, symbol, badge;
  QString tint;         // "green", "red", "orange" or "grey"
  QString button;       // the state's button; empty: none
  bool revoke = false;  // "Thu hồi" instead of a state button
  bool fan = false;     // the fan helper's row
  bool operator==(const PermRow&) const = default;
};

struct PermSection {
  Q_GADGET
  Q_PROPERTY(QString title MEMBER title)
  Q_PROPERTY(QVariantList rows READ rowList)
 public:
  PermItem::Group group = PermItem::Group::needed;
  QString title;
  QList<PermRow> rows;
  QVariantList rowList() const;
};

// What the fan controller reports, for the fan helper's row.
struct FanHelperState {
  bool present = false;  // a fan backend exists here
  bool enabled = false;
  bool available = false;
  bool needsApproval = false;
};

namespace PermissionList {
QString tint(PermState s);
// The row of one item: badge, colour and the state's button.
PermRow row(const PermItem& item);
// The three sections, each only when it has a row; the fan helper's row goes into granted or needed.
QList<PermSection> sections(const QList<PermItem>& items, const QSet<ModuleID>& disabled,
                            const FanHelperState& fan, bool activeOnly);
}  // namespace PermissionList

// The permissions pane: sections rebuilt whenever the catalogue or the switched-off modules change.
class FanControl;

class PermissionPane : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the application")
  Q_PROPERTY(QVariantList sections READ sections NOTIFY changed)
  Q_PROPERTY(bool empty READ empty NOTIFY changed)
  Q_PROPERTY(Permissions* permissions READ permissions CONSTANT)
 public:
  PermissionPane(Permissions& permissions, QObject* parent = nullptr);
  QVariantList sections() const;
  bool empty() const { return permissions_.items().isEmpty(); }
  Permissions* permissions() const { return &permissions_; }
  // The fan controller whose helper the fan row shows; `present`: this machine has a fan backend.
  void setFanControl(FanControl* control, bool present);
  FanHelperState fanState() const;
  // A row's button: the fan helper's row registers the helper or shows the fan pane (where the
  // helper's installation is explained); any other row asks for its permission.
  Q_INVOKABLE void act(const QString& id);
 Q_SIGNALS:
  void changed();
  void openPane(const QString& pane);

 private:
  Permissions& permissions_;
  QPointer<FanControl> fan_;
  bool fanPresent_ = false;
};
