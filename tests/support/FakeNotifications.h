/*
 * Appends every post in call order, even while `up` is false, since that flag feeds only
 * available(). Destruction clears the system backend rather than restoring an earlier one.
 */
#pragma once
#include "platform/Notifications.h"

#include <QList>

// Records posts; installed as the system backend for its lifetime.
class FakeNotifications : public Notifications {
 public:
  struct Post {
    QString id, title, body;
  };
  FakeNotifications() { Notifications::setSystem(this); }
  ~FakeNotifications() override { Notifications::setSystem(nullptr); }
  bool available() override { return up; }
  void post(const QString& id, const QString& title, const QString& body) override {
    posts.append({id, title, body});
  }
  bool up = true;
  QList<Post> posts;
};
