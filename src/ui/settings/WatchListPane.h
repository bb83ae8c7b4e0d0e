#pragma once
#include <QtQml/qqmlregistration.h>
#include "model/WatchItem.h"
#include "ui/badges/BadgeEditing.h"
#include "ui/onboarding/AgentHooks.h"
#include "ui/settings/StoreLink.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>

struct WatchRow {
  Q_GADGET
  Q_PROPERTY(QString id MEMBER id)
  Q_PROPERTY(QString name MEMBER name)
  Q_PROPERTY(QString subtitle MEMBER subtitle)
  Q_PROPERTY(QString symbol MEMBER symbol)
  Q_PROPERTY(bool enabled MEMBER enabled)
  Q_PROPERTY(QVariant icon MEMBER icon)
 public:
  QString id, name, subtitle, symbol;
  bool enabled = true;
  QVariant icon;  // IconView: the entry's badge, its application's icon or its tinted tile
};

struct MenuEntry {
  Q_GADGET
  Q_PROPERTY(QString title MEMBER title)
  Q_PROPERTY(bool enabled MEMBER enabled)
  Q_PROPERTY(QString key MEMBER key)
 public:
  QString title;
  bool enabled = true;
  QString key;  // what a click adds: the preset's or the application's identity, never a position
};

struct MenuSection {
  Q_GADGET
  Q_PROPERTY(QString title MEMBER title)
  Q_PROPERTY(QVariantList entries MEMBER entries)
 public:
  QString title;
  QVariantList entries;
};

struct MatchRow {
  Q_GADGET
  Q_PROPERTY(QString line MEMBER line)
  Q_PROPERTY(QString command MEMBER command)
 public:
  qint32 pid = 0;
  QString name, command;
  QString line;  // "<name> · pid <pid>"
  bool operator==(const MatchRow& o) const { return pid == o.pid && name == o.name && command == o.command; }
};

struct ToolEntry {
  Q_GADGET
  Q_PROPERTY(QString name MEMBER name)
  Q_PROPERTY(QString symbol MEMBER symbol)
  Q_PROPERTY(bool custom MEMBER custom)
  Q_PROPERTY(QVariant badge MEMBER badge)
  Q_PROPERTY(QString title MEMBER title)
  Q_PROPERTY(QString app MEMBER app)
  Q_PROPERTY(QVariant icon MEMBER icon)
 public:
  QString name, symbol;
  bool custom = false;  // has its own stored icon
  QVariant badge;       // the stored icon as drawn, when custom
  QString title;        // the name as shown ("Tải file" is looked up)
  QString app;          // desktop-file id whose icon stands for the tool, when it has one
  // As a job of the tool is drawn: its stored badge, else its application's icon, else the symbol.
  QVariant icon;
};

namespace MatchCheck {
// The running processes (or applications) the entry would pick up now, at most 20 processes.
QList<MatchRow> rows(const WatchItem& item, const QList<RunningApp>& apps, const QString& procRoot);
}  // namespace MatchCheck

// The editor sheet: a working copy of one entry, handed back on save.
class ItemEditor : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the application")
  Q_PROPERTY(QString name READ name WRITE setName NOTIFY changed)
  Q_PROPERTY(QString process READ process WRITE setProcess NOTIFY changed)
  Q_PROPERTY(QString args READ args WRITE setArgs NOTIFY changed)
  Q_PROPERTY(bool childTasks READ childTasks WRITE setChildTasks NOTIFY changed)
  Q_PROPERTY(bool build READ build WRITE setBuild NOTIFY changed)
  Q_PROPERTY(double threshold READ threshold WRITE setThreshold NOTIFY changed)
  Q_PROPERTY(QString thresholdLabel READ thresholdLabel NOTIFY changed)
  Q_PROPERTY(bool configurable READ configurable CONSTANT)
  Q_PROPERTY(bool isProcess READ isProcess CONSTANT)
  Q_PROPERTY(QString note READ note CONSTANT)
  Q_PROPERTY(bool valid READ valid NOTIFY changed)
  Q_PROPERTY(QString title READ title NOTIFY changed)
  Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
  Q_PROPERTY(QString confirm READ confirm CONSTANT)
  Q_PROPERTY(QString symbol READ symbol NOTIFY changed)
  Q_PROPERTY(QVariantList matches READ matchList NOTIFY matchesChanged)
  Q_PROPERTY(QString matchHeader READ matchHeader NOTIFY matchesChanged)
  Q_PROPERTY(QString emptyLine READ emptyLine CONSTANT)
  Q_PROPERTY(QStringList runningNames READ runningNames NOTIFY runningNamesChanged)
  // The working copy's picture as the island draws it: its badge, its application's icon, or the
  // tinted tile; at the icon button's size and at the header's.
  Q_PROPERTY(QVariant icon READ icon NOTIFY changed)
  Q_PROPERTY(QVariant headerIcon READ headerIcon NOTIFY changed)
  Q_PROPERTY(BadgeEditing* iconEditor READ iconEditor NOTIFY iconEditorChanged)
 public:
  ItemEditor(WatchItem item, bool isNew, StoreLink& store, QObject* parent = nullptr);

  const WatchItem& item() const { return item_; }
  bool isNew() const { return isNew_; }
  QString name() const { return item_.name; }
  void setName(const QString& v);
  QString process() const { return item_.process; }
  void setProcess(const QString& v);  // typing does not re-check
  QString args() const { return item_.args.value_or(QString()); }
  void setArgs(const QString& v);  // an emptied field stores nothing; re-checks
  bool childTasks() const { return item_.childTasks; }
  void setChildTasks(bool v);
  bool build() const { return item_.build.value_or(false); }
  void setBuild(bool v);  // off removes the flag
  double threshold() const;
  void setThreshold(double v);
  QString thresholdLabel() const;
  bool configurable() const;
  bool isProcess() const { return item_.kind == WatchItem::Kind::process; }
  QString note() const;
  bool valid() const;
  QString title() const;
  QString subtitle() const;
  QString confirm() const;
  QString symbol() const;
  const QList<MatchRow>& matches() const { return matches_; }
  QVariantList matchList() const;
  QString matchHeader() const;
  QString emptyLine() const;
  QStringList runningNames() const { return runningNames_; }

  // Looks again now, in the background; the result replaces the rows.
  Q_INVOKABLE void refresh();
  Q_INVOKABLE void pick(const QString& name);
  Q_INVOKABLE void save();
  Q_INVOKABLE void cancel();
  // Runs when the sheet comes on screen: a check, then the picker's names.
  Q_INVOKABLE void shown();
  QVariant icon() const;
  QVariant headerIcon() const;
  BadgeEditing* iconEditor() const { return iconEditor_; }
  // Gives the working copy a default icon when it has none, then opens the badge editor on it.
  Q_INVOKABLE void editIcon();

 Q_SIGNALS:
  void changed();
  void matchesChanged();
  void runningNamesChanged();
  void iconEditorChanged();
  // The icon editor's "Kho": the icon store is to be shown.
  void openPane(const QString& pane);
  void saved(const WatchItem& item, bool isNew);
  void cancelled();

 private:
  WatchItem item_;
  bool isNew_;
  StoreLink& store_;
  QList<MatchRow> matches_;
  QStringList runningNames_;
  int generation_ = 0;
  QPointer<BadgeEditing> iconEditor_;
};

// The watch-list pane: rows, the add menu, the agent answer box and the build tools' icons.
class WatchListPane : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the application")
  Q_PROPERTY(QVariantList rows READ rows NOTIFY itemsChanged)
  Q_PROPERTY(QVariantList menu READ menu NOTIFY menuChanged)
  // The running applications as menu entries (title and desktop-file id), read when the menu opens.
  Q_PROPERTY(QVariantList runningApps READ runningEntries NOTIFY menuChanged)
  Q_PROPERTY(ItemEditor* editor READ editor NOTIFY editorChanged)
  Q_PROPERTY(AgentHooks* agents READ agents CONSTANT)
  Q_PROPERTY(bool showAll READ showAll WRITE setShowAll NOTIFY toolsChanged)
  Q_PROPERTY(QVariantList tools READ tools NOTIFY toolsChanged)
  Q_PROPERTY(QString toolsCaption READ toolsCaption NOTIFY toolsChanged)
  // The badge editor of the tool being given its own icon; null while none is.
  Q_PROPERTY(BadgeEditing* toolEditor READ toolEditor NOTIFY toolEditorChanged)
  // Why the picked file could not be added; empty: nothing to say.
  Q_PROPERTY(QString pickMessage READ pickMessage NOTIFY pickMessageChanged)
 public:
  WatchListPane(StoreLink& store, AgentHooks& agents, QObject* parent = nullptr);

  QVariantList rows() const;
  QVariantList menu() const;
  QList<RunningApp> running() const;
  QVariantList runningEntries() const;
  // A preset's identity in the add menu.
  static QString presetKey(const WatchItem& preset);
  ItemEditor* editor() const { return editor_; }
  AgentHooks* agents() const { return &agents_; }
  bool showAll() const { return showAll_; }
  void setShowAll(bool v);
  QVariantList tools() const;
  QString toolsCaption() const;

  Q_INVOKABLE void setEnabled(const QString& id, bool on);
  Q_INVOKABLE void remove(const QString& id);
  Q_INVOKABLE void move(int from, int to);
  // Adds the preset with this key (nothing when it is unknown or already added).
  Q_INVOKABLE void addPreset(const QString& key);
  // Adds the application with this desktop-file id; `name` is the title the menu showed.
  Q_INVOKABLE void addRunning(const QString& desktopId, const QString& name);
  // The add menu is opening: its entries are read afresh.
  Q_INVOKABLE void menuOpening();
  // A desktop entry picked in a file panel, named by its localised Name; anything that is no
  // application entry adds nothing and says so in pickMessage.
  Q_INVOKABLE bool addDesktopFile(const QString& path);
  QString pickMessage() const { return pickMessage_; }
  Q_INVOKABLE void clearPickMessage() { setPickMessage({}); }
  // Where the application picker starts.
  static QString systemApplications();
  // The desktop's file picker, then addDesktopFile with the chosen entry.
  Q_INVOKABLE void pickApp();
  Q_INVOKABLE void newProcess();
  Q_INVOKABLE void edit(const QString& id);
  // The debug channel: "edit-item" opens the first entry.
  Q_INVOKABLE void debug(const QString& object);
  // The pane is shown anew: no sheet, no tool editor, the tools' own list, no message.
  void fresh();
  // Gives a tool its own stored icon (the default one) when it has none, then opens its editor.
  Q_INVOKABLE void openTool(const QString& name);
  // The editor's "default icon": the stored icon goes and the editor closes.
  Q_INVOKABLE void resetTool(const QString& name);
  BadgeEditing* toolEditor() const { return toolEditor_; }

 Q_SIGNALS:
  void itemsChanged();
  void menuChanged();
  void editorChanged();
  void toolsChanged();
  void toolEditorChanged();
  void pickMessageChanged();
  // A badge editor of the pane asks for another pane (its "Kho" for the icon store).
  void openPane(const QString& pane);

 private:
  void open(const WatchItem& item, bool isNew);
  void close();
  QList<QList<WatchItem>> sections() const;
  void setPickMessage(const QString& text);

  StoreLink& store_;
  AgentHooks& agents_;
  QPointer<ItemEditor> editor_;
  QPointer<BadgeEditing> toolEditor_;
  bool showAll_ = false;
  QString pickMessage_;
};
