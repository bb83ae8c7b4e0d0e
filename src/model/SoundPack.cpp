/*
 * Turns a constant table of sound names into the built-in sound packs. Rows are indexed by the
 * event's enum value and columns by pack, so all() reads one column per pack, and rawMap() then
 * swaps the event keys for their raw names. The column order has to match the name list in all().
 */
#include "model/SoundPack.h"

#include "l10n/L10n.h"

namespace {
// One column per pack; nullptr stands for silence. Rows follow SoundEvent's declaration order.
constexpr const char* kPacks[][5] = {
    {"Glass", "Tink", "Hero", "Morse", nullptr},           // taskDone
    {"Ping", "Tink", "Submarine", "Ping", nullptr},        // agentAsk
    {"Hero", "Tink", "Hero", "Frog", nullptr},             // ciPassed
    {"Basso", "Pop", "Sosumi", "Basso", nullptr},          // ciFailed
    {"Funk", "Pop", "Funk", "Purr", nullptr},              // limitWarn
    {"Ping", "Tink", "Glass", "Ping", nullptr},            // meeting
    {"Glass", "Tink", "Submarine", "Submarine", nullptr},  // timerDone
    {"Pop", "Tink", "Bottle", "Bottle", nullptr},          // charging
    {nullptr, nullptr, "Blow", "Blow", nullptr},           // unplugged
    {"Funk", "Pop", "Funk", "Sosumi", nullptr},            // lowBattery
    {"Pop", "Tink", "Hero", "Morse", nullptr},             // deviceOn
    {"Bottle", nullptr, "Blow", "Purr", nullptr},          // deviceOff
    {"Tink", "Tink", "Glass", "Morse", nullptr},           // callStart
    {"Bottle", nullptr, "Blow", "Purr", nullptr},          // callEnd
    {nullptr, nullptr, "Pop", nullptr, nullptr},           // sensorOn
    {"Basso", "Pop", "Sosumi", "Basso", nullptr},          // authFail
    {"Basso", "Pop", "Sosumi", "Basso", nullptr},          // netDown
    {"Tink", nullptr, "Hero", "Morse", nullptr},           // netUp
    {"Glass", "Tink", "Hero", "Frog", nullptr},            // downloadDone
    {"Funk", "Pop", "Funk", "Sosumi", nullptr},            // warning
    {nullptr, nullptr, "Pop", nullptr, nullptr},           // open
    {nullptr, nullptr, "Tink", nullptr, nullptr},          // close
};
// Counts rows only. A row with fewer than five entries still compiles, and its missing cells
// become nullptr, which means silence.
static_assert(std::size(kPacks) == SoundEvent::close + 1);
}  // namespace

QList<SoundPack> SoundPack::all() {
  // "Retro" is a name, never translated.
  const QString names[5] = {L("Mặc định"), L("Tối giản"), L("Sôi động"), QStringLiteral("Retro"),
                            L("Im lặng")};
  QList<SoundPack> packs;
  for (int p = 0; p < 5; ++p) {
    SoundPack pack{names[p], {}};
    for (SoundEvent e : SoundEvent::allCases()) {
      // Row by event, column by pack: for p = 0, taskDone gives "Glass" and unplugged gives
      // nullptr.
      const char* v = kPacks[int(SoundEvent::Value(e))][p];
      // Silence is inserted as an empty text rather than skipped, so a silent event stays distinct
      // from one the map lacks.
      pack.map.insert(e, v ? QString::fromLatin1(v) : QString());
    }
    packs.append(pack);
  }
  return packs;
}

QMap<QString, QString> SoundPack::rawMap() const {
  QMap<QString, QString> out;
  // The source map is sorted by enum value, the result by name, so "agentAsk" comes before
  // "taskDone" here.
  for (auto it = map.begin(); it != map.end(); ++it) out.insert(it.key().rawValue(), it.value());
  return out;
}
