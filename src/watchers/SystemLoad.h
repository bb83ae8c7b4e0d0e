#pragma once
#include "platform/ProcessTable.h"

#include <cstdint>
#include <optional>
#include <vector>

// The machine's CPU and memory load, each a fraction from 0 to 1.
struct SystemLoad {
  double cpu = 0;
  double memory = 0;
  bool operator==(const SystemLoad&) const = default;

  // The four cumulative processor-tick counters user, system, idle, nice (from the proc root's
  // "stat"), each kept to 32 bits; nothing when they cannot be read.
  static std::optional<std::vector<uint32_t>> cpuTicks(const QString& root = Proc::root());
  // Busy fraction between two samples; counters that wrapped past 2^32 still step forward.
  static double cpuFraction(const std::vector<uint32_t>& from, const std::vector<uint32_t>& to);
  // Used fraction of physical memory (from "meminfo"), clamped to 0..1; nothing when unreadable.
  static std::optional<double> memoryFraction(const QString& root = Proc::root());
  static std::optional<double> parseMemInfo(const QByteArray& text);
  static std::optional<std::vector<uint32_t>> parseCpuLine(QByteArrayView text);
};
