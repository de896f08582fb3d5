#!/usr/bin/env bash
# One command for a fresh Debian 12 machine:
#   scripts/setup.sh run    install what is missing, build the viewer, start it on samples/
#   scripts/setup.sh test   install what is missing, build, run every test (a release build,
#                           then a clang build with AddressSanitizer, UndefinedBehaviorSanitizer
#                           and the fuzz targets, which run briefly)
set -euo pipefail
cd "$(dirname "$0")/.."
mode=${1:-}
jobs=$(nproc)

"$(dirname "$0")/install-deps.sh"

# The release build; arguments go to the build step (--target to build less than all).
build_release() {
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
    cmake --build build -j "$jobs" "$@"
}

case "$mode" in
    run)
        # The viewer and the help file beside it; the tests and benchmarks are the test
        # command's.
        build_release --target oxview
        shopt -s nullglob
        samples=(samples/*)
        if [[ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]]; then
            echo "setup: no display here (DISPLAY and WAYLAND_DISPLAY are not set), so the" \
                "viewer starts under xvfb-run, on a virtual screen that no one sees." >&2
            # The viewer's own process id, printed by the shell that then becomes the viewer:
            # ended so, the viewer closes as from its menu and xvfb-run stops its X server.
            exec xvfb-run -a -s "-screen 0 1280x1024x24" sh -c \
                'echo "setup: to stop it, press Ctrl+C here or run: kill $$" >&2; exec "$@"' \
                sh build/app/oxview "${samples[@]}"
        fi
        exec build/app/oxview "${samples[@]}"
        ;;
    test)
        build_release
        export QT_QPA_PLATFORM=offscreen
        ctest --test-dir build --output-on-failure -j "$jobs"
        cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
            -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
            -DOXVIEW_SANITIZE=ON -DOXVIEW_FUZZ=ON -DOXVIEW_BENCH=OFF
        cmake --build build-sanitize -j "$jobs"
        ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
            LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp" \
            ctest --test-dir build-sanitize --output-on-failure -j "$jobs"
        ;;
    *)
        echo "usage: scripts/setup.sh run|test" >&2
        exit 2
        ;;
esac
