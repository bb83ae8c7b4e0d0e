# Shared by the desktop benchmarks (sourced): one virtual X server, and programs started on it each
# with a fresh home and a session bus of its own, as a new user would start them.
qm_pids=()
qm_work="$(mktemp -d)"
qm_cleanup() {
  for p in "${qm_pids[@]}"; do kill "$p" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$qm_work"
}
trap qm_cleanup EXIT

# Starts Xvfb on a free display; sets DISPLAY.
qm_start_x() {
  exec 3< <(Xvfb -displayfd 1 -screen 0 1280x800x24 -nolisten tcp 2>/dev/null)
  qm_pids+=($!)
  local display
  read -r -t 10 display <&3 || return 1
  export DISPLAY=":$display"
}

# qm_home NAME: a fresh home with onboarding done, so only the island shows; prints its folder.
qm_home() {
  local h="$qm_work/$1"
  mkdir -p "$h/config/quillmaren" "$h/data" "$h/state" "$h/cache" "$h/run"
  chmod 700 "$h/run"
  printf '{"onboardingDone": true}\n' >"$h/config/quillmaren/com.quillmaren.mac.json"
  echo "$h"
}

# qm_env HOME BUS: the environment a program runs in (used as `env $(qm_env …) program`).
qm_env() {
  local h="$1"
  echo "HOME=$h XDG_CONFIG_HOME=$h/config XDG_DATA_HOME=$h/data XDG_STATE_HOME=$h/state" \
    "XDG_CACHE_HOME=$h/cache XDG_RUNTIME_DIR=$h/run DBUS_SESSION_BUS_ADDRESS=$2 QT_QPA_PLATFORM=xcb" \
    "QUILLMAREN_MARK_FIRST_FRAME=1"
}

# qm_bus: starts a private session bus; prints its address.
qm_bus() {
  local fifo="$qm_work/bus.$RANDOM.$RANDOM" addr
  mkfifo "$fifo"
  dbus-daemon --session --nofork --print-address=1 >"$fifo" &
  qm_pids+=($!)
  read -r -t 10 addr <"$fifo"
  rm -f "$fifo"
  echo "$addr"
}

# CPU time of every thread of a process, in nanoseconds.
qm_cpu_ns() {
  local sum=0 t
  for t in /proc/"$1"/task/*/schedstat; do
    read -r ns _ <"$t" 2>/dev/null && sum=$((sum + ns))
  done
  echo "$sum"
}

qm_rss_kb() { awk '/^VmRSS:/ {print $2}' "/proc/$1/status" 2>/dev/null; }

# Median of the numbers on standard input.
qm_median() { sort -g | awk '{v[NR] = $1} END {if (NR == 0) print "nan"; else if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
