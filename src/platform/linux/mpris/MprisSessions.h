#pragma once
#include "platform/MediaSessions.h"

#include <QDBusConnection>
#include <QHash>
#include <functional>
#include <memory>

class DBusPropertyGroup;

// Media sessions of MPRIS players on a session bus: the bus names are followed from one ListNames
// and NameOwnerChanged, each player's properties through property groups, and commands through
// proxies generated from the interface descriptions.
class MprisSessions final : public MediaSessions {
  Q_OBJECT
 public:
  explicit MprisSessions(const QDBusConnection& bus = QDBusConnection::sessionBus(), int timeoutMs = 1500,
                         QObject* parent = nullptr);
  ~MprisSessions() override;

  void read(QObject* context, std::function<void(MediaSessionsRead)> done) override;
  void send(const QString& service, PlayerAction action, double seconds, QObject* context,
            std::function<void(bool ok)> done) override;

  // Builds a session from the two property maps (root and player interface) of one service.
  static MediaSession session(const QString& service, const QVariantMap& root, const QVariantMap& player);

 private Q_SLOTS:
  void onNameOwnerChanged(const QString& name, const QString& oldOwner, const QString& newOwner);

 private:
  struct Player;
  enum class ListState { pending, listed, failed };

  void add(const QString& service);
  void remove(const QString& service);
  void whenListed(std::function<void()> next);
  void whenLoaded(std::function<void()> next);

  QDBusConnection bus_;
  int timeoutMs_;
  ListState list_ = ListState::pending;
  QList<std::function<void()>> waitingForList_;
  QHash<QString, std::shared_ptr<Player>> players_;
};
