#!/usr/bin/env bash
# Fails when a C++ file of the tree is not formatted as .clang-format says, naming each such
# file. The formatter is Debian 12's clang-format (14); another version may format differently.
#   scripts/check-format.sh         check every tracked .cpp and .h file
#   scripts/check-format.sh --fix   format them in place instead
set -euo pipefail
cd "$(dirname "$0")/.."
formatter=${CLANG_FORMAT:-clang-format}
command -v "$formatter" >/dev/null || { echo "check-format: $formatter is not installed" >&2; exit 2; }

mapfile -t files < <(git ls-files '*.cpp' '*.h')
if [[ ${1:-} == --fix ]]; then
    "$formatter" -i "${files[@]}"
    exit 0
fi

# One run over every file; its warnings begin with the file's name.
mapfile -t unformatted < <("$formatter" --dry-run "${files[@]}" 2>&1 |
    sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: warning: code should be clang-formatted.*/\1/p' | sort -u)
if ((${#unformatted[@]})); then
    echo "check-format: ${#unformatted[@]} file(s) differ from .clang-format (run scripts/check-format.sh --fix):" >&2
    printf '  %s\n' "${unformatted[@]}" >&2
    exit 1
fi
echo "check-format: ${#files[@]} files formatted"
