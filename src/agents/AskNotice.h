#pragma once
#include <QObject>
#include <QSet>
#include <QString>
#include <memory>

#include "agents/AskNoticeSender.h"

class QFileSystemWatcher;

// The application's side: askPosted() when the notice arrives over the bus, and when a new ask file
// appears in the ask folder.
class AskNotice : public QObject {
  Q_OBJECT
 public:
  explicit AskNotice(QObject* parent = nullptr);
  ~AskNotice() override;
  // Creates the ask folder (0700) and starts both watches; true when the bus watch is up.
  bool start();

 Q_SIGNALS:
  void askPosted();

 private Q_SLOTS:
  void onBusNotice();
  void onFolderChanged();

 private:
  QFileSystemWatcher* watcher_ = nullptr;
  QSet<QString> known_;
};
