#!/usr/bin/env bash
# Installs what is missing, builds, starts simulated instruments on pseudo-terminals and
# starts the program with those ports listed, so that Search finds them.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
build=${DOROD_RUN_BUILD:-$root/build}
"$root/scripts/build.sh" "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDOROD_TESTS=OFF -DDOROD_BENCH=OFF

# The demonstration keeps its settings, data and logs apart from the user's, with
# demonstration instrument codes that the program and the simulators share.
demo=${DOROD_DEMO_HOME:-$build/demo-home}
export XDG_CONFIG_HOME="$demo/config" XDG_DATA_HOME="$demo/data" XDG_STATE_HOME="$demo/state"
demo_access_code=DEMOCODE
demo_baud_reset_code=DEMORSET
ini="$XDG_CONFIG_HOME/KivrelDorod/KivrelDorod.ini"
mkdir -p "$(dirname "$ini")" "$XDG_DATA_HOME" "$XDG_STATE_HOME"
if ! grep -q '^\[Instrument\]' "$ini" 2>/dev/null; then
  printf '[Instrument]\nAccessCode=%s\nBaudResetCode=%s\n' "$demo_access_code" "$demo_baud_reset_code" >>"$ini"
fi
codes="--access-code $demo_access_code --baud-reset-code $demo_baud_reset_code"

# One simulated instrument per line: a single-gas detector, a photo-ionisation, a formaldehyde,
# a multi-gas and a diffusion multi-gas detector with datalogs to download, a docking station with
# test records, stations with a docked single-gas, multi-gas and two diffusion detectors and a
# wireless gateway.
instruments=(
  "--sn SIM000000001"
  "--family 10 --sn SIMPID000001 --datalog-records 3000"
  "--family 9 --sn SIMHCHO00001 --datalog-records 2000"
  "--family 11 --sn SIMMULTI0001 --datalog-records 3000 --events 5"
  "--family 14 --sn SIMDIFFU0001 --datalog-records 2000"
  "--family 5 --sn SIMSTATION01 --station-records 20"
  "--family 7 --sn SIMSTATION07 --docked 1"
  "--family 12 --sn SIMSTATION12 --docked 1"
  "--family 16 --sn SIMSTATION16 --docked 2"
  "--family 24 --sn SIMGATEWAY01"
)

sim_pids=()
cleanup() { for pid in "${sim_pids[@]}"; do kill "$pid" 2>/dev/null || true; done; wait 2>/dev/null || true; }
trap cleanup EXIT

if [[ -x "$build/tools/dorod-instrument-sim" ]]; then
  n=0
  for args in "${instruments[@]}"; do
    n=$((n + 1))
    link="${XDG_RUNTIME_DIR:-/tmp}/dorod-sim-$(id -u)-$n"
    # shellcheck disable=SC2086  # the arguments of one instrument are split on purpose
    "$build/tools/dorod-instrument-sim" --link "$link" --register $codes $args >/dev/null &
    sim_pids+=($!)
    for _ in $(seq 50); do [[ -e "$link" ]] && break; sleep 0.1; done
  done
fi

if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  echo "run: no display found; starting under xvfb-run (nothing will be visible)" >&2
  xvfb-run -a "$build/src/dorod"
else
  "$build/src/dorod"
fi
