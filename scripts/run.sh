#!/usr/bin/env bash
# Installs what is missing, builds, starts a simulated instrument on a pseudo-terminal
# and starts the program with that port listed, so that Search finds it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
build=${DOROD_RUN_BUILD:-$root/build}
"$root/scripts/build.sh" "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDOROD_TESTS=OFF -DDOROD_BENCH=OFF

sim_pid=
cleanup() { [[ -n "$sim_pid" ]] && kill "$sim_pid" 2>/dev/null || true; }
trap cleanup EXIT

if [[ -x "$build/tools/dorod-instrument-sim" ]]; then
  link="${XDG_RUNTIME_DIR:-/tmp}/dorod-sim-$(id -u)"
  "$build/tools/dorod-instrument-sim" --link "$link" --register --sn SIM000000001 &
  sim_pid=$!
  for _ in $(seq 50); do [[ -e "$link" ]] && break; sleep 0.1; done
fi

if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  echo "run: no display found; starting under xvfb-run (nothing will be visible)" >&2
  xvfb-run -a "$build/src/dorod"
else
  "$build/src/dorod"
fi
