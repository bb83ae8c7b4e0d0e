#include "watchers/SystemLoad.h"

#include "platform/Files.h"

#include <array>
#include <cmath>

namespace {
std::optional<uint64_t> meminfoValue(const QByteArray& text, const QByteArray& key) {
  qsizetype at = text.startsWith(key) ? 0 : text.indexOf(QByteArray('\n' + key));
  if (at < 0) return std::nullopt;
  if (text.at(at) == '\n') ++at;
  at += key.size();
  while (at < text.size() && text.at(at) == ' ') ++at;
  qsizetype end = at;
  while (end < text.size() && text.at(end) >= '0' && text.at(end) <= '9') ++end;
  if (end == at) return std::nullopt;
  bool ok = false;
  uint64_t v = text.mid(at, end - at).toULongLong(&ok);
  if (!ok) return std::nullopt;
  return v;
}
}  // namespace

std::optional<std::vector<uint32_t>> SystemLoad::parseCpuLine(QByteArrayView text) {
  // "cpu  user nice system idle iowait irq softirq steal guest guest_nice", read every second:
  // parsed in place, without a copy of the line.
  if (!text.startsWith("cpu ")) return std::nullopt;
  const qsizetype eol = text.indexOf('\n');
  if (eol >= 0) text = text.first(eol);
  auto space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  std::array<uint64_t, 9> f{};  // f[i]: field i after "cpu"; a field that is not a number reads 0
  int count = 0;
  for (qsizetype i = 0; i < text.size();) {
    while (i < text.size() && space(text[i])) ++i;
    const qsizetype start = i;
    while (i < text.size() && !space(text[i])) ++i;
    if (i == start) break;
    if (count > 0 && count < int(f.size())) f[size_t(count)] = text.sliced(start, i - start).toULongLong();
    ++count;
  }
  if (count < 5) return std::nullopt;
  // iowait is waiting, not working; interrupt and stolen time count as system work.
  const uint64_t user = f[1], nice = f[2], system = f[3] + f[6] + f[7] + f[8], idle = f[4] + f[5];
  return std::vector<uint32_t>{uint32_t(user), uint32_t(system), uint32_t(idle), uint32_t(nice)};
}

std::optional<std::vector<uint32_t>> SystemLoad::cpuTicks(const QString& root) {
  auto text = readRegularFile(root + QStringLiteral("/stat"), 1024 * 1024);
  if (!text) return std::nullopt;
  return parseCpuLine(*text);
}

double SystemLoad::cpuFraction(const std::vector<uint32_t>& from, const std::vector<uint32_t>& to) {
  size_t n = std::min(from.size(), to.size());
  if (n < 3) return 0;  // no idle counter to compare
  uint64_t total = 0;
  for (size_t i = 0; i < n; ++i) total += uint32_t(to[i] - from[i]);
  if (total == 0) return 0;
  uint32_t idle = uint32_t(to[2] - from[2]);
  return double(total - idle) / double(total);
}

std::optional<double> SystemLoad::parseMemInfo(const QByteArray& text) {
  auto total = meminfoValue(text, "MemTotal:");
  if (!total || *total == 0) return std::nullopt;
  std::optional<uint64_t> available = meminfoValue(text, "MemAvailable:");
  if (!available) {
    // Older kernels: what is free plus the page cache that can be dropped.
    auto free = meminfoValue(text, "MemFree:");
    if (!free) return std::nullopt;
    available =
        *free + meminfoValue(text, "Buffers:").value_or(0) + meminfoValue(text, "Cached:").value_or(0);
  }
  double fraction = (double(*total) - double(*available)) / double(*total);
  if (std::isnan(fraction) || fraction < 0) return 0.0;
  return std::min(fraction, 1.0);
}

std::optional<double> SystemLoad::memoryFraction(const QString& root) {
  auto text = readRegularFile(root + QStringLiteral("/meminfo"), 1024 * 1024);
  if (!text) return std::nullopt;
  return parseMemInfo(*text);
}
