#!/usr/bin/env bash
# Installs what is missing, builds, starts the demo services on 127.0.0.1 and
# runs the installer against them. Without a display the window runs under
# Xvfb, is saved as a picture and closes after a few seconds.
set -euo pipefail
cd "$(dirname "$0")"

bash scripts/setup.sh

build_dir=build
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build_dir" -j "$(nproc)" --target Setup qh-demo-services

run_dir="$PWD/$build_dir/demo-run"
rm -rf "$run_dir"
mkdir -p "$run_dir/tmp" "$run_dir/home" "$run_dir/registry"
mkdir -m 700 "$run_dir/runtime"

services_out="$run_dir/services.out"
"$build_dir/demo/qh-demo-services" --port 0 --requests "$run_dir/requests.jsonl" \
    --config-answer "$run_dir/config_answer.xml" >"$services_out" 2>&1 &
services_pid=$!
trap 'kill "$services_pid" 2>/dev/null || true; wait "$services_pid" 2>/dev/null || true' EXIT

port=""
for _ in $(seq 1 50); do
    port=$(sed -n 's/^listening on 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$services_out")
    [[ -n "$port" ]] && break
    sleep 0.1
done
if [[ -z "$port" ]]; then
    echo "run: the demo services did not start:" >&2
    cat "$services_out" >&2
    exit 1
fi
origin="http://127.0.0.1:$port"
sed "s|@ORIGIN@|$origin|g" demo/answers/config_answer.xml.in >"$run_dir/config_answer.xml"
echo "run: demo services on $origin"

export QH_USERLOG_ORIGIN="$origin" QH_WEBSITE_ORIGIN="$origin" QH_GEO_URL="$origin/geo.csv"
export QH_COLLECT_URL="$origin/collect" QH_EXCEPTION_URL="$origin/api/exception/send"
export QH_TRACKING_ID="UA-00000000-1" QH_REGISTRY_DIR="$run_dir/registry"
export TMPDIR="$run_dir/tmp" HOME="$run_dir/home" XDG_STATE_HOME="$run_dir/home/state"
export XDG_DATA_HOME="$run_dir/home/data" XDG_CONFIG_HOME="$run_dir/home/config"
export XDG_RUNTIME_DIR="$run_dir/runtime"

setup="$build_dir/src/app/Setup"
if [[ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]]; then
    "$setup" debug
else
    screenshot="$run_dir/setup-window.png"
    echo "run: no display; running under Xvfb, the window closes after about 3 seconds"
    QH_SCREENSHOT="$screenshot" xvfb-run -a -s "-screen 0 1280x800x24" "$setup" debug
    echo
    echo "run: screenshot of the window: $screenshot"
fi
echo
echo "run: log files:   $(find "$run_dir/tmp" -name '*.log' | tr '\n' ' ')"
echo "run: requests:    $run_dir/requests.jsonl"
