/*
 * Answers media and audio requests from values the test sets, delivering results through
 * zero-delay timers so that callers see them asynchronously, as with a real service. Reads queue
 * up until release() runs, while sends and mute requests are recorded at once. A callback is
 * dropped if its context has died by then.
 */
#include "support/FakeMedia.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

void FakeMediaSessions::read(QObject* context, std::function<void(MediaSessionsRead)> done) {
  ++reads;
  held_.append({context, std::move(done)});
  if (!hold) QTimer::singleShot(0, this, &FakeMediaSessions::release);
}

void FakeMediaSessions::release() {
  // Emptying the queue first lets a callback call read() again without changing the list being
  // walked. The answer is `next` as it stands now, not when the read was made.
  for (auto& [ctx, done] : std::exchange(held_, {}))
    if (ctx) done(next);
}

void FakeMediaSessions::send(const QString& service, PlayerAction action, double seconds, QObject* context,
                             std::function<void(bool ok)> done) {
  sent.append({service, action, seconds});
  QPointer<QObject> ctx(context);
  // Captured at the call, so changing `accept` afterwards does not alter this answer.
  const bool ok = accept;
  QTimer::singleShot(0, this, [ctx, done, ok]() {
    if (ctx && done) done(ok);
  });
}

void FakeAudioSystem::setInputMuted(bool muted, QObject* context, std::function<void(bool ok)> done) {
  muteRequests.append(muted);
  QPointer<QObject> ctx(context);
  const bool ok = muteWorks;
  // The snapshot changes before the callback runs; a refused request leaves it as it was.
  if (ok) state.inputMuted = muted;
  QTimer::singleShot(0, this, [ctx, done, ok]() {
    if (ctx && done) done(ok);
  });
}

void FakeAudioSystem::moveOutput(const QString& device) {
  if (state.output) state.output->device = device;
  Q_EMIT defaultOutputChanged();
}

MediaSession session(const QString& id, const QString& status, const QString& title, const QString& service) {
  MediaSession s;
  s.service = service.isEmpty() ? QStringLiteral("org.mpris.MediaPlayer2.") + id : service;
  s.desktopEntry = id;
  s.identity = id;
  s.status = status;
  if (!title.isNull()) s.title = title;
  s.trackId = QStringLiteral("/track/1");
  s.length = 200;
  s.position = 10;
  s.canSeek = true;
  return s;
}

bool spinUntil(const std::function<bool()>& done, int ms) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(2);
  }
  return true;
}
