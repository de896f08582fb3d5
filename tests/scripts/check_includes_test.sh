#!/usr/bin/env bash
# The include check on small trees made here: a tree whose includes look down passes, and each
# kind of fault fails with its own words.
#
#   tests/scripts/check_includes_test.sh scripts/check-includes.sh
set -euo pipefail
check=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# Writes a file of the tree: its path, then its lines.
put() {
    mkdir -p "$(dirname "$work/tree/$1")"
    printf '%s\n' "${@:2}" >"$work/tree/$1"
}

# A tree that only looks down, with includes found beside the file, from the top and under
# imaging/, and a build tree whose generated files are no part of it.
cleanTree() {
    rm -rf "$work/tree"
    put platform/profile.h '#pragma once'
    put imaging/core/engine.h '#pragma once' '#include "buffer_table.h"'
    put imaging/core/buffer_table.h '#pragma once'
    put imaging/view/image_view.h '#pragma once' '#include "core/engine.h"'
    put imaging/view/image_view.cpp '#include "image_view.h"' '#include "imaging/core/engine.h"'
    put imaging/im_api.cpp '#include "im_api.h"' '#include "view/image_view.h"'
    put imaging/im_api.h '#pragma once'
    put imaging/control/orvexv.cpp '#include "im_api.h"'
    put app/main.cpp '#include "control/orvexv.h"' '#include "platform/profile.h"' \
        '#include "ui_generated.h"'
    put tests/app/main_test.cpp '#include "app/main.cpp"' '#include "core/engine.h"'
    put build/CMakeCache.txt ''
    put build/moc_loop.cpp '#include "app/main.cpp"' '#include "../build/moc_loop.cpp"'
}

# Runs the check on the tree: the status it should end with, then a text its output holds.
expect() {
    local name=$1 status=$2 text=$3 output got=0
    output=$("$check" "$work/tree" 2>&1) || got=$?
    if [[ $got -ne $status || $output != *"$text"* ]]; then
        echo "FAILED: $name: status $got, wanted $status with \"$text\"; it said:"
        echo "$output"
        failures=$((failures + 1))
    else
        echo "ok: $name"
    fi
}

cleanTree
expect "a tree that looks down" 0 "no loop, none looks up"

cleanTree
put imaging/core/engine.cpp '#include "engine.h"' '#include "view/image_view.h"'
expect "the core including the view" 1 \
    "imaging/core/engine.cpp: includes imaging/view/image_view.h, of imaging/view/"

cleanTree
put imaging/view/image_view.cpp '#include "image_view.h"' '#include "platform/profile.h"'
expect "the view including the platform beside it" 1 "of platform/, which is not below imaging/view/"

cleanTree
put imaging/view/palette.h '#pragma once'
put imaging/view/palette.cpp '#include "palette.h"' '#include "image_view.h"'
put imaging/view/image_view.cpp '#include "image_view.h"' '#include "palette.h"'
expect "two file pairs including each other's headers" 1 "include loop: imaging/view/"

cleanTree
put imaging/core/a.h '#pragma once' '#include "b.h"'
put imaging/core/b.h '#pragma once' '#include "c.h"'
put imaging/core/c.h '#pragma once' '#include "a.h"'
expect "three headers in a ring" 1 "imaging/core/a -> imaging/core/b -> imaging/core/c -> imaging/core/a"

cleanTree
put gadgets/thing.h '#pragma once'
expect "a folder in no tier" 1 "gadgets/thing.h: in no tier"

if [[ $failures -gt 0 ]]; then
    echo "$failures case(s) failed"
    exit 1
fi
