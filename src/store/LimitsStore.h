#pragma once
#include <QAbstractListModel>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QSet>
#include <QStringList>
#include <memory>
#include <optional>

#include "agents/Limits.h"
#include "model/WatchItem.h"
#include "platform/Background.h"
#include "store/RecordList.h"

class AgentSessionSource;
class AppSettings;
class Desktop;
class LimitsSource;
class ToastStore;

// Usage limits of the AI providers with their warnings, and the models the local runners have
// loaded. Every read that may block (the `claude` usage query, the Antigravity server, the local
// runners) runs as background work with its own busy flag. Main thread only.
class LimitsStore final : public QObject {
  Q_OBJECT
  // In the order Claude, Codex, Antigravity. Roles: name, bundleID, updated, windows ([{label,
  // used, resets}]).
  Q_PROPERTY(QAbstractListModel* providers READ providers CONSTANT)

 public:
  struct Sources {
    std::shared_ptr<LimitsSource> limits;
    std::shared_ptr<AgentSessionSource> agents;
    std::shared_ptr<Desktop> desktop;
  };
  // `items` is the watch list that decides which providers and runners are read; it outlives the
  // store.
  LimitsStore(const QList<WatchItem>& items, AppSettings& settings, ToastStore& toasts, Sources sources,
              QObject* parent = nullptr);

  QAbstractListModel* providers() { return &limits_; }
  const QList<ProviderLimits>& limits() const { return limits_.rows(); }
  QVariantList limitsValue() const;
  void refreshLimits(const QDateTime& now);
  std::optional<ProviderLimits> claudeNow(const QDateTime& now) const;
  void refreshClaudeUsage();
  // The running usage query's process id, so that Claude's rows skip it.
  const std::optional<qint64>& usageProc() const { return usageProc_; }
  bool usageBusy() const { return usageReader_.busy(); }
  const std::optional<QPair<QDateTime, QList<LimitWindow>>>& claudeUsage() const { return claudeUsage_; }
  void fetchAntigravityLimits();
  bool antigravityBusy() const;
  const std::optional<ProviderLimits>& antigravityLimits() const { return antigravityLimits_; }
  void setAntigravityLimits(const std::optional<ProviderLimits>& limits) { antigravityLimits_ = limits; }
  const QSet<QString>& warnedLimits() const { return warnedLimits_; }

  // Models loaded by the local runners, by server key ("lmstudio", "ollama").
  void refreshLocalModels();
  bool localModelsBusy() const;
  const QHash<QString, QStringList>& localModels() const { return localModels_; }
  std::optional<QString> modelTitle(const WatchItem& item) const;
  std::optional<QString> modelLine(const WatchItem& item) const;
  std::optional<QString> modelBusy(const WatchItem& item) const;
  static std::optional<QString> modelServer(const WatchItem& item);

 Q_SIGNALS:
  void limitsChanged();

 private:
  static QVariantList windowsValue(const ProviderLimits& p);

  const QList<WatchItem>& items_;
  AppSettings& settings_;
  ToastStore& toasts_;
  Sources sources_;
  RecordList<ProviderLimits> limits_;
  QSet<QString> warnedLimits_;
  std::optional<qint64> usageProc_;
  std::optional<QPair<QDateTime, QList<LimitWindow>>> claudeUsage_;
  std::optional<ProviderLimits> antigravityLimits_;
  BackgroundReader<std::optional<QString>> usageReader_;  // none: the child never started
  QHash<QString, QStringList> localModels_;
};
