#!/usr/bin/env bash
# CPU of the real application's island while one animated sprite badge plays beside the notch,
# side by side with the idle island (no badge) on the same virtual X server in the same run, under
# the renderer chosen for a machine without GPU drivers. The time is cut into windows; medians are
# printed. Sprites advance on a timer at their own speed and redraw only themselves, so the cost over
# the idle island is a small fraction of one core. $1: the build folder.
set -uo pipefail
dir="${1:-build/bench}"
exe="$dir/src/quillmaren"
span_total="${QM_SPRITE_SECONDS:-40}"
windows="${QM_SPRITE_WINDOWS:-5}"
if [ ! -x "$exe" ]; then echo "app_sprite: $exe not built; skipped"; exit 0; fi
for tool in Xvfb dbus-daemon; do
  if ! command -v "$tool" >/dev/null; then echo "app_sprite: $tool not installed; skipped"; exit 0; fi
done
source "$(dirname "$0")/support/desktop_common.sh"
qm_start_x || { echo "app_sprite: Xvfb did not start"; exit 0; }

# One left badge playing the built-in heart (6 frames at 8 per second), without a plate.
badge='[{"id":"0B7A3B55-2C4B-4B43-9E0B-2E7C8D1F0A11","symbol":"star.fill","plain":true,"shape":"circle","border":false,"right":false,"sprite":"px-heart"}]'
data=$(printf '%s' "$badge" | base64 -w0)

names=("idle island" "island with one sprite")
pids=()
outs=()
for i in 0 1; do
  h="$(qm_home "s$i")"
  if [ "$i" = 1 ]; then
    printf '{"onboardingDone": true, "badges": {"$data": "%s"}}\n' "$data" >"$h/config/quillmaren/com.quillmaren.mac.json"
  fi
  qm_bus
  qm_launch "$h/out" $(qm_env "$h" "$qm_bus_address") -- "$exe"
  pids+=($qm_launched)
  outs+=("$h/out")
done
for i in 0 1; do
  for _ in $(seq 200); do grep -q "first island frame" "${outs[$i]}" && break; sleep 0.1; done
  if ! kill -0 "${pids[$i]}" 2>/dev/null; then echo "app_sprite: ${names[$i]} exited:"; cat "${outs[$i]}"; exit 1; fi
done
sleep 5

declare -A cpu
span=$(awk -v a="$span_total" -v b="$windows" 'BEGIN {printf "%.3f", a / b}')
for _ in $(seq "$windows"); do
  before=()
  for i in 0 1; do before[$i]=$(qm_cpu_ns "${pids[$i]}"); done
  sleep "$span"
  for i in 0 1; do
    after=$(qm_cpu_ns "${pids[$i]}")
    cpu[$i]+="$(awk -v a="$after" -v b="${before[$i]}" -v s="$span" 'BEGIN {printf "%.4f", 100 * (a - b) / 1e9 / s}') "
  done
done
echo "app_sprite: $windows windows of $span s on one Xvfb; medians (goal: one sprite costs a small fraction of one core)"
for i in 0 1; do
  med=$(tr ' ' '\n' <<<"${cpu[$i]}" | grep . | qm_median)
  printf "app_sprite: %-26s CPU %.3f %% of one core [%s]\n" "${names[$i]}" "$med" "${cpu[$i]% }"
done
