#pragma once
#include "model/Tints.h"  // IWYU pragma: export

#include <functional>
struct Toast;
// How a small store hands a toast to the store's announcement (toast, notify flag).
using Announce = std::function<void(const Toast&, bool notify)>;
