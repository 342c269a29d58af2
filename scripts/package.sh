#!/usr/bin/env bash
# Builds the Debian package of Setup from a Release build with Debian's
# hardening flags, checks it with lintian, and proves it on a clean system: a
# fresh Debian 12 root made with mmdebstrap, the package installed there with
# apt-get (so missing dependencies show), Setup started under Xvfb and seen to
# show its window, then purged with nothing of it left behind. Needs root and
# Debian's package registry.
#   scripts/package.sh            the whole check
#   scripts/package.sh --quick    build and lintian only
set -euo pipefail
cd "$(dirname "$0")/.."

quick=false
case "${1:-}" in
    "") ;;
    --quick) quick=true ;;
    *)
        echo "usage: scripts/package.sh [--quick]" >&2
        exit 2
        ;;
esac

packages=(lintian dpkg-dev)
$quick || packages+=(mmdebstrap)
missing=()
for pkg in "${packages[@]}"; do
    [[ "$(dpkg-query -W -f='${db:Status-Status}' "$pkg" 2>/dev/null || true)" == installed ]] ||
        missing+=("$pkg")
done
if ((${#missing[@]})); then
    echo "package: installing ${missing[*]}"
    apt-get update -q && DEBIAN_FRONTEND=noninteractive apt-get install -y -q \
        --no-install-recommends "${missing[@]}"
fi
bash scripts/setup.sh

# --- Build ------------------------------------------------------------------
build_dir=build-package
flags=$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)
eval "$flags"
export CXXFLAGS="$CXXFLAGS $CPPFLAGS" CFLAGS="$CFLAGS $CPPFLAGS"
rm -rf "$build_dir"
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DQH_BUILD_TESTS=OFF -DQH_PACKAGE=ON \
    >/dev/null
cmake --build "$build_dir" -j "$(nproc)" --target Setup weblog qh-desktop-icons qh-package-docs
(cd "$build_dir" && cpack -G DEB >/dev/null)
deb=$(ls "$PWD/$build_dir"/quornhaven-setup_*_"$(dpkg --print-architecture)".deb)
echo "package: $deb, $(du -h "$deb" | cut -f1)"
echo "package: depends on: $(dpkg-deb -f "$deb" Depends)"
echo "package: recommends: $(dpkg-deb -f "$deb" Recommends)"

# --- lintian ----------------------------------------------------------------
# Overrides, each with its reason, are in packaging/lintian-overrides.
lintian --allow-root --fail-on error,warning "$deb"
echo "package: lintian is content"
$quick && exit 0

# --- A clean Debian 12 ------------------------------------------------------
root=$(mktemp -d /tmp/quornhaven-package-root.XXXXXX)
cleanup() {
    for mount in dev/pts dev proc; do umount -l "$root/$mount" 2>/dev/null || true; done
    rm -f "$root.files"
    # Never into a folder still mounted from the host.
    for mount in dev/pts dev proc; do
        if mountpoint -q "$root/$mount"; then
            echo "package: $root/$mount is still mounted; $root is left in place" >&2
            return
        fi
    done
    rm -rf --one-file-system "$root"
}
trap cleanup EXIT
echo "package: making a fresh Debian 12 root in $root"
# Debian's registry (deb.debian.org and security.debian.org).
mmdebstrap --quiet --variant=apt --include=xvfb,xauth,xdotool bookworm "$root"
mount -t proc proc "$root/proc"
mount --bind /dev "$root/dev"
mount --bind /dev/pts "$root/dev/pts"
in_root() {
    chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root \
        DEBIAN_FRONTEND=noninteractive "$@"
}
# mmdebstrap leaves no package lists behind.
in_root apt-get update -q >/dev/null
cp "$deb" "$root/tmp/"
in_root apt-get install -y -q --no-install-recommends "/tmp/$(basename "$deb")" >/dev/null
echo "package: installed with apt-get"

# Setup's window on a virtual display; the script inside ends both.
cat >"$root/tmp/show-window.sh" <<'EOF'
set -eu
Xvfb :7 -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
mkdir -p -m 700 /tmp/run
tries=0
while [ ! -S /tmp/.X11-unix/X7 ] && [ "$tries" -lt 100 ]; do sleep 0.1; tries=$((tries + 1)); done
DISPLAY=:7 XDG_RUNTIME_DIR=/tmp/run quornhaven-setup >/dev/null 2>&1 &
setup=$!
found=$(DISPLAY=:7 timeout 60 xdotool search --sync --onlyvisible --name '^Quornhaven Oskra$' | head -n1 || true)
kill "$setup" "$xvfb" 2>/dev/null || true
wait 2>/dev/null || true
[ -n "$found" ]
EOF
if in_root sh /tmp/show-window.sh; then
    echo "package: Setup showed its window in the clean root"
else
    echo "package: FAILED: Setup showed no window in the clean root" >&2
    exit 1
fi

# Nothing of the package may stay: none of its files, none of its own
# folders, no record of it in dpkg. (What the program wrote while it ran is
# not the package's: the machine-wide store in /var/lib/quornhaven also holds
# the records of the product it installs, so a purge keeps it.)
in_root dpkg-query -L quornhaven-setup >"$root.files"
in_root apt-get purge -y -q quornhaven-setup >/dev/null
left=$(while read -r path; do
    if [[ -L "$root$path" || -f "$root$path" ]]; then echo "$path"; fi
done <"$root.files")
for folder in /usr/lib/quornhaven-setup /usr/share/doc/quornhaven-setup; do
    if [[ -e "$root$folder" ]]; then left+=$'\n'"$folder"; fi
done
if in_root dpkg-query -W quornhaven-setup >/dev/null 2>&1; then left+=$'\n'"its dpkg record"; fi
if [[ -n "${left//$'\n'/}" ]]; then
    echo "package: FAILED: the purge left behind:$left" >&2
    exit 1
fi
echo "package: purged, nothing of it left behind"
