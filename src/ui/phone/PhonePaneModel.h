#pragma once
#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>

class SyncHub;

// The phone pane's rules: which block shows, its texts, the QR picture, the phone list and the
// actions. The QML beside it only lays these out. Main thread only.
class PhonePaneModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  // The hub shown; the application's when not set.
  Q_PROPERTY(QObject* hub READ hubObject WRITE setHubObject NOTIFY changed)
  // "code" (QR with instructions), "more" (the add-another button), "steps" or "none".
  Q_PROPERTY(QString block READ block NOTIFY changed)
  Q_PROPERTY(bool paired READ paired NOTIFY changed)
  Q_PROPERTY(bool sections READ sections NOTIFY changed)
  Q_PROPERTY(bool busy READ busy NOTIFY changed)
  Q_PROPERTY(bool showCode READ showCode NOTIFY changed)
  Q_PROPERTY(bool showReport READ showReport WRITE setShowReport NOTIFY changed)
  Q_PROPERTY(QString pairTitle READ pairTitle NOTIFY changed)
  Q_PROPERTY(QString unpairTitle READ unpairTitle NOTIFY changed)
  Q_PROPERTY(QString problem READ problem NOTIFY changed)
  Q_PROPERTY(QString qrSource READ qrSource NOTIFY changed)
  Q_PROPERTY(bool lan READ lan WRITE setLan NOTIFY changed)
  Q_PROPERTY(bool onlyAway READ onlyAway WRITE setOnlyAway NOTIFY changed)
  Q_PROPERTY(QString connection READ connection NOTIFY changed)
  Q_PROPERTY(QStringList phoneNames READ phoneNames NOTIFY changed)
  Q_PROPERTY(QString hostedNote READ hostedNote NOTIFY changed)
  // The hosted service's addresses and key, as stored.
  Q_PROPERTY(QStringList hosted READ hosted NOTIFY changed)

 public:
  explicit PhonePaneModel(QObject* parent = nullptr);
  ~PhonePaneModel() override;

  QObject* hubObject() const;
  void setHubObject(QObject* hub);
  void setHub(SyncHub* hub);

  QString block() const;
  bool paired() const;
  bool sections() const;
  bool busy() const { return busy_; }
  bool showCode() const { return showCode_; }
  bool showReport() const { return showReport_; }
  void setShowReport(bool on);
  QString pairTitle() const;
  QString unpairTitle() const;
  QString problem() const;
  // The QR picture of the pairing link as a PNG data address; empty when none can be made.
  QString qrSource() const;
  // The pairing link (what the copy button puts on the clipboard); empty when unpaired.
  QString link() const;
  bool lan() const;
  void setLan(bool on);
  bool onlyAway() const;
  void setOnlyAway(bool on);
  QString connection() const;
  // Sorted by name in plain code-point order after canonical normalisation, stable.
  QStringList phoneNames() const;
  QString hostedNote() const;
  // The pane's fixed texts by key ("intro", "scan", "copy", …), in the current language.
  Q_INVOKABLE QString text(const QString& key) const;

  QStringList hosted() const;
  // Stores identity, token and database addresses and the API key, and hands them to the hub.
  Q_INVOKABLE void setHosted(const QString& identity, const QString& token, const QString& database,
                             const QString& apiKey);

  Q_INVOKABLE void pair();
  Q_INVOKABLE void showMore();
  Q_INVOKABLE void hideCode();
  Q_INVOKABLE void copyCode();
  Q_INVOKABLE void report();
  Q_INVOKABLE void unpairAll();
  // The pane is on screen (refreshes the phone list every 4 s while paired) or left it (closes the
  // code view).
  Q_INVOKABLE void setShown(bool shown);

 Q_SIGNALS:
  void changed();

 private:
  SyncHub* hub() const;
  void restartRefresh();
  void refresh(quint64 round);

  QPointer<SyncHub> hub_;
  bool busy_ = false;
  bool showCode_ = false;
  bool showReport_ = false;
  bool shown_ = false;
  quint64 round_ = 0;
  quint64 timer_ = 0;
};
