#!/usr/bin/env bash
# scripts/check-layers on small trees of its own: a tree that keeps its layers passes, and each way of breaking
# them fails with a message that names the file and the include.
# Usage: check_layers_test.sh <check-layers script> <scratch folder>
set -uo pipefail
check=$1
scratch=$2
failures=0

# A tree of three layers that keeps to them: an include of the layer itself, of a layer below, from a subfolder
# of a layer, and of a file beside the includer.
make_tree() {
  rm -rf "$scratch/tree"
  mkdir -p "$scratch/tree/src/low" "$scratch/tree/src/mid/sub" "$scratch/tree/src/top"
  printf '# Tree\n\n## Layout\n\nLayers, lowest first: low, mid, top.\n' >"$scratch/tree/README.md"
  printf '#pragma once\n' >"$scratch/tree/src/low/a.h"
  printf '#include "low/a.h"\n' >"$scratch/tree/src/low/a.cpp"
  printf '#pragma once\n#include "low/a.h"\n' >"$scratch/tree/src/mid/b.h"
  printf '#include "mid/b.h"\n#include "low/a.h"\n#include "beside.h"\n#include <vector>\n' \
    >"$scratch/tree/src/mid/sub/c.cpp"
  printf '#include "top/d.h"\n#include "mid/b.h"\n  #  include "low/a.h"\n' >"$scratch/tree/src/top/d.cpp"
}

# expect NAME STATUS TEXT: the check's exit status is STATUS and, when TEXT is given, its output holds TEXT.
expect() {
  local name=$1 status=$2 text=${3:-}
  local output got
  output=$("$check" "$scratch/tree" 2>&1)
  got=$?
  if [[ $got -ne $status ]]; then
    echo "FAIL $name: exit status $got, expected $status; output:"; echo "$output"; failures=$((failures + 1))
  elif [[ -n "$text" && "$output" != *"$text"* ]]; then
    echo "FAIL $name: the output does not say: $text; it says:"; echo "$output"; failures=$((failures + 1))
  else
    echo "ok   $name"
  fi
}

make_tree
expect "a tree that keeps its layers passes" 0

make_tree
printf '#include "low/a.h"\n#include "top/d.h"\n' >>"$scratch/tree/src/mid/b.h"
expect "an include of a layer above fails" 1 'src/mid/b.h:4: #include "top/d.h": mid includes top, a layer above it'

make_tree
printf '#include "top/d.h"\n' >>"$scratch/tree/src/mid/sub/c.cpp"
expect "a subfolder counts as its layer" 1 'src/mid/sub/c.cpp:5: #include "top/d.h": mid includes top'

make_tree
printf '#  include  "nowhere/e.h"\n' >>"$scratch/tree/src/low/a.cpp"
expect "an include of a folder that is no layer fails" 1 'src/low/a.cpp:2: #include "nowhere/e.h": nowhere is not a layer'

make_tree
printf '#include "../top/d.h"\n' >>"$scratch/tree/src/low/a.cpp"
expect "a relative way up is no layer" 1 'src/low/a.cpp:2: #include "../top/d.h": .. is not a layer'

make_tree
mkdir -p "$scratch/tree/src/stray"
printf '#include "low/a.h"\n' >"$scratch/tree/src/stray/f.cpp"
expect "a file in a folder that is no layer fails" 1 'src/stray/f.cpp: lies in no layer'

make_tree
printf '#include "low/a.h"\n' >"$scratch/tree/src/g.cpp"
expect "a file straight in src fails" 1 'src/g.cpp: lies in no layer'

make_tree
printf '# Tree\n' >"$scratch/tree/README.md"
expect "a README without the layer line fails" 1 'must hold exactly one line "Layers, lowest first: ..."'

make_tree
printf 'Layers, lowest first: low, top.\n' >>"$scratch/tree/README.md"
expect "a README with two layer lines fails" 1 '(it holds 2)'

make_tree
printf '# Tree\n\nLayers, lowest first: top, mid, low.\n' >"$scratch/tree/README.md"
expect "the order is the README's: turned round, the same tree fails" 1 'src/top/d.cpp:3: #include "low/a.h": top includes low'

rm -rf "$scratch/tree"
if [[ $failures -ne 0 ]]; then
  echo "$failures case(s) failed"
  exit 1
fi
echo "every case passed"
