// Media sessions of players and browsers, Bluetooth devices and their pictures, call applications,
// downloads, level displays, network and outputs.
#include "selftest/Check.h"
#include "selftest/SelfTest.h"

#include "platform/Backlight.h"
#include "platform/CameraUse.h"
#include "platform/NetInterfaces.h"
#include "platform/Paths.h"
#include "platform/linux/pulse/PulseAudioSystem.h"
#include "sensors/Devices.h"
#include "sensors/Levels.h"
#include "sensors/NetInfo.h"
#include "sensors/NowPlaying.h"
#include "sensors/Sensors.h"

#include <QIcon>

namespace SelfCheck {

namespace {
// Builds media sessions, Bluetooth records and file names by hand and checks what the sensor code
// makes of them, then calls the live readers of this machine. Hand-made input has exact expected
// results. Live results depend on the hardware and session, so they are dropped, and those calls
// only have to return. This helper fills in just the service, desktop entry and status, and each
// check sets the other fields it is about.
MediaSession session(const char* entry, const char* status) {
  MediaSession s;
  s.service = QStringLiteral("org.mpris.MediaPlayer2.") + QString::fromLatin1(entry);
  s.desktopEntry = QString::fromLatin1(entry);
  s.status = QString::fromLatin1(status);
  return s;
}
}  // namespace

void playerAnswers() {
  MediaSession song = session("spotify", "Playing");
  song.title = fixture("player-title", QStringLiteral("Song"));
  song.artists = {QStringLiteral("Artist")};
  song.length = 215.5;
  song.position = 12.3;
  song.artUrl = QStringLiteral("https://i.scdn.co/image/x");
  const auto playing = MediaSources::fromSession(song);
  QM_CHECK(playing && playing->playing && playing->title == QStringLiteral("Song"));
  // Exact comparison of doubles works because both sides come from the same literals; a unit
  // conversion on the way could break it.
  QM_CHECK(playing->duration == 215.5 && playing->position == 12.3);
  QM_CHECK(playing->artwork && playing->artwork->host() == QLatin1String("i.scdn.co"));

  // A stopped session yields no result at all, not a paused one.
  QM_CHECK(!MediaSources::fromSession(session("x", "Stopped")));

  MediaSession paused = session("x", "Paused");
  paused.title = QStringLiteral("A");
  // The list has one entry, but that entry is a null string. It must not turn into an artist,
  // though giving no result at all is accepted too.
  paused.artists = {QString()};
  paused.length = 0;
  paused.position = 0;
  const auto quiet = MediaSources::fromSession(paused);
  QM_CHECK(!quiet || !quiet->artist);
}

void bluetoothDevices() {
  const QList<BluetoothDevice> connected = {
      {QStringLiteral("AA:BB:CC:00:00:01"), fixture("bluetooth-name", QStringLiteral("Minh Airpod")),
       QStringLiteral("audio-headphones"), 12, 76, 8194},
      {QStringLiteral("AA:BB:CC:00:00:02"), QStringLiteral("K68"), QStringLiteral("input-keyboard"),
       std::nullopt, std::nullopt, std::nullopt},
  };
  const QList<Device> devices = Devices::fromBluetooth(connected);
  QM_CHECK(devices.size() == 2);
  // The level 12 must appear both as the text "12%" and as the number in lowest.
  QM_CHECK(devices[0].symbol == QLatin1String("airpods") && devices[0].battery == QStringLiteral("12%") &&
           devices[0].lowest == 12);
  // The keyboard record carries no level, so battery must be absent rather than read "0%".
  QM_CHECK(devices[1].symbol == QLatin1String("keyboard") && !devices[1].battery);
}

void deviceArt() {
  // A device's picture is the icon the Bluetooth service names for its kind, drawn from the icon
  // theme; a device without one has no picture.
  const QList<BluetoothDevice> connected = {
      {QStringLiteral("AA:BB"), QStringLiteral("Pods"), QStringLiteral("audio-headphones"), std::nullopt, 76,
       8194},
      {QStringLiteral("CC:DD"), QStringLiteral("X3-5.2 Mouse"), QString(), std::nullopt, std::nullopt,
       std::nullopt},
  };
  const QList<Device> devices = Devices::fromBluetooth(connected);
  QM_CHECK(devices.size() == 2);
  QM_CHECK(devices[0].art == QStringLiteral("icon:audio-headphones"));
  QM_CHECK(!devices[1].art);
  QM_CHECK(Devices::typeOfIcon(QStringLiteral("input-mouse")) == QStringLiteral("mouse"));
  // Skips the five characters of "icon:", leaving "audio-headphones". The check above has already
  // shown that art holds a value.
  const QString icon = devices[0].art->mid(5);
  // The picture is tested only where the current icon theme has this icon, so a machine without it
  // still passes.
  if (QIcon::hasThemeIcon(icon)) QM_CHECK(!QIcon::fromTheme(icon).pixmap(32).isNull());

  const BluetoothDevice pods{QStringLiteral("AA:BB"),
                             QStringLiteral("Pods"),
                             QStringLiteral("audio-headphones"),
                             std::nullopt,
                             std::nullopt,
                             std::nullopt};
  // The same device listed twice must come out once. The two records are equal in every field, so
  // this doesn't show which field decides.
  QM_CHECK(Devices::fromBluetooth({pods, pods}).size() == 1);
}

void browserTabs() {
  // Browsers are reached through the media sessions they publish: every command has its name, the
  // installed ones are a part of the table in its order, and each is asked once whether it may be
  // controlled.
  const QList<MediaCommand> commands = {MediaCommand{MediaCommand::toggle}, MediaCommand{MediaCommand::next},
                                        MediaCommand{MediaCommand::previous}, MediaCommand::seekTo(12.0)};
  const QStringList names = {QStringLiteral("toggle"), QStringLiteral("next"), QStringLiteral("previous"),
                             QStringLiteral("seek(12)")};
  // Commands and names are paired by index. The seek position 12.0 must print as 12, without
  // decimals.
  for (int i = 0; i < commands.size(); ++i) QM_CHECK(commands[i].text() == names[i]);

  const QList<Browser>& table = MediaSources::browsers();
  QM_CHECK(!table.isEmpty() && MediaSources::browser(QStringLiteral("firefox")));
  // Each search starts just after the last hit, which proves order and rules out repeats. With a
  // table A, B, C, the list A, C is found at 0 and 2; for C, A the second search starts at 3,
  // finds nothing and gives -1.
  qsizetype from = 0;
  for (const Browser& b : MediaSources::installed()) {
    const qsizetype at = table.indexOf(b, from);
    QM_CHECK(at >= 0);
    from = at + 1;
    // The answer depends on the machine's settings, so it is ignored.
    MediaSources::allowed(b);
  }

  MediaSession tab = session("google-chrome", "Paused");
  tab.title = QStringLiteral("Song - YouTube");
  tab.position = 61.5;
  tab.length = 212.3;
  const auto paused = MediaSources::fromSession(tab);
  QM_CHECK(paused && !paused->playing && paused->position == 61.5 && paused->duration == 212.3);
  // The site's suffix stays in the title.
  QM_CHECK(paused->title == QStringLiteral("Song - YouTube"));

  MediaSession live = session("x", "Playing");
  live.title = QStringLiteral("Live");
  live.position = 10;
  // A length of 0 means the length is unknown, as in a live stream, so duration must be absent
  // rather than 0.
  live.length = 0;
  const auto stream = MediaSources::fromSession(live);
  QM_CHECK(!stream || !stream->duration);

  QM_CHECK(!MediaSources::fromSession(session("x", "")));
}

void sensorsAndLevels() {
  // The browser comes first in the list, yet the call application must win.
  QM_CHECK(Sensors::callApp({QStringLiteral("google-chrome"), QStringLiteral("Zoom")}) ==
           QStringLiteral("Zoom"));
  // A helper process has to be traced back to its application: ".helper.renderer" is dropped from
  // the id.
  QM_CHECK(Sensors::appID(QStringLiteral("com.google.Chrome.helper.renderer")) ==
           QStringLiteral("com.google.Chrome"));
  // The speech service is neither an application nor a call, so both lookups must give nothing.
  QM_CHECK(!Sensors::appID(QStringLiteral("org.freedesktop.SpeechDispatcher")));
  QM_CHECK(!Sensors::callApp({QStringLiteral("org.freedesktop.SpeechDispatcher")}));
  // The live sample only has to answer: the sound server's recording clients and one camera scan.
  PulseAudioSystem sound;
  const AudioSnapshot audio = sound.snapshot();
  const auto cameraHolders = CameraUse::holders();
  // An unknown mute state counts as not muted, and a camera scan without an answer counts as no
  // camera in use.
  Sensors::state(audio.recording, audio.inputMuted.value_or(false),
                 cameraHolders && !cameraHolders->isEmpty());

  // Unfinished downloads (.crdownload, .part) and the hidden .DS_Store drop out, leaving two of
  // the five names. The result is a set, so order plays no part.
  QM_CHECK(Downloads::finished({QStringLiteral("a.pdf"), QStringLiteral("b.zip.crdownload"),
                                QStringLiteral(".DS_Store"), QStringLiteral("c.part"),
                                QStringLiteral("Song.mp3")}) ==
           (QSet<QString>{QStringLiteral("a.pdf"), QStringLiteral("Song.mp3")}));

  const QDateTime now = QDateTime::currentDateTimeUtc();
  // Muted wins over the level: at 0.5 the symbol is still the crossed-out speaker.
  QM_CHECK((LevelHUD{LevelKind::volume, 0.5, true, now}.symbol()) == QLatin1String("speaker.slash.fill"));
  QM_CHECK((LevelHUD{LevelKind::brightness, 0.9, false, now}.symbol()) == QLatin1String("sun.max.fill"));

  // The live readers only have to answer.
  if (const auto interfaces = NetInterfaces::read()) NetInfo::vpnUp(*interfaces);
  Disk::freeBytes(Paths::home());
  SysfsBacklight backlight;
  // Stays -1 on a machine that gives no backlight reading.
  double brightness = -1;
  brightness = backlight.brightness().value_or(brightness);
  if (const auto output = sound.output()) Q_UNUSED(output->value);
}

}  // namespace SelfCheck
