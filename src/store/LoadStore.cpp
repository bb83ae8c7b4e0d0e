#include "store/LoadStore.h"

#include <QVariantMap>

QVariant LoadStore::value() const {
  if (!load_) return {};
  return QVariantMap{{QStringLiteral("cpu"), load_->cpu}, {QStringLiteral("memory"), load_->memory}};
}

void LoadStore::opened() {
  lastCPUTicks_.reset();
  sample(true);
}

void LoadStore::sample(bool open) {
  // Closed, nothing is shown: the counters wait for the next opening.
  if (!open) {
    lastCPUTicks_.reset();
    return;
  }
  const std::optional<QByteArrayView> text = stat_.read();
  if (!text) return;
  auto counters = SystemLoad::parseCpuLine(*text);
  if (!counters) return;
  if (lastCPUTicks_) {
    if (auto memory = SystemLoad::memoryFraction(root_)) {
      const SystemLoad next{SystemLoad::cpuFraction(*lastCPUTicks_, *counters), *memory};
      if (load_ != next) {
        load_ = next;
        Q_EMIT loadChanged();
      }
    }
  }
  lastCPUTicks_ = std::move(counters);
}
