#!/usr/bin/env bash
# The fuzz soak: every codec's libFuzzer target runs for a long while (an hour unless told),
# all codecs at once at low priority, each on a corpus seeded from samples/ and the codec's
# test fixtures. Not part of CI or of the test command: it takes the machine for its time.
#
#   scripts/fuzz-soak.sh [-t SECONDS] [-o FOLDER] [-j BUILD_JOBS] [CODEC...]
#
#   -t  how long each target runs (default 3600); the time left after a finding is run again
#   -o  where corpora, artifacts and logs go (default build-soak/soak); a corpus left there by
#       an earlier soak is where the next one starts
#   -j  parallel jobs for the build (default 3)
#   CODEC  any of tiff jpeg gif bmp pcx dcx pic (default all seven, one process each)
#   NICE=n in the environment sets the priority (default 10).
#
# The targets are built in build-soak/ with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer. Inputs that crash, leak, hang (over 10 s) or take too much memory
# (over 2 GB) are kept per codec in FOLDER/CODEC/artifacts/; replay one with
#   build-soak/fuzz/CODEC_fuzz FILE
# At the end a line per codec gives the seconds run, the executions (libFuzzer's final stats),
# the corpus size and the artifacts found; the script's status is 1 when any were found.
set -uo pipefail
cd "$(dirname "$0")/.."
checkout=$PWD

seconds=3600
out=$checkout/build-soak/soak
build_jobs=3
while getopts "t:o:j:" option; do
    case $option in
        t) seconds=$OPTARG ;;
        o) out=$OPTARG ;;
        j) build_jobs=$OPTARG ;;
        *) sed -n '7,13s/^# \{0,1\}//p' "$0" >&2; exit 2 ;;
    esac
done
shift $((OPTIND - 1))
all=(tiff jpeg gif bmp pcx dcx pic)
codecs=("$@")
[ ${#codecs[@]} -gt 0 ] || codecs=("${all[@]}")
for codec in "${codecs[@]}"; do
    [[ " ${all[*]} " == *" $codec "* ]] || { echo "fuzz-soak: no codec named $codec" >&2; exit 2; }
done
[[ $seconds =~ ^[0-9]+$ ]] || { echo "fuzz-soak: -t takes whole seconds" >&2; exit 2; }
mkdir -p "$out" && out=$(cd "$out" && pwd)

# The largest input each target is given: room for the format's offsets to point well past a
# header (TIFF, DCX), and for the seeds that matter, without making every mutation slow.
declare -A max_len=([tiff]=131072 [jpeg]=65536 [gif]=32768 [bmp]=65536 [pcx]=32768
                    [dcx]=65536 [pic]=16384)
# The seeds: files of the codec's own format (the reference PNGs and the scripts beside the
# fixtures are not).
declare -A extensions=([tiff]="tif tiff" [jpeg]="jpg jpeg" [gif]=gif [bmp]=bmp [pcx]=pcx
                       [dcx]=dcx [pic]=pic)

build=$checkout/build-soak
targets=()
for codec in "${codecs[@]}"; do targets+=("${codec}_fuzz"); done
echo "fuzz-soak: building ${targets[*]} in $build"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
    -DCMAKE_CXX_COMPILER=clang++ -DOXVIEW_FUZZ=ON -DOXVIEW_BENCH=OFF -DOXVIEW_TESTS=OFF \
    >"$out/build.log" 2>&1 &&
    cmake --build "$build" -j "$build_jobs" --target "${targets[@]}" >>"$out/build.log" 2>&1 ||
    { tail -20 "$out/build.log" >&2; echo "fuzz-soak: build failed ($out/build.log)" >&2; exit 1; }
commit=$(git rev-parse --short HEAD 2>/dev/null)
git diff --quiet HEAD 2>/dev/null || commit="$commit with uncommitted changes"

seed() {
    local codec=$1 seeds=$out/$1/seeds folders=(samples "tests/fixtures/$1") extension file
    [[ $codec == jpeg || $codec == tiff ]] && folders+=(tests/fixtures/colour)
    rm -rf "$seeds" && mkdir -p "$seeds"
    for folder in "${folders[@]}"; do
        for extension in ${extensions[$codec]}; do
            for file in "$folder"/*."$extension"; do
                [ -f "$file" ] && cp "$file" "$seeds/${folder//\//_}_${file##*/}"
            done
        done
    done
}

# One codec's soak: the target again and again until its time is spent, since libFuzzer stops
# at a finding. New inputs go to corpus/, findings to artifacts/, each run's output to logs/.
soak() {
    local codec=$1 dir=$out/$1 began now left run=0
    rm -rf "$dir/logs"
    mkdir -p "$dir/corpus" "$dir/artifacts" "$dir/logs"
    touch "$dir/started"
    began=$(date +%s)
    while now=$(date +%s); left=$((seconds - (now - began))); [ "$left" -gt 0 ]; do
        run=$((run + 1))
        ASAN_OPTIONS=detect_leaks=1 \
            UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
            LSAN_OPTIONS="suppressions=$checkout/tests/lsan.supp" \
            nice -n "${NICE:-10}" "$build/fuzz/${codec}_fuzz" -max_total_time="$left" \
            -timeout=10 -rss_limit_mb=2048 -max_len="${max_len[$codec]}" -print_final_stats=1 \
            -artifact_prefix="$dir/artifacts/" "$dir/corpus" "$dir/seeds" \
            >"$dir/logs/run$run.log" 2>&1
        # A run that ends at once (a seed or corpus input that fails as it is loaded, a target
        # that does not start) would only end so again: stop there.
        [ $(($(date +%s) - now)) -ge 5 ] || break
    done
    echo $(($(date +%s) - began)) >"$dir/seconds"
}

echo "fuzz-soak: ${#codecs[@]} targets for ${seconds} s each on $commit; corpora in $out"
pids=()
for codec in "${codecs[@]}"; do
    seed "$codec"
    soak "$codec" &
    pids+=($!)
done
# Stopped early, each codec's target ends first (libFuzzer then prints its final stats), then
# the loop that runs it.
stop() {
    local pid
    for pid in "${pids[@]}"; do pkill -TERM -P "$pid"; kill "$pid"; done 2>/dev/null
    wait
    exit 130
}
trap stop INT TERM
wait "${pids[@]}"

# Per codec: the seconds its runs took, their executions summed, the inputs in its corpus
# (seeds and what the soaks added), then this soak's artifacts by kind (those of earlier soaks
# stay in the folder but are not counted).
artifacts() { find "$out/$1/artifacts" -type f -newer "$out/$1/started" | sort; }
found=0
printf '%-5s %4s %8s %12s %8s %7s  %s\n' codec runs seconds executions exec/s corpus artifacts
for codec in "${codecs[@]}"; do
    dir=$out/$codec
    runs=$(ls "$dir"/logs/run*.log | wc -l)
    execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$dir"/logs/run*.log |
        awk '{ n += $1 } END { print n + 0 }')
    secs=$(cat "$dir/seconds")
    corpus=$(($(ls "$dir/corpus" | wc -l) + $(ls "$dir/seeds" | wc -l)))
    kinds=$(artifacts "$codec" | sed 's/.*\///; s/-.*//' | sort | uniq -c | awk '{ printf "%s %s ", $1, $2 }')
    [ -n "$kinds" ] && found=1
    printf '%-5s %4d %8d %12d %8d %7d  %s\n' "$codec" "$runs" "$secs" "$execs" \
        $((execs / (secs > 0 ? secs : 1))) "$corpus" "${kinds:-none}"
done
if [ "$found" = 1 ]; then
    echo "fuzz-soak: artifacts (replay with build-soak/fuzz/CODEC_fuzz FILE):"
    for codec in "${codecs[@]}"; do artifacts "$codec"; done
fi
exit $found
