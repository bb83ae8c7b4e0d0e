# Shared by the desktop benchmarks (sourced): one virtual X server, and programs started on it each
# with a fresh home and a session bus of its own, as a new user would start them.
qm_pids=()
qm_work="$(mktemp -d)"
qm_cleanup() {
  # A program that is the first of its PID namespace ignores a plain kill.
  for p in "${qm_pids[@]}"; do kill -9 "$p" 2>/dev/null; done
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

# qm_bus: starts a private session bus; sets qm_bus_address.
qm_bus() {
  local fifo="$qm_work/bus.$RANDOM.$RANDOM"
  mkfifo "$fifo"
  dbus-daemon --session --nofork --print-address=1 >"$fifo" 2>/dev/null &
  qm_pids+=($!)
  read -r -t 10 qm_bus_address <"$fifo"
  rm -f "$fifo"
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

# The machine these benchmarks run on may be busy with other work (builds the application would
# show and follow as watched items). With QM_BENCH_OWN_PROC=1 (the default where `unshare` works)
# every program gets a PID namespace of its own, so it sees an idle machine.
qm_own_proc=0
if [ "${QM_BENCH_OWN_PROC:-1}" = 1 ] && unshare --pid --fork --mount-proc true 2>/dev/null; then qm_own_proc=1; fi

# qm_launch OUT ENV... -- PROGRAM: starts PROGRAM in the background with its output in OUT; sets
# qm_launched to the pid to measure (the program itself, also inside a namespace).
qm_launch() {
  local out="$1"
  shift
  local envs=()
  while [ "$1" != "--" ]; do envs+=("$1"); shift; done
  shift
  if [ "$qm_own_proc" = 1 ]; then
    env "${envs[@]}" unshare --pid --fork --mount-proc --kill-child "$@" >"$out" 2>&1 &
    local outer=$!
    qm_pids+=($outer)
    qm_launched=""
    for _ in $(seq 100); do
      qm_launched="$(pgrep -P "$outer" | head -1)"
      [ -n "$qm_launched" ] && break
      sleep 0.01
    done
    qm_pids+=($qm_launched)
  else
    env "${envs[@]}" "$@" >"$out" 2>&1 &
    qm_launched=$!
    qm_pids+=($qm_launched)
  fi
}
