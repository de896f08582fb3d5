#!/usr/bin/env bash
# Builds the Debian package (cpack -G DEB) and tries it in a clean Debian 12 made with
# debootstrap, thrown away afterwards: the package installs with apt, `oxview --version` runs,
# `xdg-open` of a TIFF under xvfb-run starts the program and a second one hands its file to it,
# the MIME and desktop databases know it, and `apt remove` (then autoremove) leaves nothing of
# it behind. Prints the package's size and dependencies.
#
# Run as root, from anywhere in the checkout:  scripts/test-package.sh
# Needs debootstrap (apt-get install debootstrap), overlayfs and the network to reach the Debian
# mirror. Not part of CI. The clean base is shared with ../shared/tools/fresh-ci: it is made once
# in ${TMPDIR:-/tmp}/oxview-fresh/fresh-base and each run works on an overlay of it.
set -uo pipefail
cd "$(dirname "$0")/.."
CHECKOUT=$PWD
ROOT=${TMPDIR:-/tmp}/oxview-fresh
fail() { echo "test-package: FAIL $*"; exit 1; }

[ "$(id -u)" = 0 ] || fail "needs root (debootstrap, chroot)"
command -v debootstrap >/dev/null || fail "debootstrap missing (apt-get install debootstrap)"

# --- the package, from a build of its own -----------------------------------------------------
build=$CHECKOUT/build-package
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DOXVIEW_TESTS=OFF -DOXVIEW_BENCH=OFF \
    >/dev/null || fail "cmake configure"
cmake --build "$build" -j 3 >/dev/null || fail "build"
rm -f "$build"/oxview_*.deb
(cd "$build" && cpack -G DEB >"$build/cpack.log" 2>&1) || fail "cpack -G DEB: $(tail -3 "$build/cpack.log")"
deb=$(ls "$build"/oxview_*.deb 2>/dev/null | head -1)
[ -n "$deb" ] || fail "cpack made no package"

# --- the clean base ------------------------------------------------------------------------------
mkdir -p "$ROOT"
base=$ROOT/fresh-base
exec 6>"$ROOT/fresh.lock"
flock 6
if [ ! -f "$base/.complete" ]; then
    rm -rf "$base"
    mirror=$(sed -n 's/^URIs: *//p' /etc/apt/sources.list.d/debian.sources 2>/dev/null | head -1)
    [ -n "$mirror" ] || fail "no Debian mirror in the apt sources"
    debootstrap --variant=minbase --include=git,ca-certificates bookworm "$base" "$mirror" \
        >"$ROOT/fresh-debootstrap.log" 2>&1 ||
        fail "debootstrap failed: $(tail -1 "$ROOT/fresh-debootstrap.log")"
    rm -f "$base/etc/apt/sources.list"
    cp /etc/apt/sources.list.d/*.sources "$base/etc/apt/sources.list.d/"
    cp /etc/apt/apt.conf.d/99* "$base/etc/apt/apt.conf.d/" 2>/dev/null
    rm -rf "$base/var/lib/apt/lists/"*
    touch "$base/.complete"
fi
flock -u 6

run=$ROOT/package-run-$$
mkdir -p "$run/upper" "$run/work" "$run/root"
trap 'rm -rf "$run"' EXIT
mkdir -p "$run/files"
cp "$deb" "$run/files/"
cp samples/rgb-lzw.tif "$run/files/picture.tif"
cp samples/vga256.pic "$run/files/picture.pic"

# --- inside the clean system ---------------------------------------------------------------------
cat >"$run/files/inside.sh" <<'INSIDE'
set -u
say() { echo "inside: $*"; }
fail() { echo "inside: FAIL $*"; exit 1; }
export DEBIAN_FRONTEND=noninteractive
deb=$(ls /root/files/oxview_*.deb)

apt-get update -qq || fail "apt-get update"
# What the test itself uses; the package brings the rest.
apt-get install -y -qq --no-install-recommends xvfb xauth xdg-utils file x11-apps >/root/tools.log 2>&1 ||
    { tail -20 /root/tools.log; fail "installing the test's tools"; }

# The package's dependencies first, as apt would choose them, so that the system can be
# compared before the package and after its removal with only the package's own doing between.
needs="$(dpkg-deb -f "$deb" Depends), $(dpkg-deb -f "$deb" Recommends)"
apt-get satisfy -y -qq "$needs" >/root/needs.log 2>&1 || { tail -20 /root/needs.log; fail "apt satisfy"; }
# As apt install would have marked them: installed for the package only.
added=$(sed -n 's/^Setting up \([^: ]*\).*/\1/p' /root/needs.log)
apt-mark auto $added >/dev/null
say "packages apt added for the dependencies: $(echo "$added" | wc -w)"
snapshot() {
    find / -xdev \( -path /proc -o -path /sys -o -path /dev -o -path /tmp -o -path /root \
        -o -path /var/lib/apt -o -path /var/lib/dpkg -o -path /var/cache -o -path /var/log \
        -o -path /run \) -prune -o -print | sort
}
snapshot >/root/before.txt

apt-get install -y -qq "$deb" >/root/install.log 2>&1 || { tail -20 /root/install.log; fail "apt install"; }
say "installed: $(dpkg-query -W -f='${Package} ${Version}, installed size ${Installed-Size} KiB' oxview)"
say "Depends: $(dpkg-query -W -f='${Depends}' oxview)"
say "Recommends: $(dpkg-query -W -f='${Recommends}' oxview)"
dpkg -L oxview >/root/files.txt

version=$(env -u DISPLAY oxview --version) || fail "oxview --version"
say "oxview --version: $(echo "$version" | head -1)"

grep -q 'image/tiff=.*oxview.desktop' /usr/share/applications/mimeinfo.cache ||
    fail "the desktop database does not list oxview.desktop for image/tiff"
[ -f /usr/share/mime/image/x-pcpaint-pic.xml ] && grep -q 'x-pcpaint-pic:\*\.pic' /usr/share/mime/globs2 ||
    fail "the MIME database does not know PIC pictures"
[ -f /usr/share/mime/image/x-dcx.xml ] || fail "the MIME database does not know DCX"
say "MIME and desktop databases updated on install"

# xdg-open as a desktop without an environment of its own opens files, under a virtual display.
mkdir -p "/root/my pictures" /tmp/runtime
chmod 700 /tmp/runtime
cp /root/files/picture.tif "/root/my pictures/première vue.tif"
cp /root/files/picture.tif "/root/my pictures/second one.tif"
cat >/root/open.sh <<'OPEN'
set -u
export XDG_RUNTIME_DIR=/tmp/runtime XDG_CURRENT_DESKTOP=X-Generic
xdg-open "/root/my pictures/première vue.tif" >/root/xdg-first.log 2>&1 &
first=$!
for i in $(seq 100); do
    ls /tmp/runtime/oxview-*.sock >/dev/null 2>&1 && break
    sleep 0.2
done
pid=$(ls /tmp/runtime/oxview-*.sock 2>/dev/null | sed -n 's/.*oxview-\([0-9]*\)\.sock/\1/p' | head -1)
[ -n "$pid" ] || { echo "open: the program did not start"; cat /root/xdg-first.log; exit 1; }
echo "open: xdg-open started $(tr '\0' ' ' </proc/$pid/cmdline)"
# The second file goes to the running copy: this xdg-open ends once it is handed over.
timeout 30 xdg-open "/root/my pictures/second one.tif" >/root/xdg-second.log 2>&1 ||
    { echo "open: the second xdg-open failed"; cat /root/xdg-second.log; exit 1; }
[ "$(ls /tmp/runtime/oxview-*.sock | wc -l)" = 1 ] || { echo "open: a second copy runs"; exit 1; }
sleep 2
kill -0 "$pid" 2>/dev/null || { echo "open: the program ended by itself"; exit 1; }
echo "open: the second file was handed to copy $pid, which still runs"
xwd -root -silent >/root/screen.xwd
kill -TERM "$pid"
wait "$first"
echo "open: closed, xdg-open ended with $?"
OPEN
xvfb-run -a -s "-screen 0 1280x1024x24" bash /root/open.sh || fail "xdg-open under xvfb-run"
[ -f /root/.config/OXView/OXView.ini ] || fail "no settings in the user's configuration folder"
[ ! -e /usr/bin/OXView.ini ] && [ ! -e /usr/share/oxview/OXView.ini ] ||
    fail "settings were written beside the installed program"
say "settings went to /root/.config/OXView/OXView.ini"

apt-get remove -y -qq oxview >/root/remove.log 2>&1 || fail "apt remove"
left=$(while read -r path; do [ -f "$path" ] && echo "$path"; done </root/files.txt)
[ -z "$left" ] || fail "apt remove left files: $left"
! grep -q oxview /usr/share/applications/mimeinfo.cache 2>/dev/null ||
    fail "the desktop database still lists oxview.desktop"
[ ! -e /usr/share/mime/image/x-pcpaint-pic.xml ] && ! grep -q x-pcpaint-pic /usr/share/mime/globs2 ||
    fail "the MIME database still knows PIC pictures"
say "apt remove: no file of the package left, MIME and desktop databases updated"
snapshot >/root/after.txt
if ! diff -u /root/before.txt /root/after.txt >/root/diff.txt; then
    head -40 /root/diff.txt
    fail "the system differs from before the install"
fi
say "apt remove: the system is as before the install (the user's settings stay in the user's home)"

apt-get autoremove --purge -y -qq >/root/autoremove.log 2>&1 || fail "apt autoremove"
say "apt autoremove --purge: removed $(grep -c '^Removing' /root/autoremove.log) packages"
INSIDE

SECONDS=0
unshare --mount --pid --fork --propagation private bash -s "$base" "$run" >"$run/out" 2>&1 <<'EOS'
set -u
base=$1 run=$2 r=$2/root
mount -t overlay overlay -o "lowerdir=$base,upperdir=$run/upper,workdir=$run/work" "$r" || exit 90
mount -t proc proc "$r/proc"
mount --rbind /dev "$r/dev"
mount -t tmpfs tmpfs "$r/dev/shm"
mount -t tmpfs tmpfs "$r/tmp"
mount --bind -o ro /sys "$r/sys" 2>/dev/null
cp /etc/resolv.conf "$r/etc/resolv.conf" 2>/dev/null
cp -a "$run/files" "$r/root/files"
chroot "$r" /usr/bin/env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    HOME=/root LANG=C.UTF-8 TERM=dumb bash /root/files/inside.sh </dev/null
EOS
rc=$?
cat "$run/out"
if [ -s "$run/upper/root/screen.xwd" ]; then
    cp "$run/upper/root/screen.xwd" "$build/xdg-open-screen.xwd"
    [ -x /usr/bin/convert ] && /usr/bin/convert "$build/xdg-open-screen.xwd" "$build/xdg-open-screen.png" &&
        echo "test-package: the screen with the opened files: $build/xdg-open-screen.png"
fi
[ $rc -eq 90 ] && fail "could not mount the overlay"
size=$(stat -c %s "$deb")
echo "test-package: $(basename "$deb"): $((size / 1024)) KiB; Depends: $(dpkg-deb -f "$deb" Depends)"
[ $rc -eq 0 ] || fail "in the clean Debian 12 after ${SECONDS} s"
echo "test-package: passed on a clean Debian 12 in ${SECONDS} s"
