#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and UndefinedBehaviorSanitizer,
# and runs every test. With --release it builds without sanitizers (Release, in build-release),
# with the benchmarks, and runs the same tests there, where races that the sanitizers' slowness
# hides show.
#   scripts/test.sh [--release] [--force]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
release=0
setup_args=()
for arg in "$@"; do
  if [[ "$arg" == "--release" ]]; then release=1; else setup_args+=("$arg"); fi
done
"$root/scripts/setup.sh" "${setup_args[@]}"
if [[ $release -eq 1 ]]; then
  build=${DOROD_TEST_BUILD:-$root/build-release}
  "$root/scripts/build.sh" "$build" -DCMAKE_BUILD_TYPE=Release -DDOROD_SANITIZE=OFF
else
  build=${DOROD_TEST_BUILD:-$root/build-asan}
  "$root/scripts/build.sh" "$build" -DCMAKE_BUILD_TYPE=Debug -DDOROD_SANITIZE=ON -DDOROD_BENCH=OFF
  export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
  export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
fi
export QT_QPA_PLATFORM=offscreen
cd "$build"
# The limit per test only guards against a hang (a wait inside a test gives up after three
# minutes): a loaded machine may run a test many times slower than a quiet one.
status=0
ctest --output-on-failure --parallel "$(nproc)" --timeout 900 || status=$?
# The slowest tests of this run, where the time goes.
if [ -f Testing/Temporary/LastTest.log ]; then
  echo "Slowest tests:"
  awk '/^[0-9]+\/[0-9]+ Test: /{name=$3} /^Test time = /{printf "%9.2f s  %s\n", $4, name}' \
    Testing/Temporary/LastTest.log | sort -rn | head -20 || true
fi
exit "$status"
