#!/usr/bin/env bash
# Installs what is missing, builds, starts the demo services on 127.0.0.1 with
# the signed demo package and runs the installer against them.
# On a desktop the window opens and the rest is yours: press Install, watch,
# press Start. Without a display the same walk runs under Xvfb, driven like a
# user with xdotool, and each stage is saved as a screenshot.
# QH_DEMO_RATE sets the bytes per second each connection is served
# (default 200000, so the download lasts long enough to watch).
set -euo pipefail
cd "$(dirname "$0")"

bash scripts/setup.sh

build_dir=build
# The demo needs the environment settings, whatever an earlier configure chose.
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQH_ALLOW_ENV_SETTINGS=ON >/dev/null
cmake --build "$build_dir" -j "$(nproc)" --target Setup qh-demo-services qh-demo-package \
    qh-demo-screenshot

run_dir="$PWD/$build_dir/demo-run"
package="$PWD/$build_dir/demo/package/served/Brevantio_oskra.exe"
trust_anchors="$PWD/$build_dir/demo/package/pki/ca.pem"
install_dir="$run_dir/apps"
rm -rf "$run_dir"
mkdir -p "$run_dir/tmp" "$run_dir/home" "$run_dir/registry" "$run_dir/served" "$run_dir/shots"
mkdir -m 700 "$run_dir/runtime"
# A copy: the services serve nothing that leads outside their folder.
cp "$package" "$run_dir/served/Brevantio_oskra.exe"

pids=()
setup_pid=""
cleanup() {
    # Setup runs in a session of its own: its group holds what it started.
    if [[ -n "$setup_pid" ]]; then kill -- "-$setup_pid" 2>/dev/null || true; fi
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
}
trap cleanup EXIT

fail() {
    echo "run: FAILED: $*" >&2
    # What the screen showed then, when there is a screen.
    if [[ -n "${walk_display:-}" ]]; then
        "$build_dir/demo/screenshot/qh-demo-screenshot" "$run_dir/shots/failed.png" 2>/dev/null &&
            echo "run: the screen at that moment: $run_dir/shots/failed.png" >&2
    fi
    echo "run: what there is so far is in $run_dir" >&2
    exit 1
}
# shellcheck source=scripts/demo_walk.sh
source scripts/demo_walk.sh

services_out="$run_dir/services.out"
start_demo_services "$build_dir/demo/qh-demo-services" "$services_out" \
    --requests "$run_dir/requests.jsonl" --config-answer "$run_dir/config_answer.xml" \
    --files "$run_dir/served" --rate "${QH_DEMO_RATE:-200000}"
origin="http://127.0.0.1:$port"
sed -e "s|@ORIGIN@|$origin|g" -e "s|@MD5@|$(md5sum "$package" | cut -d' ' -f1)|" \
    -e "s|@SIZE@|$(stat -c %s "$package")|" demo/answers/config_answer.xml.in \
    >"$run_dir/config_answer.xml"
echo "run: demo services on $origin, package $(du -h "$package" | cut -f1)"

# A Wayland desktop's socket stays reachable once the runtime folder is the run's own.
if [[ -n "${WAYLAND_DISPLAY:-}" && "$WAYLAND_DISPLAY" != /* ]]; then
    export WAYLAND_DISPLAY="${XDG_RUNTIME_DIR:-/run/user/$(id -u)}/$WAYLAND_DISPLAY"
fi
export QH_USERLOG_ORIGIN="$origin" QH_WEBSITE_ORIGIN="$origin" QH_GEO_URL="$origin/geo.csv"
export QH_COLLECT_URL="$origin/collect" QH_EXCEPTION_URL="$origin/api/exception/send"
export QH_TRACKING_ID="UA-00000000-1" QH_REGISTRY_DIR="$run_dir/registry"
export QH_TRUST_ANCHORS="$trust_anchors"
export TMPDIR="$run_dir/tmp" HOME="$run_dir/home" XDG_STATE_HOME="$run_dir/home/state"
export XDG_DATA_HOME="$run_dir/home/data" XDG_CONFIG_HOME="$run_dir/home/config"
export XDG_RUNTIME_DIR="$run_dir/runtime"

setup="$build_dir/src/app/Setup"
if [[ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]]; then
    "$setup" debug
    echo
    echo "run: log files: $(find "$run_dir/tmp" -name '*.log' | tr '\n' ' ')"
    echo "run: requests:  $run_dir/requests.jsonl"
    exit 0
fi

# --- The walk under Xvfb ------------------------------------------------------

start_xvfb "$run_dir"
walk_display=$DISPLAY
echo "run: no display; the walk runs under Xvfb on $DISPLAY"

setsid "$setup" debug >"$run_dir/setup.out" 2>&1 &
setup_pid=$!

# shot NAME WINDOW: the window's rectangle of the screen, boxes over it included.
shots=()
shot() {
    local file="$run_dir/shots/$1.png" X Y WIDTH HEIGHT
    geometry "$2"
    "$build_dir/demo/screenshot/qh-demo-screenshot" "$file" "$X" "$Y" "$WIDTH" "$HEIGHT" 2>/dev/null ||
        fail "no screenshot for $1"
    shots+=("$file")
}

# wait_for_event SECONDS ACTION: until the collector got that usage event.
wait_for_event() {
    local deadline=$((SECONDS + $1))
    while ((SECONDS < deadline)); do
        grep -q "ea=$2" "$run_dir/requests.jsonl" 2>/dev/null && return 0
        kill -0 "$setup_pid" 2>/dev/null || return 1
        sleep 0.5
    done
    return 1
}

main_window=$(find_window 30 --pid "$setup_pid" --name '^Quornhaven Oskra$')
[[ -n "$main_window" ]] || fail "the installer's window did not appear"
sleep 1
shot 1-welcome "$main_window"

click "$main_window" "${options_link[@]}"
wait_for_height "$main_window" "$settings_page_height"
sleep 0.5
shot 2-settings-page "$main_window"
click "$main_window" "${folder_edit[@]}"
xdotool key ctrl+a && xdotool type --delay 5 "$install_dir" || fail "cannot type the folder"
sleep 0.5

click "$main_window" "${install_button[@]}"
wait_for_event 30 "3.Downloading" || fail "the download did not start after Install"
sleep 5
shot 3-running-page "$main_window"

wait_for_event 300 "6.ProgramFinsh" || fail "the installation did not finish (see $run_dir/setup.out)"
sleep 1
shot 4-finished-page "$main_window"

click "$main_window" "${start_button[@]}"
waiting_window=$(find_window 15 --pid "$setup_pid" --name '^Quornhaven Oskra$')
[[ -n "$waiting_window" ]] || fail "the waiting window did not appear after Start"
sleep 0.5
shot 5-waiting-window "$waiting_window"

product_window=$(find_window 60 --classname '^quornhaven-oskra$')
[[ -n "$product_window" ]] || fail "the product did not start"
sleep 1
shot 6-product "$product_window"
product_pid=$(xdotool getwindowpid "$product_window") || fail "the product's window has gone"
pids+=("$product_pid")

for _ in $(seq 1 300); do kill -0 "$setup_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$setup_pid" 2>/dev/null && fail "Setup did not end after starting the product"

echo
echo "run: the walk is done; screenshots:"
printf '  %s\n' "${shots[@]}"
echo "run: product installed in: $install_dir/Quornhaven Oskra"
echo "run: installer's log:      $(find "$run_dir/tmp" -maxdepth 1 -name '*_Setup_*.log' | head -n1)"
echo "run: Setup's log:          $(find "$run_dir/tmp" -name 'Brevantio_oskra*.log' | head -n1)"
echo "run: recorded requests:    $run_dir/requests.jsonl"
