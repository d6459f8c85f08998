#!/usr/bin/env bash
# check_includes_test.sh PYTHON CHECKER
# Runs scripts/check-includes on small source trees: a sound one passes, and
# each fault added to it (a loop, an include upward or sideways) fails with
# the fault named.
set -uo pipefail
python=$1
checker=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# A tree as the real one is laid out, every include allowed.
sound_tree() {
  rm -rf "$work/src"
  mkdir -p "$work/src"/{base,areas,mapview,zonetext,document,app,cli}
  printf '#pragma once\n' >"$work/src/base/io.h"
  printf '#include "base/io.h"\n' >"$work/src/base/io.cpp"
  printf '#include "base/io.h"\n' >"$work/src/areas/table.h"
  printf '#include "areas/table.h"\n' >"$work/src/mapview/zoom.h"
  printf '#include "areas/table.h"\n' >"$work/src/zonetext/rows.h"
  printf '#include "mapview/zoom.h"\n#include "base/io.h"\n' >"$work/src/document/doc.h"
  printf '#include "document/doc.h"\n#include "zonetext/rows.h"\n' >"$work/src/app/window.cpp"
  printf '#include "mapview/zoom.h"\n#include "zonetext/rows.h"\n' >"$work/src/cli/main.cpp"
  # An include in a comment is none.
  printf '// #include "app/window.h"\n/* #include "cli/x.h" */\n#include "base/io.h"\n' >"$work/src/areas/table.cpp"
}

# expect STATUS TEXT DESCRIPTION: runs the checker on the tree.
expect() {
  local status=$1 text=$2 what=$3 out
  out=$("$python" "$checker" "$work/src" 2>&1)
  local got=$?
  if [[ $got != "$status" ]] || ! grep -qF -- "$text" <<<"$out"; then
    echo "FAIL: $what: exit $got, wanted $status with '$text'; output:" >&2
    echo "$out" >&2
    failures=$((failures + 1))
  fi
}

sound_tree
expect 0 "no include loop, no include of a higher layer" "a sound tree"

sound_tree
printf '#include "document/doc.h"\n' >>"$work/src/areas/table.h"
expect 1 "areas/table.h: includes document/doc.h from document/, a layer above it" "an include upward"

sound_tree
printf '#include "cli/main.cpp"\n' >>"$work/src/app/window.cpp"
expect 1 "app/window.cpp: includes cli/main.cpp from cli/, a layer beside it" "app including cli"

sound_tree
printf '#include "zonetext/rows.h"\n' >>"$work/src/mapview/zoom.h"
expect 1 "a layer beside it" "mapview including zonetext"

sound_tree
printf '#include "areas/b.h"\n' >"$work/src/areas/a.h"
printf '#include "areas/c.h"\n' >"$work/src/areas/b.h"
printf '#include "areas/a.h"\n' >"$work/src/areas/c.h"
expect 1 "include loop: areas/a.h <-> areas/b.h <-> areas/c.h" "a loop of three headers"

sound_tree
printf '#include "b.h"\n' >"$work/src/areas/a.h"
printf '#include "a.h"\n' >"$work/src/areas/b.h"
expect 1 "include loop: areas/a.h <-> areas/b.h" "a loop through names beside the file"

sound_tree
printf '#include "base/io.h"\n' >>"$work/src/base/io.h"
expect 1 "include loop: base/io.h" "a header that includes itself"

sound_tree
mkdir -p "$work/src/extras"
printf '#include "base/io.h"\n' >"$work/src/extras/x.h"
expect 1 "folder extras/ has no layer" "a folder of no layer"

if ((failures)); then
  echo "$failures case(s) failed" >&2
  exit 1
fi
echo "check-includes: every case as expected"
