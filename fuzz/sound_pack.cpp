// An imported sound-pack file, read back equal once written again.
#include "FuzzTarget.h"
#include "model/SoundPackFile.h"

QM_FUZZ_TARGET(sound_pack) {
  const auto pack = SoundPackFile::fromJson(fuzzBytes(data, size));
  if (!pack) return 0;
  const auto again = SoundPackFile::fromJson(pack->toJson());
  QM_FUZZ_CHECK(again && again->sounds == pack->sounds && again->files == pack->files &&
                again->volume == pack->volume && again->version == pack->version);
  return 0;
}
