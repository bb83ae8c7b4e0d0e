/*
 * Derives CPU load from the difference between two successive readings of the counters and pairs
 * it with the memory fraction. A failed read or parse leaves both the value and the saved counters
 * unchanged.
 */
#include "store/LoadStore.h"

#include <QVariantMap>

QVariant LoadStore::value() const {
  if (!load_) return {};
  return QVariantMap{{QStringLiteral("cpu"), load_->cpu}, {QStringLiteral("memory"), load_->memory}};
}

void LoadStore::sample(bool open) {
  const std::optional<QByteArrayView> text = stat_.read();
  if (!text) return;
  auto counters = SystemLoad::parseCpuLine(*text);
  if (!counters) return;
  if (open && lastCPUTicks_) {
    if (auto memory = SystemLoad::memoryFraction(root_)) {
      const SystemLoad next{SystemLoad::cpuFraction(*lastCPUTicks_, *counters), *memory};
      if (load_ != next) {
        load_ = next;
        Q_EMIT loadChanged();
      }
    }
  }
  // Saved even while closed, so the next difference spans a single sample.
  lastCPUTicks_ = std::move(counters);
}
