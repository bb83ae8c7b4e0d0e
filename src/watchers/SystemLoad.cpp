#include "watchers/SystemLoad.h"

#include "platform/Files.h"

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

std::optional<std::vector<uint32_t>> SystemLoad::parseCpuLine(const QByteArray& text) {
  // "cpu  user nice system idle iowait irq softirq steal guest guest_nice"
  if (!text.startsWith("cpu ")) return std::nullopt;
  qsizetype eol = text.indexOf('\n');
  const QList<QByteArray> f = text.left(eol < 0 ? text.size() : eol).simplified().split(' ');
  if (f.size() < 5) return std::nullopt;
  auto at = [&](int i) -> uint64_t { return i < f.size() ? f[i].toULongLong() : 0; };
  // iowait is waiting, not working; interrupt and stolen time count as system work.
  uint64_t user = at(1), nice = at(2), system = at(3) + at(6) + at(7) + at(8), idle = at(4) + at(5);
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
