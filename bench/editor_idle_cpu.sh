#!/usr/bin/env bash
# The editor's cost while it sits open: velqar-host edit under Xvfb, the process's CPU time read from
# /proc over 10 seconds, as a percentage of one core, with silence and no interaction, then with the demo
# mix playing through the factory preset "5 Band Dyn". Each case runs RUNS times (default 3) and reports
# every run and the lowest; the per-thread split shows the user-interface thread apart from the audio
# thread.
#
# usage: bench/editor_idle_cpu.sh [BUILD_DIR] [PLUGIN]
#   BUILD_DIR  the build folder (default build/release)
#   PLUGIN     the module to open (default BUILD_DIR/Velqar.vst3; Velqar.so for the VST2 module)
# environment: RUNS (runs per case), SECONDS_MEASURED (default 10), DISPLAY_NUMBER (default 99)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
plugin=${2:-$build/Velqar.vst3}
host=$build/tools/velqar-host/velqar-host
runs=${RUNS:-3}
seconds=${SECONDS_MEASURED:-10}
display=:${DISPLAY_NUMBER:-99}
for tool in Xvfb bc; do
    command -v "$tool" >/dev/null || { echo "needs $tool" >&2; exit 1; }
done
[ -x "$host" ] || { echo "no $host: build first" >&2; exit 1; }

work=$(mktemp -d)
xvfb=""
cleanup() {
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
Xvfb "$display" -screen 0 2560x1600x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
sleep 1
export DISPLAY=$display
export XDG_DATA_HOME=$work/data
"$host" demo "$work/demo" >/dev/null

ticks=$(getconf CLK_TCK)
# CPU ticks (user + system) of a process or thread from its stat file.
cpu() { awk '{print $14 + $15}' "$1"; }

# Prints the percentage of one core the process used over the measured seconds.
measure() {
    "$host" edit "$plugin" "$@" >/dev/null 2>&1 &
    local pid=$! t
    sleep 3 # the editor opens and settles
    declare -A before
    for t in /proc/$pid/task/*; do before[$t]=$(cpu "$t/stat"); done
    local p0 w0 p1 w1
    p0=$(cpu /proc/$pid/stat)
    w0=$(date +%s.%N)
    sleep "$seconds"
    p1=$(cpu /proc/$pid/stat)
    w1=$(date +%s.%N)
    local split=""
    for t in /proc/$pid/task/*; do
        split+=" $(basename "$t"):$(echo "scale=1; 100 * ($(cpu "$t/stat") - ${before[$t]:-0}) / $ticks / ($w1 - $w0)" | bc)"
    done
    kill -TERM "$pid"
    wait "$pid" 2>/dev/null || true
    echo "$(echo "scale=1; 100 * ($p1 - $p0) / $ticks / ($w1 - $w0)" | bc) (threads$split)"
}

report() {
    local name=$1
    shift
    local best="" line value
    for ((i = 1; i <= runs; ++i)); do
        line=$(measure "$@")
        value=${line%% *}
        echo "$name run $i: $line % of one core"
        if [ -z "$best" ] || [ "$(echo "$value < $best" | bc)" = 1 ]; then best=$value; fi
    done
    echo "$name: lowest $best % of one core"
}

report "silence"
report "demo mix through \"5 Band Dyn\"" --preset "5 Band Dyn" --input "$work/demo/demo-in.wav"
