#!/usr/bin/env bash
# Checks the include graph of the source tree against its tiers: every #include "..." must stay
# in its own tier or look down to a tier it sits on, and no two files include each other, not
# even through others. A file and its header (x.cpp, x.h) count as one, so that two classes whose
# sources include each other's headers are a loop too.
#
#   scripts/check-includes.sh [source folder]     (default: the folder above this script)
#
# Prints every include that looks up or sideways and every loop, and exits 1 if there is one.
# Quoted includes are looked for beside the including file, then from the top of the tree, then
# under imaging/ and tests/ (the include folders the targets add); names found nowhere (files
# that the build generates) are left out. Folders holding a CMakeCache.txt are build trees and
# are skipped.
set -euo pipefail
root=$(cd "${1:-$(dirname "$0")/..}" && pwd)
cd "$root"

# The tiers, bottom to top: a tier, then the tiers it sits on (it may include them and whatever
# they sit on). A file belongs to the tier of the longest folder that holds it. platform/ sits
# beside imaging, not under it: the engine needs nothing of it, and the windows use both.
tiers='
platform
imaging/core
imaging/view      imaging/core
imaging           imaging/view
imaging/control   imaging
prefs             imaging/control platform
intro             prefs
viewer            intro
browse            viewer
maintenance       browse
slides            maintenance
print             slides
app               print
tests             app
bench             app
fuzz              imaging/core
'

sources() {
    local folder
    shopt -s nullglob
    for folder in */; do
        folder=${folder%/}
        [[ -e $folder/CMakeCache.txt || $folder == .* ]] && continue
        find "$folder" -name '*.cpp' -o -name '*.h'
    done | sort
}

# One line per file ("file" and its path), then one per include it makes ("include", the file,
# the included one as the include names it).
includes() {
    local file
    sources | while read -r file; do
        printf 'file %s\n' "$file"
        sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file" |
            while read -r name; do printf 'include %s %s\n' "$file" "$name"; done
    done
}

# The included file as the tree holds it, relative to the top; nothing when it is not there.
resolve() {
    local from=$1 name=$2 candidate
    for candidate in "$(dirname "$from")/$name" "$name" "imaging/$name" "tests/$name"; do
        if [[ -f $candidate ]]; then
            realpath -m --relative-to=. "$candidate"
            return
        fi
    done
}

# The same with each include resolved: "file" lines, and "edge", the file and the included one.
edges() {
    local kind from name to
    includes | while read -r kind from name; do
        if [[ $kind == file ]]; then
            printf 'file %s\n' "$from"
            continue
        fi
        to=$(resolve "$from" "$name")
        [[ -n $to ]] && printf 'edge %s %s\n' "$from" "$to"
    done
}

edges | awk -v tiers="$tiers" '
    function tierOf(path,    folder, best) {
        best = ""
        for (folder in sitsOn)
            if (index(path, folder "/") == 1 && length(folder) > length(best)) best = folder
        return best
    }
    # Whether tier `low` is `high` or lies under it.
    function below(low, high,    n, i, parts) {
        if (low == high) return 1
        n = split(sitsOn[high], parts, " ")
        for (i = 1; i <= n; ++i)
            if (below(low, parts[i])) return 1
        return 0
    }
    # Units in the order first met (the files come sorted), so that a loop is told the same way
    # on every run.
    function note(u) {
        if (!(u in known)) {
            known[u] = 1
            units[++unitCount] = u
        }
    }
    function unit(path) {
        sub(/\.(cpp|h)$/, "", path)
        return path
    }
    # Depth-first search; a unit met again while it is on the path closes a loop.
    function visit(u,    n, i, next_, parts) {
        state[u] = 1
        path[++depth] = u
        n = split(adjacent[u], parts, " ")
        for (i = 1; i <= n; ++i) {
            next_ = parts[i]
            if (state[next_] == 1) reportLoop(next_)
            else if (state[next_] == 0) visit(next_)
        }
        --depth
        state[u] = 2
    }
    function reportLoop(start,    i, text) {
        for (i = depth; path[i] != start; --i) {}
        text = path[i]
        for (++i; i <= depth; ++i) text = text " -> " path[i]
        print "include loop: " text " -> " start
        ++failures
    }
    BEGIN {
        n = split(tiers, lines, "\n")
        for (i = 1; i <= n; ++i) {
            if (split(lines[i], words, " ") == 0) continue
            sitsOn[words[1]] = ""
            for (j = 2; j in words; ++j) sitsOn[words[1]] = sitsOn[words[1]] " " words[j]
            delete words
        }
    }
    $1 == "file" {
        if (tierOf($2) == "") {
            print $2 ": in no tier (add its folder to scripts/check-includes.sh)"
            ++failures
        }
        next
    }
    {
        from = $2; to = $3
        fromTier = tierOf(from); toTier = tierOf(to)
        if (fromTier != "" && toTier != "" && !below(toTier, fromTier)) {
            print from ": includes " to ", of " toTier "/, which is not below " fromTier "/"
            ++failures
        }
        a = unit(from); b = unit(to)
        if (a != b && !((a, b) in seen)) {
            seen[a, b] = 1
            adjacent[a] = adjacent[a] " " b
            note(a); note(b)
        }
    }
    END {
        for (i = 1; i <= unitCount; ++i) if (state[units[i]] == 0) visit(units[i])
        if (failures) {
            print failures " include problem(s)"
            exit 1
        }
        print "includes: no loop, none looks up"
    }
'
