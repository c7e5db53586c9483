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

# One simulated instrument per line of demo_instruments.txt, which the window tests that play
# the demonstration read too.
mapfile -t instruments < <(grep -v -e '^#' -e '^[[:space:]]*$' "$root/scripts/demo_instruments.txt")

# Download Log of the family-7 station lists the reports of a folder the user picks; sample
# reports wait in the demonstration's home, their times moved so that the newest is yesterday's
# (the page lists the last seven days unless the user picks otherwise).
mkdir -p "$demo/station-reports"
python3 - "$demo/station-reports" "$root"/tests/fixtures/station_reports/folder/STN7_* <<'PY'
import datetime, pathlib, re, sys
stamp = re.compile(rb"Time:(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)")
parse = lambda m: datetime.datetime.strptime(m.group(1).decode(), "%Y-%m-%d %H:%M:%S")
files = [(pathlib.Path(f), pathlib.Path(f).read_bytes()) for f in sys.argv[2:]]
dates = [parse(m).date() for _, text in files for m in stamp.finditer(text)]
shift = datetime.date.today() - datetime.timedelta(days=1) - max(dates) if dates else datetime.timedelta()
for path, text in files:
    moved = stamp.sub(lambda m: b"Time:" + (parse(m) + shift).strftime("%Y-%m-%d %H:%M:%S").encode(), text)
    (pathlib.Path(sys.argv[1]) / path.name).write_bytes(moved)
PY
echo "run: the family-7 station's sample reports are in $demo/station-reports" >&2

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
