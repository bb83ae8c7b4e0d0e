#pragma once
#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <optional>

class SyncHub;

// The bug-report sheet's state and rules: a topic, what happened and a contact, sent once through
// the phone sync's hosted service; the returned key's last six characters are the report code.
// Each presentation makes a new one. Main thread only.
class ReportSheet : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QObject* hub READ hubObject WRITE setHubObject NOTIFY changed)
  Q_PROPERTY(QStringList topics READ topics CONSTANT)
  Q_PROPERTY(QString topic READ topic WRITE setTopic NOTIFY changed)
  Q_PROPERTY(QString text READ text WRITE setText NOTIFY changed)
  Q_PROPERTY(QString contact READ contact WRITE setContact NOTIFY changed)
  Q_PROPERTY(QString sent READ sent NOTIFY changed)
  Q_PROPERTY(QString reportCode READ reportCode NOTIFY changed)
  Q_PROPERTY(QString problem READ problem NOTIFY changed)
  Q_PROPERTY(bool busy READ busy NOTIFY changed)
  Q_PROPERTY(bool canSend READ canSend NOTIFY changed)
  Q_PROPERTY(QString unavailable READ unavailable NOTIFY changed)

 public:
  // Sends topic, text and contact; answers the new report's key, or nothing when it failed.
  using Sender = std::function<void(const QString& topic, const QString& text, const QString& contact,
                                    std::function<void(std::optional<QString>)> done)>;

  explicit ReportSheet(QObject* parent = nullptr);

  QObject* hubObject() const;
  void setHubObject(QObject* hub);
  void setHub(SyncHub* hub);
  // Replaces the hub's upload (tests); `ready` says whether a hosted service is configured.
  void setSender(Sender sender, bool ready = true);

  QStringList topics() const;
  QString topic() const { return topic_; }
  void setTopic(const QString& t);
  QString text() const { return text_; }
  void setText(const QString& t);
  QString contact() const { return contact_; }
  void setContact(const QString& c);
  QString code() const { return code_.value_or(QString()); }
  QString reportCode() const;
  QString sent() const;
  QString problem() const { return problem_.value_or(QString()); }
  bool busy() const { return busy_; }
  bool canSend() const;
  // Why nothing can be sent (no hosted service configured); empty when it can.
  QString unavailable() const;
  Q_INVOKABLE QString label(const QString& key) const;

  Q_INVOKABLE void send();
  Q_INVOKABLE void copyCode();

 Q_SIGNALS:
  void changed();

 private:
  bool ready() const;

  QPointer<SyncHub> hub_;
  Sender sender_;
  bool senderReady_ = false;
  QString topic_;
  QString text_;
  QString contact_;
  std::optional<QString> code_;
  std::optional<QString> problem_;
  bool busy_ = false;
};
