#pragma once
#include "platform/MediaSessions.h"
#include "platform/Scheduler.h"
#include "sensors/NowPlaying.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantMap>
#include <functional>

// The browser-control guide: three steps that make a browser publish its media session, and a
// check every 1.5 s that sees the session appear. On the first success it reports to its opener
// once and asks to close 2 s later. The application makes one per window; the view binds to it.
class BrowserGuide : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the application")
  Q_PROPERTY(QString bid READ bid CONSTANT)
  Q_PROPERTY(QString name READ name CONSTANT)
  Q_PROPERTY(QString windowTitle READ windowTitle CONSTANT)
  Q_PROPERTY(QString heading READ heading CONSTANT)
  Q_PROPERTY(QString blurb READ blurb CONSTANT)
  Q_PROPERTY(QStringList stepTitles READ stepTitles CONSTANT)
  Q_PROPERTY(QStringList stepDetails READ stepDetails CONSTANT)
  Q_PROPERTY(int step READ step WRITE setStep NOTIFY stepChanged)
  Q_PROPERTY(bool enabled READ enabled NOTIFY enabledChanged)
  Q_PROPERTY(QString statusText READ statusText NOTIFY enabledChanged)
  Q_PROPERTY(QString closeLabel READ closeLabel NOTIFY enabledChanged)
  Q_PROPERTY(QString openLabel READ openLabel CONSTANT)
  Q_PROPERTY(QVariantMap picture READ picture CONSTANT)

 public:
  static constexpr double kCheckEvery = 1.5;
  static constexpr double kCloseAfter = 2.0;

  BrowserGuide(const Browser& browser, MediaSessions* sessions, std::function<void()> done,
               QObject* parent = nullptr);
  ~BrowserGuide() override;

  // Starts the checks; the first comes 1.5 s from now.
  void start();

  QString bid() const { return browser_.bid; }
  QString name() const { return browser_.name; }
  QString windowTitle() const;
  QString heading() const;
  QString blurb() const;
  QStringList stepTitles() const;
  QStringList stepDetails() const;
  int step() const { return step_; }
  void setStep(int step);
  bool enabled() const { return enabled_; }
  QString statusText() const;
  QString closeLabel() const;
  QString openLabel() const;
  // What the picture draws at each step, in the browser's own words (not translated): the
  // address typed at step 1, the search at step 2, the setting found and its value before and
  // after step 3; `restart` is the button the browser then offers (none for about:config).
  QVariantMap picture() const;

  // Brings the browser forward (its window, or a start when it does not run).
  Q_INVOKABLE void openBrowser();
  Q_INVOKABLE void close();

  // The browser is of the family whose setting lives in about:config.
  static bool configFamily(const QString& bid);

 Q_SIGNALS:
  void stepChanged();
  void enabledChanged();
  void closeRequested();
  void openRequested(const QString& bid);

 private:
  void check();

  Browser browser_;
  QPointer<MediaSessions> sessions_;
  std::function<void()> done_;
  int step_ = 0;
  int counter_ = 0;
  bool enabled_ = false;
  bool checking_ = false;
  Scheduler::Handle timer_ = 0;
  bool started_ = false;
};
