#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing need, and generates the
# German locale that the widget tests run under (a number written through the desktop's locale
# must fail them). With --force it always runs apt-get; otherwise only when something is missing.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
mapfile -t packages < <(grep -v '^\s*#' "$here/packages.txt" | grep -v '^\s*$')

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
test_locale=de_DE.UTF-8
has_locale() { locale -a 2>/dev/null | grep -qix 'de_DE.utf-\?8'; }
if [[ "${1:-}" != "--force" && ${#missing[@]} -eq 0 ]] && has_locale; then
  exit 0
fi

as_root=()
if [[ $(id -u) -ne 0 ]]; then
  command -v sudo >/dev/null || { echo "setup: need root or sudo to install: ${missing[*]} $test_locale" >&2; exit 1; }
  as_root=(sudo)
fi
if [[ "${1:-}" == "--force" || ${#missing[@]} -gt 0 ]]; then
  export DEBIAN_FRONTEND=noninteractive
  "${as_root[@]}" apt-get update
  "${as_root[@]}" apt-get install -y --no-install-recommends "${packages[@]}"
fi
if ! has_locale; then
  "${as_root[@]}" localedef -i de_DE -f UTF-8 "$test_locale"
fi
