#!/usr/bin/env bash
# Resident memory after start and CPU while idle of the real application on a virtual X server,
# side by side with a minimal Qt Quick window on the same server in the same run, each with the
# renderer chosen for a machine without GPU drivers and with OpenGL (Mesa's software rasteriser).
# The idle time is cut into windows; medians are printed. $1: the build folder.
set -uo pipefail
dir="${1:-build/bench}"
exe="$dir/src/quillmaren"
yard="$dir/bench/quick_window_yardstick"
idle="${QM_IDLE_SECONDS:-60}"
windows="${QM_IDLE_WINDOWS:-6}"
if [ ! -x "$exe" ] || [ ! -x "$yard" ]; then echo "app_idle: $exe or $yard not built; skipped"; exit 0; fi
for tool in Xvfb dbus-daemon; do
  if ! command -v "$tool" >/dev/null; then echo "app_idle: $tool not installed; skipped"; exit 0; fi
done
source "$(dirname "$0")/support/desktop_common.sh"
qm_start_x || { echo "app_idle: Xvfb did not start"; exit 0; }

# Where a process's resident memory lies, from its smaps, in MiB: the program's own file, Qt's
# libraries and plugins, other shared libraries, the heap with anonymous memory (malloc arenas,
# thread stacks, render buffers), the QML engine's JavaScript heap, and the rest.
qm_rss_parts() {
  awk '
    /^[0-9a-f]+-[0-9a-f]+ / {
      path = $6
      if (path ~ /quillmaren-app$|quick_window_yardstick$/) k = "program"
      else if (path ~ /libQt6|\/qt6\//) k = "Qt"
      else if (path ~ /\.so/) k = "libraries"
      else if (path ~ /JSGCHeap|JITCode|JSVMStack/) k = "QML JS"
      else if (path == "" || path == "[heap]" || path ~ /^\[stack/) k = "heap+anon"
      else k = "other"
      next
    }
    /^Rss:/ { kb[k] += $2 }
    END {
      printf "program %.1f, Qt %.1f, other libraries %.1f, heap+anonymous %.1f, QML JS %.1f, other %.1f MiB",
        kb["program"] / 1024, kb["Qt"] / 1024, kb["libraries"] / 1024, kb["heap+anon"] / 1024,
        kb["QML JS"] / 1024, kb["other"] / 1024
    }' "/proc/$1/smaps" 2>/dev/null
}

names=("quillmaren (renderer chosen)" "quillmaren (QUILLMAREN_RENDERER=gl)" "minimal Qt Quick window (software)"
  "minimal Qt Quick window (GL)" "minimal window, empty 1-s timer" "minimal window, 1-s timer with reads")
pids=()
outs=()
for i in 0 1 2 3 4 5; do
  h="$(qm_home "p$i")"
  qm_bus
  bus="$qm_bus_address"
  extra=""
  case $i in
    1) extra="QUILLMAREN_RENDERER=gl" ;;
    2) extra="QT_QUICK_BACKEND=software" ;;
    4) extra="QT_QUICK_BACKEND=software QM_YARDSTICK_TICK=1" ;;
    5) extra="QT_QUICK_BACKEND=software QM_YARDSTICK_TICK=reads" ;;
  esac
  prog="$exe"
  [ "$i" -ge 2 ] && prog="$yard"
  qm_launch "$h/out" $(qm_env "$h" "$bus") $extra -- "$prog"
  pids+=($qm_launched)
  outs+=("$h/out")
done

# Every program has drawn its first frame, then settles.
for i in 0 1 2 3 4 5; do
  for _ in $(seq 200); do grep -q "first island frame" "${outs[$i]}" && break; sleep 0.1; done
  if ! kill -0 "${pids[$i]}" 2>/dev/null; then echo "app_idle: ${names[$i]} exited:"; cat "${outs[$i]}"; exit 1; fi
done
sleep 5

declare -A cpu rss parts medians
span=$(awk -v a="$idle" -v b="$windows" 'BEGIN {printf "%.3f", a / b}')
for i in 0 1 2 3 4 5; do rss[$i]="$(qm_rss_kb "${pids[$i]}")" parts[$i]="$(qm_rss_parts "${pids[$i]}")"; done
for _ in $(seq "$windows"); do
  before=()
  for i in 0 1 2 3 4 5; do before[$i]=$(qm_cpu_ns "${pids[$i]}"); done
  sleep "$span"
  for i in 0 1 2 3 4 5; do
    after=$(qm_cpu_ns "${pids[$i]}")
    cpu[$i]+="$(awk -v a="$after" -v b="${before[$i]}" -v s="$span" 'BEGIN {printf "%.4f", 100 * (a - b) / 1e9 / s}') "
  done
done

echo "app_idle: $windows windows of $span s idle on one Xvfb (own PID namespace: $qm_own_proc); medians (goals: ≤ 0.02 % of one core, ≤ 1.3 × the minimal window's memory)"
for i in 0 1 2 3 4 5; do
  med=$(tr ' ' '\n' <<<"${cpu[$i]}" | grep . | qm_median)
  medians[$i]=$med
  end_rss="$(qm_rss_kb "${pids[$i]}")"
  printf "app_idle: %-40s RSS after start %6.1f MiB (%6.1f MiB after idle), idle CPU %.3f %% of one core [%s]\n" \
    "${names[$i]}" "$(awk -v r="${rss[$i]}" 'BEGIN {print r / 1024}')" "$(awk -v r="$end_rss" 'BEGIN {print r / 1024}')" \
    "$med" "${cpu[$i]% }"
done
for i in 0 2; do printf "app_idle: %-40s resident after start: %s\n" "${names[$i]}" "${parts[$i]}"; done
# The program's code is packed in the recorded order of its start and idle: a list gone stale
# (functions renamed or removed since) maps more of it again.
printf "app_idle: %s\n" "$(bash "$(dirname "$0")/../scripts/link-order" check "$dir/src/quillmaren-app")"
# The rows of the summary: the chosen renderer beside the minimal window under the software one.
printf "row: idle CPU over %s s: %.3f %% of one core (minimal window %.3f %%, with an empty one-second timer %.3f %%, with the island's unskippable reads %.3f %%; goal ≤ 0.02 %%)\n" \
  "$idle" "${medians[0]}" "${medians[2]}" "${medians[4]}" "${medians[5]}"
printf "row: resident memory after start: %.1f MiB = %.2f × minimal window's %.1f MiB (goal ≤ 1.3×)\n" \
  "$(awk -v r="${rss[0]}" 'BEGIN {print r / 1024}')" "$(awk -v a="${rss[0]}" -v b="${rss[2]}" 'BEGIN {print (b > 0 ? a / b : 0)}')" \
  "$(awk -v r="${rss[2]}" 'BEGIN {print r / 1024}')"

# What the idle programs still ask of the kernel: system calls a second (file calls among them),
# counted by strace over a short window after the CPU windows, so that the tracing costs nothing
# above. A call that recurs every second without anything changing shows here first.
trace="${QM_IDLE_TRACE_SECONDS:-20}"
if command -v strace >/dev/null && [ "$trace" -gt 0 ]; then
  for i in 0 2; do
    out="$qm_work/strace.$i"
    timeout -s INT "$trace" strace -f -c -o "$out" -p "${pids[$i]}" 2>/dev/null
    timeout -s INT "$trace" strace -f -qq -e trace=%file -o "$out.file" -p "${pids[$i]}" 2>/dev/null
    calls=$(awk '$NF == "total" {print $(NF-2)}' "$out" 2>/dev/null)
    files=$(grep -v "resumed>" "$out.file" 2>/dev/null | grep -c .)
    printf "app_idle: %-40s %6.1f system calls/s, %5.1f file calls/s\n" "${names[$i]}" \
      "$(awk -v c="${calls:-0}" -v s="$trace" 'BEGIN {print c / s}')" "$(awk -v c="${files:-0}" -v s="$trace" 'BEGIN {print c / s}')"
    [ "$i" = 0 ] && app_calls="${calls:-0}" app_files="${files:-0}"
    [ "$i" = 2 ] && yard_calls="${calls:-0}"
  done
  printf "row: idle system calls: %.1f/s (%.1f file calls/s; minimal window %.1f/s)\n" \
    "$(awk -v c="$app_calls" -v s="$trace" 'BEGIN {print c / s}')" "$(awk -v c="$app_files" -v s="$trace" 'BEGIN {print c / s}')" \
    "$(awk -v c="$yard_calls" -v s="$trace" 'BEGIN {print c / s}')"
fi
