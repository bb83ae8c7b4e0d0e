#!/usr/bin/env bash
# Starts the real application on a virtual X server with its own session bus and a fresh home,
# then reports its resident memory after start and its CPU use over one idle minute.
# $1: the build folder holding src/quillmaren.
set -uo pipefail
dir="${1:-build/bench}"
exe="$dir/src/quillmaren"
idle="${QM_IDLE_SECONDS:-60}"
if [ ! -x "$exe" ]; then echo "app_idle: $exe not built; skipped"; exit 0; fi
for tool in Xvfb dbus-daemon; do
  if ! command -v "$tool" >/dev/null; then echo "app_idle: $tool not installed; skipped"; exit 0; fi
done

work="$(mktemp -d)"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

exec 3< <(Xvfb -displayfd 1 -screen 0 1280x800x24 -nolisten tcp 2>/dev/null)
pids+=($!)
read -r -t 10 display <&3 || { echo "app_idle: Xvfb did not start"; exit 0; }
exec 4< <(dbus-daemon --session --nofork --print-address=1)
pids+=($!)
read -r -t 10 bus <&4 || { echo "app_idle: dbus-daemon did not start"; exit 0; }

export HOME="$work" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_STATE_HOME="$work/state"
export XDG_CACHE_HOME="$work/cache" XDG_RUNTIME_DIR="$work/run"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
# Onboarding is done, so only the island shows.
mkdir -p "$XDG_CONFIG_HOME/quillmaren"
DISPLAY=":$display" DBUS_SESSION_BUS_ADDRESS="$bus" QT_QPA_PLATFORM=xcb "$exe" >"$work/app.out" 2>&1 &
app=$!
pids+=($app)

sleep 5
if ! kill -0 "$app" 2>/dev/null; then echo "app_idle: the application exited:"; cat "$work/app.out"; exit 1; fi
tick=$(getconf CLK_TCK)
rss_kb=$(awk '/^VmRSS:/ {print $2}' "/proc/$app/status")
cpu_ticks() { awk '{print $14 + $15}' "/proc/$app/stat"; }
before=$(cpu_ticks)
sleep "$idle"
after=$(cpu_ticks)
rss_end_kb=$(awk '/^VmRSS:/ {print $2}' "/proc/$app/status")
awk -v b="$before" -v a="$after" -v t="$tick" -v s="$idle" -v r="$rss_kb" -v e="$rss_end_kb" 'BEGIN {
  cpu = (a - b) / t;
  printf "app_idle: RSS after start %.1f MiB, after %d s idle %.1f MiB\n", r / 1024, s, e / 1024;
  printf "app_idle: CPU over %d s idle %.2f s (%.2f %% of one core)\n", s, cpu, 100 * cpu / s;
}'
