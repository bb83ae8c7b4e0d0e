#pragma once
#include <QtQml/qqmlregistration.h>
#include "permissions/Permissions.h"
#include "settings/Requirement.h"
#include "ui/onboarding/AgentHooks.h"
#include "ui/onboarding/OnboardingGuide.h"
#include "ui/settings/StoreLink.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <optional>

class FanControl;
class SyncHub;

// The eleven panes in sidebar order.
enum class Pane {
  overview,
  modules,
  permissions,
  agents,
  phone,
  fans,
  appearance,
  badges,
  store,
  sounds,
  behavior
};

namespace Panes {
const QList<Pane>& all();
QString raw(Pane p);
std::optional<Pane> fromRaw(const QString& text);  // exact, letter case included
QString title(Pane p);
QString symbol(Pane p);
// The sidebar: every pane, the fan pane only where a fan backend exists.
QList<Pane> visible(bool fans);
}  // namespace Panes

struct PaneEntry {
  Q_GADGET
  Q_PROPERTY(QString id MEMBER id)
  Q_PROPERTY(QString title MEMBER title)
  Q_PROPERTY(QString symbol MEMBER symbol)
 public:
  QString id, title, symbol;
};

struct NextStepRow {
  Q_GADGET
  Q_PROPERTY(QString symbol MEMBER symbol)
  Q_PROPERTY(QString text MEMBER text)
  Q_PROPERTY(QString button MEMBER button)
 public:
  QString symbol, text, button;
  bool operator==(const NextStepRow&) const = default;
};

// The settings window's root: the selected pane, the overview's counters, next steps and module
// grid, and the bindings the modules pane shares with it.
class SettingsRoot : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the application")
  Q_PROPERTY(QString pane READ pane WRITE setPane NOTIFY paneChanged)
  Q_PROPERTY(QString paneTitle READ paneTitle NOTIFY paneChanged)
  // The selected pane's row in the sidebar; the overview's when the pane is not listed.
  Q_PROPERTY(int paneIndex READ paneIndex WRITE setPaneIndex NOTIFY paneChanged)
  Q_PROPERTY(QVariantList panes READ panes CONSTANT)
  Q_PROPERTY(int running READ running NOTIFY countersChanged)
  Q_PROPERTY(int ciFailures READ ciFailures NOTIFY countersChanged)
  Q_PROPERTY(QString grantedText READ grantedText NOTIFY countersChanged)
  Q_PROPERTY(QVariantList nextSteps READ nextStepList NOTIFY nextStepsChanged)
  Q_PROPERTY(bool showNextSteps READ showNextSteps NOTIFY nextStepsChanged)
  // What the last next step's button did, said under the steps; empty before any.
  Q_PROPERTY(QString stepNote READ stepNote NOTIFY stepNoteChanged)
  Q_PROPERTY(QVariantList moduleGroups READ moduleGroups NOTIFY modulesChanged)
  Q_PROPERTY(QVariantList moduleRows READ moduleRows NOTIFY modulesChanged)
  Q_PROPERTY(bool fanPresent READ fanPresent CONSTANT)
  // What the fan pane needs and this machine lacks, shown in its place and on the fan switches.
  Q_PROPERTY(QString fanRequirement READ fanRequirement CONSTANT)
  // The fan switch: on only where fans exist and fan control is on.
  Q_PROPERTY(bool fanOn READ fanOn NOTIFY fanOnChanged)
  Q_PROPERTY(Permissions* permissions READ permissions CONSTANT)
  Q_PROPERTY(AgentHooks* agents READ agents CONSTANT)

 public:
  SettingsRoot(Permissions& permissions, AgentHooks& agents, StoreLink& store, QObject* parent = nullptr);

  QString pane() const { return Panes::raw(pane_); }
  // Selects a pane by its raw value; a new pane sends one page-view event.
  void setPane(const QString& raw);
  QString paneTitle() const { return Panes::title(pane_); }
  int paneIndex() const;
  void setPaneIndex(int index);
  QVariantList panes() const;
  int running() const { return store_.working(); }
  int ciFailures() const { return store_.alerts(); }
  QString grantedText() const;
  QList<OnboardingGuide::NextStep> steps() const;
  QList<NextStepRow> stepRows() const;
  QVariantList nextStepList() const;
  bool showNextSteps() const;
  QString stepNote() const;
  QVariantList moduleGroups() const;
  QVariantList moduleRows() const;
  bool fanPresent() const;
  QString fanRequirement() const { return Requirement{std::nullopt, true}.label(); }
  bool fanOn() const;
  void setFanControl(FanControl* control);
  // Where the overview learns whether a phone is paired: its phone list is not empty.
  void setSyncHub(SyncHub* hub);
  Permissions* permissions() const { return &permissions_; }
  AgentHooks* agents() const { return &agents_; }

  // Pane requests from elsewhere: only an exact raw value selects.
  Q_INVOKABLE void openPane(const QString& raw);
  // The debug channel: "pane-<raw>".
  Q_INVOKABLE void debugPane(const QString& object);
  // The window came on screen or the application became active.
  Q_INVOKABLE void shown();
  // Does what the step's button says: asks for the permission, switches the agent's answers on,
  // or opens the pairing pane.
  Q_INVOKABLE void actStep(int index);

  Q_INVOKABLE void setModuleOn(const QString& id, bool on);
  Q_INVOKABLE void setPlacement(const QString& id, int index);  // auto, left, right
  Q_INVOKABLE void setColor(const QString& id, const QColor& color);
  Q_INVOKABLE void resetColor(const QString& id);
  // The usual list move: the module at `from` lands before the one that stood at `to`.
  Q_INVOKABLE void moveModule(int from, int to);
  // Off switches fan control off; on only shows the fan pane, where it is switched on.
  Q_INVOKABLE void setFanOn(bool on);

 Q_SIGNALS:
  void paneChanged();
  void countersChanged();
  void nextStepsChanged();
  void stepNoteChanged();
  void modulesChanged();
  void fanOnChanged();
  void showOnboarding();
  void showReport();

 private:
  Permissions& permissions_;
  AgentHooks& agents_;
  StoreLink& store_;
  Pane pane_ = Pane::overview;
  QPointer<FanControl> fan_;
  QPointer<SyncHub> sync_;
  // The step whose button was pressed last, and its text then (the step may be gone since).
  std::optional<OnboardingGuide::NextStep> acted_;
  QString actedText_;
};
