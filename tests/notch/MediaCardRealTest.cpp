// The now-playing card against a real player (mpv with its MPRIS plugin on this program's bus):
// the card shows the track, and a click on its seek bar moves the player there.
#include "IslandScreens.h"
#include "notch/StoreFeed.h"
#include "platform/linux/mpris/MprisSessions.h"
#include "store/MediaStore.h"
#include "store/Model.h"
#include "support/FakeMedia.h"
#include "support/MpvPlayer.h"

#include <QDBusConnection>
#include <cmath>

namespace {
// The result comes through a callback, so the event loop is spun for up to 10 s until it has been
// stored. A timeout and a list without an mpv entry both give nullopt, so a caller cannot tell the
// two apart.
std::optional<MediaSession> player(MediaSessions& sessions) {
  std::optional<MediaSessionsRead> got;
  QObject ctx;
  sessions.read(&ctx, [&](MediaSessionsRead r) { got = std::move(r); });
  if (!spinUntil([&] { return got.has_value(); }, 10000)) return std::nullopt;
  for (const MediaSession& s : got->sessions)
    if (s.desktopEntry == QLatin1String("mpv")) return s;
  return std::nullopt;
}
// Empty both when the player is not found and when its session reports no position; the seek check
// below simply polls again in either case.
std::optional<double> playerPosition(MediaSessions& sessions) {
  const auto s = player(sessions);
  return s ? s->position : std::nullopt;
}
}  // namespace

TEST(MediaCard, SeekBarClickMovesTheRealPlayer) {
  if (!MpvPlayer::available()) GTEST_SKIP() << "mpv with its MPRIS plugin is not installed";
  ASSERT_TRUE(QDBusConnection::sessionBus().isConnected());
  QmlWarnings::start();
  TempHome home;
  AppSettings::shared().setDisabled({});
  AppSettings::shared().setModules(ModuleID::allCases());
  const QString wav = home.path() + QStringLiteral("/tone.wav");
  ASSERT_TRUE(MpvPlayer::writeWav(wav, 30));
  MpvPlayer mpv;
  ASSERT_TRUE(mpv.start(wav, QStringLiteral("Seek Song")));

  MprisSessions sessions;
  MediaStore media(&sessions, nullptr, AppSettings::shared());
  Model model;
  StoreFeed feed(model);
  NotchView view(AppSettings::shared(), feed);
  feed.attach(view);
  feed.setMedia(&media);
  ASSERT_TRUE(spinUntil(
      [&] {
        // Asking only while the store is idle keeps the polls from piling up. The click needs more
        // than the title: without a duration a fraction of the bar has no time to stand for.
        if (!media.busy()) media.refreshNowPlaying();
        return media.title() == QStringLiteral("Seek Song") && media.duration() > 0 && media.canSeek();
      },
      20000));

  // Paused, so the position stays where the card puts it.
  media.toggle();
  // The toggle is only a request, so the wait is for the status read back through the sessions,
  // not for the store's own view of it.
  ASSERT_TRUE(spinUntil([&] {
    const auto s = player(sessions);
    return s && s->status == QStringLiteral("Paused");
  }));

  QQmlEngine engine;
  QmlModule::prepare(engine);
  NotchState shell;
  shell.setIsland(true);
  shell.setNotch(QSizeF(185, 32));
  QQmlComponent component(&engine, QmlModule::url("NotchPlaceholder.qml"));
  ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
  std::unique_ptr<QObject> root(component.createWithInitialProperties(
      {{"state", QVariant::fromValue(&shell)}, {"view", QVariant::fromValue(&view)}}));
  ASSERT_NE(root, nullptr);
  FramePanel panel;
  panel.setContent(qobject_cast<QQuickItem*>(root.get()));
  panel.placePanel(QRectF(0, 0, 720, 700), QSizeF(185, 32), 4);
  panel.show();
  shell.setExpanded(true);
  view.setExpanded(true);
  view.refresh();

  QQuickItem* area = nullptr;
  ASSERT_TRUE(spinUntil([&] {
    // Looked up anew on each pass, as the card may not have been built yet. The width must be
    // above zero because the click point is a fraction of it.
    area = findItem(qobject_cast<QQuickItem*>(root.get()), "seekArea");
    return area && area->isVisible() && area->width() > 0;
  }));
  settle(300);
  // Three quarters of the 30 s track.
  const QPoint at = area->mapToScene(QPointF(area->width() * 0.75, area->height() / 2)).toPoint();
  click(panel, at);
  ASSERT_TRUE(spinUntil(
      [&] {
        // 0.75 * 30 s = 22.5 s; anything between 20.5 and 24.5 passes, which leaves room for pixel
        // rounding and inexact seeks.
        const auto p = playerPosition(sessions);
        return p && std::abs(*p - 22.5) < 2;
      },
      15000))
      << "the player did not move to 22.5 s; at " << playerPosition(sessions).value_or(-1);
  root.reset();
  // Flushes objects queued with deleteLater, so that warnings raised while the card is torn down
  // are in the list before it is checked.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(QmlWarnings::list().isEmpty()) << QmlWarnings::list().join("\n").toStdString();
  QmlWarnings::stop();
}
