#!/usr/bin/env bash
# Configures and builds the two libFuzzer builds with clang (README, "Other builds"):
#   build-fuzz      every target of the core (parsers, decoders, files)
#   build-fuzz-ui   fuzz_view_templates, the views' template loads, which need the user interface
#   scripts/build_fuzz.sh [--force]      (--force: passed to setup.sh)
# Fails, saying what is missing, where clang or its libFuzzer runtime is not there.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh" "$@"

# The runtime comes apart from the compiler: a tiny program tells whether it links.
probe=$(mktemp -d)
trap 'rm -rf "$probe"' EXIT
echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' >"$probe/probe.cpp"
if ! command -v clang++ >/dev/null || ! clang++ -fsanitize=fuzzer,address,undefined "$probe/probe.cpp" -o "$probe/probe" 2>"$probe/log"; then
  echo "build_fuzz.sh: the fuzz builds need clang++ with its libFuzzer runtime (Debian packages clang," >&2
  echo "libclang-rt-14-dev, listed in scripts/packages.txt); this machine cannot link a fuzz target:" >&2
  cat "$probe/log" >&2
  exit 1
fi

clang=(-DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang -DDOROD_FUZZ=ON -DDOROD_TESTS=OFF -DDOROD_BENCH=OFF)
cmake -S "$root" -B "$root/build-fuzz" -G Ninja "${clang[@]}" -DDOROD_UI=OFF
cmake --build "$root/build-fuzz" --parallel "$(nproc)"
cmake -S "$root" -B "$root/build-fuzz-ui" -G Ninja "${clang[@]}" -DDOROD_UI=ON
cmake --build "$root/build-fuzz-ui" --parallel "$(nproc)" --target fuzz_view_templates
