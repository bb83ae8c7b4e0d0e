#!/usr/bin/env bash
# Hover-open latency and the CPU of one open/close cycle of the real application on a virtual X
# server: the pointer is put on the idle island with xdotool and the island's window is watched
# until it has grown for the open panel; then the pointer jumps away and the window is watched
# until it is back to the closed size. The latency includes the hover delay (0.15 s by default).
# $1: the build folder.
set -uo pipefail
dir="${1:-build/bench}"
exe="$dir/src/quillmaren"
cycles="${QM_HOVER_CYCLES:-10}"
if [ ! -x "$exe" ]; then echo "app_hover: $exe not built; skipped"; exit 0; fi
for tool in Xvfb dbus-daemon xdotool; do
  if ! command -v "$tool" >/dev/null; then echo "app_hover: $tool not installed; skipped"; exit 0; fi
done
source "$(dirname "$0")/support/desktop_common.sh"
qm_start_x || { echo "app_hover: Xvfb did not start"; exit 0; }

now_ms() { date +%s%3N; }
# Height of the island's window (title exactly "Quillmaren").
island_height() {
  local id
  id="$(xdotool search --onlyvisible --name '^Quillmaren$' 2>/dev/null | head -1)"
  [ -n "$id" ] && xdotool getwindowgeometry --shell "$id" 2>/dev/null | awk -F= '/^HEIGHT=/ {print $2}'
}
# Waits until the window's height passes the test ($1: "gt" or "le", $2: pixels); prints ms waited.
wait_height() {
  local start end h
  start=$(now_ms)
  for _ in $(seq 2000); do
    h="$(island_height)"
    if [ -n "$h" ] && { { [ "$1" = gt ] && [ "$h" -gt "$2" ]; } || { [ "$1" = le ] && [ "$h" -le "$2" ]; }; }; then
      end=$(now_ms)
      echo $((end - start))
      return 0
    fi
    sleep 0.002
  done
  echo nan
}

measure() {
  local name="$1" prog="$2" h bus pid closed lat cpu0 cpu1 lats="" cpus=""
  h="$(qm_home "$name")"
  qm_bus
  bus="$qm_bus_address"
  xdotool mousemove 640 600
  qm_launch "$h/out" $(qm_env "$h" "$bus") -- "$prog"
  pid=$qm_launched
  for _ in $(seq 200); do grep -q "first island frame" "$h/out" && break; sleep 0.1; done
  sleep 3
  closed="$(island_height)"
  if [ -z "$closed" ]; then echo "app_hover: $name shows no island"; return; fi
  for _ in $(seq "$cycles"); do
    cpu0=$(qm_cpu_ns "$pid")
    xdotool mousemove 640 15
    lat=$(wait_height gt "$((closed + 40))")
    sleep 1.5
    xdotool mousemove 640 600
    wait_height le "$closed" >/dev/null
    sleep 1
    cpu1=$(qm_cpu_ns "$pid")
    lats+="$lat "
    cpus+="$(awk -v a="$cpu1" -v b="$cpu0" 'BEGIN {printf "%.1f", (a - b) / 1e6}') "
  done
  kill "$pid" 2>/dev/null
  local lmed cmed
  lmed=$(tr ' ' '\n' <<<"$lats" | grep . | qm_median)
  cmed=$(tr ' ' '\n' <<<"$cpus" | grep . | qm_median)
  printf "app_hover: %-10s hover-open latency %s ms (median of %s; hover delay included) [%s]; CPU per open/close cycle %s ms [%s]\n" \
    "$name" "$lmed" "$cycles" "${lats% }" "$cmed" "${cpus% }"
  printf "row: %s: hover-open latency %s ms (with the 150 ms hover delay), CPU of one open/close cycle %s ms\n" "$name" "$lmed" "$cmed"
}

measure "island" "$exe"
