#!/bin/sh
# Regenerates ../rune_tables.inc from ICU (Debian's libicu-dev).
# Usage: i18n/utf/gen/generate.sh   (from anywhere)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
g++ -std=c++17 -O2 -Wall -o "$tmp/make_rune_tables" "$here/make_rune_tables.cc" \
    $(pkg-config --cflags --libs icu-uc)
"$tmp/make_rune_tables" "$here/../rune_tables.inc"
