#!/usr/bin/env bash
# Start → first island frame of the real application on a virtual X server, beside a minimal Qt
# Quick window on the same server: the time from starting the program to the line it prints on its
# first drawn frame (QUILLMAREN_MARK_FIRST_FRAME). Fresh home and bus each run; medians printed.
# $1: the build folder.
set -uo pipefail
dir="${1:-build/bench}"
exe="$dir/src/quillmaren"
yard="$dir/bench/quick_window_yardstick"
runs="${QM_START_RUNS:-7}"
if [ ! -x "$exe" ] || [ ! -x "$yard" ]; then echo "app_start: $exe or $yard not built; skipped"; exit 0; fi
for tool in Xvfb dbus-daemon; do
  if ! command -v "$tool" >/dev/null; then echo "app_start: $tool not installed; skipped"; exit 0; fi
done
source "$(dirname "$0")/support/desktop_common.sh"
qm_start_x || { echo "app_start: Xvfb did not start"; exit 0; }

# once PROGRAM EXTRA-ENV: milliseconds from start to the first-frame line (nothing on failure).
once() {
  local h bus t0 t1 line pid
  h="$(qm_home "s$RANDOM$RANDOM")"
  qm_bus
  bus="$qm_bus_address"
  t0=$(date +%s%N)
  coproc RUN { exec env $(qm_env "$h" "$bus") $2 "$1" 2>/dev/null; }
  pid=$RUN_PID
  while read -r -t 20 line <&"${RUN[0]}"; do
    if [[ "$line" == *"first island frame"* ]]; then
      t1=$(date +%s%N)
      echo $(((t1 - t0) / 1000000))
      break
    fi
  done
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  kill "${qm_pids[-1]}" 2>/dev/null  # this run's bus
}

# One more start of the application with its start trace on: where the time goes, step by step
# (wall clock since the entry, and the main thread's own CPU time).
breakdown() {
  local h bus out line pid
  h="$(qm_home "t$RANDOM$RANDOM")"
  qm_bus
  bus="$qm_bus_address"
  out="$h/trace"
  coproc RUN { exec env $(qm_env "$h" "$bus") QUILLMAREN_START_TRACE="$(date +%s%N)" "$exe" 2>"$out"; }
  pid=$RUN_PID
  while read -r -t 20 line <&"${RUN[0]}"; do [[ "$line" == *"first island frame"* ]] && break; done
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  kill "${qm_pids[-1]}" 2>/dev/null
  grep '^start:' "$out" | sed 's/^start:/app_start: trace/'
}

declare -A medians
report() {
  local name="$1" prog="$2" extra="$3" all=()
  for _ in $(seq "$runs"); do all+=("$(once "$prog" "$extra")"); done
  medians[$name]="$(printf '%s\n' "${all[@]}" | grep . | qm_median)"
  printf "app_start: %-40s first frame after %s ms (median of %d: %s)\n" "$name" "${medians[$name]}" "$runs" \
    "${all[*]}"
}
echo "app_start: start → first island frame on one Xvfb (goal: ≤ 1.5 × the minimal window)"
report "quillmaren (renderer chosen)" "$exe" ""
report "quillmaren (QUILLMAREN_RENDERER=gl)" "$exe" "QUILLMAREN_RENDERER=gl"
report "minimal Qt Quick window (software)" "$yard" "QT_QUICK_BACKEND=software"
report "minimal Qt Quick window (GL)" "$yard" ""
app="${medians[quillmaren (renderer chosen)]}"
yard_ms="${medians[minimal Qt Quick window (software)]}"
printf "row: start → island window drawn: %s ms = %.2f × minimal window's %s ms (goal ≤ 1.5×)\n" "$app" \
  "$(awk -v a="$app" -v b="$yard_ms" 'BEGIN {print (b > 0 ? a / b : 0)}')" "$yard_ms"
breakdown
