#!/bin/bash
# Runs the libFuzzer targets of a fuzz build, each from its seed corpus (fuzz/corpus/<target>)
# and a scratch corpus of its own, a few at a time, and prints per target its final coverage,
# features, speed and whether it found anything.
#
#   scripts/run_fuzz.sh [-t seconds | -r runs] [-j parallel] [-b build folder] [-o output folder]
#                       [target ...]
#
#   -t  how long each target runs (default 600 seconds)
#   -r  a fixed number of inputs each instead (coverage compared between two builds); -r 0 runs
#       the corpora once and stops, as CI does
#   -j  targets at a time (default 3)
#   -b  the fuzz build (default build-fuzz; README, "Other builds")
#   -o  where scratch corpora, logs and findings go (default /tmp/dorod-fuzz): <output>/<target>/
#       holds corpus/, log and any crash-*, leak-*, timeout-* or oom-* input it found (and
#       slow-unit-* inputs, over 10 s each: noted, not a finding)
#
# Without targets, every fuzz_* program of the build runs. A scratch corpus is kept between runs,
# so that a second run goes on where the first stopped; give another output folder to start anew.
# Exits 1 when any target found something or ended early, 0 when all ran clean.
set -u

source_dir=$(cd "$(dirname "$0")/.." && pwd)
seconds=600
runs=
parallel=3
build=build-fuzz
output=/tmp/dorod-fuzz

usage() {
  sed -n '2,19p' "$0" | sed 's/^# \{0,1\}//' >&2
  exit 2
}

while getopts "t:r:j:b:o:h" option; do
  case $option in
    t) seconds=$OPTARG ;;
    r) runs=$OPTARG ;;
    j) parallel=$OPTARG ;;
    b) build=$OPTARG ;;
    o) output=$OPTARG ;;
    *) usage ;;
  esac
done
shift $((OPTIND - 1))

case $build in /*) ;; *) build=$source_dir/$build ;; esac
if [ ! -d "$build/fuzz" ]; then
  echo "run_fuzz.sh: no fuzz build in $build (README, \"Other builds\")" >&2
  exit 2
fi

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for program in "$build"/fuzz/fuzz_*; do
    name=$(basename "$program")
    [ -x "$program" ] && [ -d "$source_dir/fuzz/corpus/$name" ] && targets+=("$name")
  done
fi
for name in "${targets[@]}"; do
  if [ ! -x "$build/fuzz/$name" ]; then
    echo "run_fuzz.sh: $name is not built in $build/fuzz" >&2
    exit 2
  fi
done

# One target: its scratch corpus first, so that what it finds never lands in the source tree.
run_one() {
  local name=$1
  local folder=$output/$name
  mkdir -p "$folder/corpus"
  touch "$folder/started"
  local limit=(-max_total_time="$seconds")
  [ -n "$runs" ] && limit=(-runs="$runs")
  local extra=()
  [ -f "$source_dir/fuzz/$name.dict" ] && extra+=(-dict="$source_dir/fuzz/$name.dict")
  "$build/fuzz/$name" "${limit[@]}" "${extra[@]}" -print_final_stats=1 \
    -artifact_prefix="$folder/" "$folder/corpus" "$source_dir/fuzz/corpus/$name" \
    >"$folder/log" 2>&1
  echo $? >"$folder/exit"
}

mkdir -p "$output"
for name in "${targets[@]}"; do
  rm -f "$output/$name/exit" "$output/$name/log"
done
running=0
for name in "${targets[@]}"; do
  if [ "$running" -ge "$parallel" ]; then
    wait -n
    running=$((running - 1))
  fi
  echo "$(date -u +%H:%M:%S) start $name" >&2
  run_one "$name" &
  running=$((running + 1))
done
wait

found=0
printf '%-32s %8s %8s %8s %10s  %s\n' target cov ft exec/s runs result
for name in "${targets[@]}"; do
  folder=$output/$name
  status=$(cat "$folder/exit" 2>/dev/null || echo "?")
  # The last progress line carries the final cov and ft ("#N DONE cov: 950 ft: 2100 corp: ...").
  last=$(grep -a -E '^#[0-9]+.*cov: ' "$folder/log" | tail -n 1)
  cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$last")
  ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$last")
  speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$folder/log" | tail -n 1)
  done_runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$folder/log" | tail -n 1)
  # Findings of this run only: earlier ones stay where they are.
  findings=$(find "$folder" -maxdepth 1 -type f \
    \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' \) \
    -newer "$folder/started" -printf '%f ' 2>/dev/null)
  slow=$(find "$folder" -maxdepth 1 -type f -name 'slow-unit-*' -newer "$folder/started" | wc -l)
  if [ "$status" = 0 ] && [ -z "$findings" ]; then
    result=clean
  else
    result="FOUND (exit $status) ${findings:-see $folder/log}"
    found=1
  fi
  [ "$slow" -gt 0 ] && result="$result, $slow slow inputs"
  printf '%-32s %8s %8s %8s %10s  %s\n' "$name" "${cov:--}" "${ft:--}" "${speed:--}" "${done_runs:--}" "$result"
done
# What a target that found something said, so that a run read only from its output (CI) shows it.
for name in "${targets[@]}"; do
  folder=$output/$name
  [ "$(cat "$folder/exit" 2>/dev/null)" = 0 ] && continue
  echo
  echo "== $name ($folder/log, last lines)"
  tail -n 40 "$folder/log"
done
exit $found
