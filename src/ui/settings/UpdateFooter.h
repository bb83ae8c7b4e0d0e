#pragma once
#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <optional>

// What the self-updater publishes, as the footer reads it.
struct UpdaterFields {
  std::optional<QString> offeredVersion;  // an update is offered
  QString note;                           // its release note in the interface language
  bool installing = false;
  std::optional<double> progress;
  bool checking = false;
  std::optional<QString> error;
  bool checkedManually = false;
  bool checkFailedManually = false;  // a manual check ended with `error` and nothing offered
};

// The updater as the footer drives it; the application hands in the real one when it exists.
class UpdaterPort : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  virtual UpdaterFields fields() const = 0;
  virtual void check(bool manual) = 0;
  virtual void install() = 0;
 Q_SIGNALS:
  void changed();
};

enum class FooterState { idle, checking, upToDate, available, failed };

struct FooterView {
  QString state;         // "idle", "checking", "upToDate", "available" or "failed"
  QString text;          // the one line of checking / upToDate, the version button's title in idle
  QString button;        // the install button's title; empty: none
  QString progress;      // "Đang tải… n%" or "Đang xác minh…"; empty: none
  double fraction = -1;  // the bar's value; negative: indeterminate or none
  QString note;
  QString error;
  bool operator==(const FooterView&) const = default;
};

namespace UpdateFooterRules {
FooterState state(const UpdaterFields& f);
// Whole percent, halves away from zero.
int percent(double progress);
FooterView view(const UpdaterFields& f, const QString& shortVersion);
}  // namespace UpdateFooterRules

class UpdateFooter : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the application")
  Q_PROPERTY(QString state READ state NOTIFY changed)
  Q_PROPERTY(QString text READ text NOTIFY changed)
  Q_PROPERTY(QString button READ button NOTIFY changed)
  Q_PROPERTY(QString progress READ progress NOTIFY changed)
  Q_PROPERTY(double fraction READ fraction NOTIFY changed)
  Q_PROPERTY(QString note READ note NOTIFY changed)
  Q_PROPERTY(QString error READ error NOTIFY changed)
 public:
  UpdateFooter(UpdaterPort* updater, QString shortVersion, QObject* parent = nullptr);
  FooterView view() const;
  QString state() const { return view().state; }
  QString text() const { return view().text; }
  QString button() const { return view().button; }
  QString progress() const { return view().progress; }
  double fraction() const { return view().fraction; }
  QString note() const { return view().note; }
  QString error() const { return view().error; }
  Q_INVOKABLE void check();
  Q_INVOKABLE void install();
  // The window came on screen: a quiet check when the last one is a minute old (the updater decides).
 Q_SIGNALS:
  void changed();

 private:
  UpdaterPort* updater_;
  QString version_;
  bool noUpdater_ = false;  // a manual check was asked for and there is nothing to check with
};
