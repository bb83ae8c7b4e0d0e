#pragma once
#include <QObject>
#include <QSet>
#include <QString>
#include <memory>

#include "agents/AskNoticeSender.h"
#include "platform/Files.h"

#include <optional>

class QSocketNotifier;

// The application's side: askPosted() when the notice arrives over the bus, and when a new ask file
// appears in the ask folder. The folder is watched together with the one holding it: when either
// goes away (renamed, removed, or another folder put in its place) the folder is made again and
// watched there.
class AskNotice : public QObject {
  Q_OBJECT
 public:
  explicit AskNotice(QObject* parent = nullptr);
  ~AskNotice() override;
  AskNotice(const AskNotice&) = delete;
  AskNotice& operator=(const AskNotice&) = delete;
  // Creates the ask folder (0700) and starts both watches; true when the bus watch is up.
  bool start();

 Q_SIGNALS:
  void askPosted();

 private Q_SLOTS:
  void onBusNotice();
  void onFolderChanged();

 private:
  void watchFolder();
  void unwatch();

  bool started_ = false;
  int inotify_ = -1;
  QSocketNotifier* notifier_ = nullptr;
  std::optional<FileIdentity> watched_;
  QSet<QString> known_;
};
