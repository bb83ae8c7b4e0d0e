// An imported profile file, read back equal once written again.
#include "settings/Profile.h"
#include "FuzzTarget.h"

QM_FUZZ_TARGET(profile) {
  const auto profile = Profile::decode(fuzzBytes(data, size));
  if (!profile) return 0;
  const auto again = Profile::decode(profile->encode());
  QM_FUZZ_CHECK(again && *again == *profile);
  return 0;
}
