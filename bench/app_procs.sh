#!/usr/bin/env bash
# The process watcher's cost in the real application among 10,000 live processes, quiet and with
# 50 new short processes a second: the application and a crowd of sleeping processes share a PID
# namespace of their own (its table is theirs alone), on a virtual X server. The yardstick is one
# `ps -e -o pid,ppid,stat,comm,args` over the same table, in the same run. $1: the build folder.
set -uo pipefail
dir="${1:-build/bench}"
exe="$dir/src/quillmaren"
crowd="$dir/bench/proc_crowd"
n="${QM_CROWD:-10000}"
span="${QM_CROWD_SECONDS:-30}"
if [ ! -x "$exe" ] || [ ! -x "$crowd" ]; then echo "app_procs: $exe or $crowd not built; skipped"; exit 0; fi
for tool in Xvfb dbus-daemon ps; do
  if ! command -v "$tool" >/dev/null; then echo "app_procs: $tool not installed; skipped"; exit 0; fi
done
source "$(dirname "$0")/support/desktop_common.sh"
if [ "$qm_own_proc" != 1 ]; then echo "app_procs: needs a PID namespace of its own (unshare); skipped"; exit 0; fi
qm_start_x || { echo "app_procs: Xvfb did not start"; exit 0; }

# run RATE: the crowd with RATE short processes a second, the yardstick, then the application.
run() {
  local rate="$1" h pid t0 t1
  h="$(qm_home "c$rate")"
  qm_bus
  # Inside the namespace: the crowd, one timed ps once it stands, then the application in its place.
  qm_launch "$h/out" $(qm_env "$h" "$qm_bus_address") -- bash -c '
    "$0" "$1" "$2" >"$3/crowd" &
    while ! grep -q ready "$3/crowd" 2>/dev/null; do sleep 0.1; done
    TIMEFORMAT="%3U %3S"
    { time ps -e -o pid,ppid,stat,comm,args >/dev/null; } 2>"$3/ps"
    exec "$4"' "$crowd" "$n" "$rate" "$h" "$(realpath "$exe")"
  pid=$qm_launched
  for _ in $(seq 600); do grep -q "first island frame" "$h/out" 2>/dev/null && break; sleep 0.1; done
  if ! grep -q "first island frame" "$h/out"; then echo "app_procs: the application did not start:"; cat "$h/out"; return 1; fi
  # Settled: the first passes over the new table are behind it, and so is the first update check
  # (30 s after start), which loads the network and TLS libraries once and has nothing to do with
  # the processes.
  sleep "${QM_CROWD_SETTLE:-35}"
  t0=$(qm_cpu_ns "$pid")
  # QM_PERF=FOLDER: a call-graph profile of the application over the span, one file per rate.
  if [ -n "${QM_PERF:-}" ] && command -v perf >/dev/null; then
    mkdir -p "$QM_PERF"
    perf record -q -g -p "$pid" -o "$QM_PERF/app_procs.$rate.data" -- sleep "$span" >/dev/null 2>&1
  else
    sleep "$span"
  fi
  t1=$(qm_cpu_ns "$pid")
  # QM_SMAPS=FOLDER: the application's memory rollup and mappings, for where the memory goes.
  if [ -n "${QM_SMAPS:-}" ]; then
    mkdir -p "$QM_SMAPS"
    cat "/proc/$pid/smaps_rollup" >"$QM_SMAPS/app_procs.$rate.rollup" 2>/dev/null
    cat "/proc/$pid/smaps" >"$QM_SMAPS/app_procs.$rate.smaps" 2>/dev/null
  fi
  ps_ms=$(awk '{printf "%.0f", ($1 + $2) * 1000}' "$h/ps")
  cpu_ms=$(awk -v a="$t1" -v b="$t0" -v s="$span" 'BEGIN {printf "%.2f", (a - b) / 1e6 / s}')
  rss=$(qm_rss_kb "$pid")
  printf "app_procs: %5d processes, %2d new a second: %6.2f ms of CPU a second (%.4f × one ps of %d ms), RSS %.1f MiB\n" \
    "$n" "$rate" "$cpu_ms" "$(awk -v c="$cpu_ms" -v p="$ps_ms" 'BEGIN {print (p > 0 ? c / p : 0)}')" "$ps_ms" \
    "$(awk -v r="$rss" 'BEGIN {print r / 1024}')"
  local ratio
  ratio=$(awk -v c="$cpu_ms" -v p="$ps_ms" 'BEGIN {print (p > 0 ? c / p : 0)}')
  if [ "$rate" = 0 ]; then
    printf "row: CPU a second with %d live processes, quiet: %s ms/s = %.4f × one ps of %s ms (goal ≤ 2 ms/s)\n" \
      "$n" "$cpu_ms" "$ratio" "$ps_ms"
    printf "row: resident memory at %d processes: %.1f MiB (goal ≤ 50 MB)\n" "$n" "$(awk -v r="$rss" 'BEGIN {print r / 1024}')"
  else
    printf "row: same, with %d new short processes a second: %s ms/s = %.4f × one ps of %s ms (goal ≤ 5 ms/s)\n" \
      "$rate" "$cpu_ms" "$ratio" "$ps_ms"
  fi
  kill -9 "$pid" 2>/dev/null
}
echo "app_procs: the application among a crowd in its own PID namespace over $span s (goals: ≤ 2 ms/s quiet, ≤ 5 ms/s with 50 new a second, ≤ 50 MB)"
run 0
run 50
