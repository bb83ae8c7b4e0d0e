#pragma once
#include <QString>

// The built-in self-check stops the process at the first expectation that does not hold: no
// message, no summary, a non-zero status. Test builds can name the failing place and swap a
// fixture, so a test can show where a broken fixture stops the run.
namespace SelfCheck {

[[noreturn]] void fail(const char* file, int line);

// Test builds only: whether QUILLMAREN_SELFTEST_BREAK names this fixture (always false otherwise).
bool broken(const char* fixture);

// The fixture text, spoilt when the test seam asks for it.
QString fixture(const char* name, const QString& text);

}  // namespace SelfCheck

#define QM_CHECK(cond)                                      \
  do {                                                      \
    if (!(cond)) ::SelfCheck::fail(__FILE__, __LINE__);     \
  } while (0)
