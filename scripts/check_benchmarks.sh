#!/usr/bin/env bash
# Runs every benchmark program of a build once on its first case, as a check that it builds and
# runs to its end without an error, not as a timing (README, "Other builds").
#   scripts/check_benchmarks.sh [build folder]     (default build-release)
# Exits 1 when a program is missing, fails, reports an error or runs no case.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-release}

# Every bench_*.cpp is one program, and each must be built: a build without the user interface
# lacks the five that need it, and fails here.
programs=()
for source in "$root"/bench/bench_*.cpp; do
  programs+=("$(basename "$source" .cpp)")
done
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
export QT_QPA_PLATFORM=offscreen

# A case's name as a regular expression that matches it alone.
exact() { printf '^%s$' "$(sed 's/[][\.*^$(){}+?|]/\\&/g' <<<"$1")"; }

status=0
for name in "${programs[@]}"; do
  program=$build/bench/$name
  if [ ! -x "$program" ]; then
    echo "FAIL  $name: not built in $build/bench"
    status=1
    continue
  fi
  first=$("$program" --benchmark_list_tests=true 2>"$out/$name.err" | head -n 1)
  if [ -z "$first" ]; then
    echo "FAIL  $name: lists no case"; sed 's/^/      /' "$out/$name.err"
    status=1
    continue
  fi
  start=$(date +%s)
  # bench_local_time compares against the zone the program pins, with TZ unset.
  env -u TZ "$program" --benchmark_filter="$(exact "$first")" --benchmark_min_time=0 \
    --benchmark_repetitions=1 --benchmark_out="$out/$name.json" --benchmark_out_format=json \
    >"$out/$name.log" 2>&1
  code=$?
  seconds=$(($(date +%s) - start))
  verdict=$(python3 - "$out/$name.json" <<'EOF'
import json, sys
try:
    runs = json.load(open(sys.argv[1])).get("benchmarks", [])
except (OSError, ValueError) as e:
    print(f"no results ({e})")
    sys.exit()
errors = [r.get("error_message", "") for r in runs if r.get("error_occurred")]
print(f"error: {errors[0]}" if errors else "no run" if not runs else "ok")
EOF
)
  if [ "$code" -eq 0 ] && [ "$verdict" = ok ]; then
    echo "ok    $name  $first  (${seconds} s)"
  else
    echo "FAIL  $name  $first: exit $code, $verdict"
    tail -n 20 "$out/$name.log" | sed 's/^/      /'
    status=1
  fi
done
exit "$status"
