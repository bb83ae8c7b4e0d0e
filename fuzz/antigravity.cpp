// The record an Antigravity conversation keeps its project in.
#include "FuzzTarget.h"
#include "agents/AntigravityScanner.h"

QM_FUZZ_TARGET(antigravity) {
  (void)AntigravityScanner::project(fuzzBytes(data, size));
  if (size >= 2) (void)AntigravityScanner::midTurn(qint8(data[0]), qint8(data[1]));
  return 0;
}
