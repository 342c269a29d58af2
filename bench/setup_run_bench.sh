#!/usr/bin/env bash
# Times whole installation runs: Setup under Xvfb, driven with xdotool like
# run.sh, downloads a big signed package from nginx on loopback, verifies it,
# runs the installer and shows the finished page. Two modes in one go:
#   unlimited        SIZE_MB MiB, no rate limit
#   per-connection   LIMITED_SIZE_MB MiB, nginx's limit_rate CONN_RATE on
#                    every connection (sendfile off, so ranges are held too)
# Per run it reads Setup's log, nginx's access log and a probe that pings
# Setup's main window (_NET_WM_PING) every 20 ms, and beside the run times
# `qhtool fetch`, `qhtool check`, md5sum, sha256sum and openssl dgst on the same file (the
# hash tools HASH_REPEATS times each, their median kept).
# Reports medians over RUNS runs per mode and the ratios the goals use.
#
#   bench/setup_run_bench.sh                       # 200 and 100 MiB, 3 runs per mode
#   SIZE_MB=64 LIMITED_SIZE_MB=48 RUNS=1 bench/setup_run_bench.sh  # above the installer's 33 MiB
#   MODES=per-connection bench/setup_run_bench.sh
#
# Needs root for the packages; not part of the test suite. Everything a run
# leaves (logs, access log, probe output) stays in the folder it prints.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${BUILD:-$ROOT/build}
SIZE_MB=${SIZE_MB:-200}
LIMITED_SIZE_MB=${LIMITED_SIZE_MB:-100}
RUNS=${RUNS:-3}
PORT=${PORT:-18941}
CONN_RATE=${CONN_RATE:-1m}        # nginx limit_rate per connection (bytes/s)
MODES=${MODES:-"unlimited per-connection"}
PING_MS=${PING_MS:-20}
HASH_REPEATS=${HASH_REPEATS:-3}   # each hash tool's time is the median of this many
RUN_LIMIT=${RUN_LIMIT:-600}       # seconds one run may take from the click on
PYTHON=/usr/bin/python3

# --- Packages and build ------------------------------------------------------
need=(xvfb xdotool nginx-light curl gcc libxcb1-dev openssl python3 coreutils)
missing=()
for pkg in "${need[@]}"; do
    dpkg-query -W -f='${db:Status-Status}' "$pkg" 2>/dev/null | grep -q '^installed$' || missing+=("$pkg")
done
# Any nginx build will do.
if command -v nginx >/dev/null; then
    for i in "${!missing[@]}"; do [[ ${missing[$i]} == nginx-light ]] && unset 'missing[i]'; done
fi
if [[ ${#missing[@]} -gt 0 ]]; then
    [[ $(id -u) -eq 0 ]] || { echo "bench: run as root (missing: ${missing[*]})" >&2; exit 1; }
    DEBIAN_FRONTEND=noninteractive apt-get update -q
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
# The build's own libraries.
bash "$ROOT/scripts/setup.sh" >/dev/null

# The run needs the environment settings, whatever an earlier configure chose.
cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQH_ALLOW_ENV_SETTINGS=ON >/dev/null
cmake --build "$BUILD" -j 2 --target Setup qhtool qh-demo-services qh-demo-package \
    qh-demo-installer >/dev/null
SETUP=$BUILD/src/app/Setup
QHTOOL=$BUILD/src/tools/qhtool
SERVICES=$BUILD/demo/qh-demo-services
PKI=$BUILD/demo/package/pki
INSTALLER=$(find "$BUILD/demo" -type f -name qh-demo-installer -perm -u+x | head -n1)
[[ -n "$INSTALLER" ]] || { echo "bench: no qh-demo-installer in $BUILD/demo" >&2; exit 1; }

WORK=$(mktemp -d /tmp/qhsetupbench.XXXXXX)
chmod 755 "$WORK"
mkdir -p "$WORK/www" "$WORK/logs" "$WORK/out"

pids=()
NGINX_PID=
SETUP_PID=
PROBE_PID=
current_log=
stop_run() {
    if [[ -n "$PROBE_PID" ]]; then kill "$PROBE_PID" 2>/dev/null || true; wait "$PROBE_PID" 2>/dev/null || true; fi
    # Setup runs in a session of its own: its group holds what it started.
    if [[ -n "$SETUP_PID" ]]; then kill -- "-$SETUP_PID" 2>/dev/null || true; wait "$SETUP_PID" 2>/dev/null || true; fi
    PROBE_PID=''
    SETUP_PID=''
}
stop_nginx() {
    if [[ -n "$NGINX_PID" ]]; then kill "$NGINX_PID" 2>/dev/null || true; wait "$NGINX_PID" 2>/dev/null || true; fi
    NGINX_PID=
}
cleanup() {
    stop_run
    stop_nginx
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    # The packages and the installed products are big; the logs stay.
    rm -rf "$WORK/www" "$WORK/out" "$WORK"/*/apps
    find "$WORK" -name 'Brevantio_oskra*.exe' -delete 2>/dev/null || true
}
trap cleanup EXIT

fail() {
    echo "bench: FAILED: $*" >&2
    [[ -n "$current_log" ]] && echo "bench: Setup's log: $current_log" >&2
    echo "bench: everything so far is in $WORK" >&2
    exit 1
}
# shellcheck source=../scripts/demo_walk.sh
source "$ROOT/scripts/demo_walk.sh"

gcc -O2 -Wall -Wextra -o "$WORK/ui_probe" "$ROOT/bench/ui_probe.c" -lxcb ||
    fail "cannot build the ping probe"

# --- Packages of the wanted sizes ----------------------------------------------
# make_package MIB OUT: the demo installer, padded with random bytes to MIB MiB
# and signed like the demo package. An ELF runs whatever follows its segments;
# every run checks that the padded installer did install the product.
make_package() {
    local mib=$1 out=$2 padded=$WORK/padded.$1
    cp "$INSTALLER" "$padded"
    local pad=$((mib * 1024 * 1024 - $(stat -c %s "$INSTALLER")))
    ((pad > 0)) || fail "$mib MiB is smaller than the demo installer"
    head -c "$pad" /dev/urandom >>"$padded"
    bash "$ROOT/scripts/sign_appended.sh" "$PKI" "$padded" "$out" || fail "cannot sign $out"
    rm -f "$padded"
}

# --- Services --------------------------------------------------------------------
start_xvfb "$WORK"

mkdir -p "$WORK/config"
start_demo_services "$SERVICES" "$WORK/services.out" --requests "$WORK/requests.jsonl" \
    --config-answer "$WORK/config/answer.xml" --files "$WORK/config"
ORIGIN="http://127.0.0.1:$port"
PACKAGE_ORIGIN="http://127.0.0.1:$PORT"

# start_nginx RATE: serves $WORK/www; every answer's end is logged with its
# time ($msec: when its last byte went to the socket).
start_nginx() {
    local rate=$1 sendfile=on
    # With sendfile a whole ranged answer leaves before limit_rate looks at it.
    [[ $rate != 0 ]] && sendfile=off
    cat >"$WORK/nginx.conf" <<CONF
daemon off;
worker_processes 2;
pid $WORK/nginx.pid;
error_log $WORK/logs/nginx-error.log;
events { worker_connections 256; }
http {
    log_format timed '\$msec \$connection \$status \$body_bytes_sent \$request_time "\$request_uri" "\$http_range"';
    access_log $WORK/logs/access.log timed;
    sendfile $sendfile;
    client_body_temp_path $WORK/logs;
    default_type application/octet-stream;
    server {
        listen 127.0.0.1:$PORT;
        root $WORK/www;
        limit_rate $rate;
    }
}
CONF
    nginx -c "$WORK/nginx.conf" -p "$WORK" &
    NGINX_PID=$!
    for _ in $(seq 50); do
        [[ -n "$(ls -A "$WORK/www")" ]] || fail "nothing to serve"
        curl -s -o /dev/null "$PACKAGE_ORIGIN/" 2>/dev/null && return
        sleep 0.1
    done
    fail "nginx did not start: $(cat "$WORK/logs/nginx-error.log" 2>/dev/null)"
}

# --- One run of Setup ----------------------------------------------------------

now() { date +%s.%N; }
# since START: seconds from START (a `now` reading) until now.
since() { awk -v start="$1" -v end="$(now)" 'BEGIN { printf "%.3f", end - start }'; }

# wait_in_file SECONDS FILE PATTERN: until a line of FILE matches (grep -E).
wait_in_file() {
    local deadline=$((SECONDS + $1))
    while ((SECONDS < deadline)); do
        grep -qE -- "$3" "$2" 2>/dev/null && return 0
        kill -0 "$SETUP_PID" 2>/dev/null || return 1
        sleep 0.05
    done
    return 1
}

# setup_run MODE N PACKAGE: one installation; leaves run.env in the run's folder.
setup_run() {
    local mode=$1 n=$2 package=$3
    local dir=$WORK/$mode-$n
    mkdir -p "$dir/tmp" "$dir/home" "$dir/registry" "$dir/apps"
    mkdir -m 700 "$dir/runtime"
    # Each run downloads from a path of its own, so that its lines in the
    # access log are told apart.
    mkdir -p "$WORK/www/$mode-$n"
    ln -sf "$package" "$WORK/www/$mode-$n/Brevantio_oskra.exe"
    sed -e "s|@ORIGIN@/|$PACKAGE_ORIGIN/$mode-$n/|g" -e "s|@ORIGIN@|$ORIGIN|g" \
        -e "s|@MD5@|$(md5sum "$package" | cut -d' ' -f1)|" -e "s|@SIZE@|$(stat -c %s "$package")|" \
        "$ROOT/demo/answers/config_answer.xml.in" >"$WORK/config/answer.xml"

    (
        export QH_USERLOG_ORIGIN="$ORIGIN" QH_WEBSITE_ORIGIN="$ORIGIN" QH_GEO_URL="$ORIGIN/geo.csv"
        export QH_COLLECT_URL="$ORIGIN/collect" QH_EXCEPTION_URL="$ORIGIN/api/exception/send"
        export QH_TRACKING_ID="UA-00000000-1" QH_REGISTRY_DIR="$dir/registry"
        export QH_TRUST_ANCHORS="$PKI/ca.pem"
        export TMPDIR="$dir/tmp" HOME="$dir/home" XDG_STATE_HOME="$dir/home/state"
        export XDG_DATA_HOME="$dir/home/data" XDG_CONFIG_HOME="$dir/home/config"
        export XDG_RUNTIME_DIR="$dir/runtime"
        exec setsid "$SETUP" debug >"$dir/setup.out" 2>&1
    ) &
    SETUP_PID=$!
    current_log="(not written yet) under $dir/tmp"

    local window
    window=$(find_window 30 --pid "$SETUP_PID" --name '^Quornhaven Oskra$')
    [[ -n "$window" ]] || fail "Setup's window did not appear (see $dir/setup.out)"
    sleep 1
    click "$window" "${options_link[@]}"
    wait_for_height "$window" "$settings_page_height"
    click "$window" "${folder_edit[@]}"
    xdotool key ctrl+a || fail "cannot select the folder"
    xdotool type --delay 5 "$dir/apps" || fail "cannot type the folder"
    sleep 0.5

    "$WORK/ui_probe" "$window" "$dir/probe.txt" "$RUN_LIMIT" "$PING_MS" 2>"$dir/probe.err" &
    PROBE_PID=$!
    sleep 0.3
    kill -0 "$PROBE_PID" 2>/dev/null || fail "the ping probe did not start: $(cat "$dir/probe.err")"

    current_log=$(find "$dir/tmp" -name 'Brevantio_oskra*.log' | head -n1)
    [[ -n "$current_log" ]] || fail "Setup wrote no log under $dir/tmp"
    local click_at
    click_at=$(now)
    click "$window" "${install_button[@]}"
    # The finished page: no line is written when it shows; this one follows
    # right after the run has handed the page to the UI thread.
    wait_in_file "$RUN_LIMIT" "$current_log" '^[0-9 :,-]+--\[Thread\]\([0-9]+\)  Install Totally Take' ||
        fail "the run did not reach the finished page within $RUN_LIMIT s"
    sleep 0.5
    stop_run
    grep -q ' \[Start Install CmdLine\]' "$current_log" || fail "the installer did not start"
    grep -q ' Cmd Finished' "$current_log" || fail "the installer did not finish"
    [[ -n "$(find "$dir/apps" -type f -name quornhaven-oskra)" ]] ||
        fail "the padded installer left no product in $dir/apps"
    cat >"$dir/run.env" <<ENV
mode=$mode
click=$click_at
log=$current_log
uri=/$mode-$n/Brevantio_oskra.exe
ENV
    current_log=
}

# side_run MODE N PACKAGE: the other tools on the same file.
side_run() {
    local mode=$1 n=$2 package=$3
    local dir=$WORK/$mode-$n start
    mkdir -p "$WORK/www/qhtool-$mode-$n"
    ln -sf "$package" "$WORK/www/qhtool-$mode-$n/Brevantio_oskra.exe"
    rm -f "$WORK/out/"*
    start=$(now)
    "$QHTOOL" fetch "$PACKAGE_ORIGIN/qhtool-$mode-$n/Brevantio_oskra.exe" "$WORK/out/fetched.exe" \
        >"$dir/qhtool.out" 2>&1 || fail "qhtool fetch failed (see $dir/qhtool.out)"
    echo "qhtool_fetch $(since "$start")" >"$dir/side.txt"
    cmp -s "$package" "$WORK/out/fetched.exe" || fail "qhtool fetched a different file"
    rm -f "$WORK/out/"*
    local tool name times
    # qhtool check: both of Setup's checks from one read of the package, as
    # for a package found complete on disk.
    for tool in "$QHTOOL check" md5sum sha256sum "openssl dgst -md5" "openssl dgst -sha256"; do
        times=()
        for _ in $(seq "$HASH_REPEATS"); do
            start=$(now)
            # shellcheck disable=SC2086
            QH_TRUST_ANCHORS="$PKI/ca.pem" $tool "$package" >/dev/null || fail "$tool failed on $package"
            times+=("$(since "$start")")
        done
        name=${tool##*/}
        echo "${name// /_} $(printf '%s\n' "${times[@]}" | sort -g | awk '{ t[NR] = $1 } END { print t[int((NR + 1) / 2)] }')" \
            >>"$dir/side.txt"
    done
}

# --- The runs ------------------------------------------------------------------
echo "bench: Setup runs, modes: $MODES; $RUNS runs per mode; work folder $WORK"
for mode in $MODES; do
    case $mode in
        unlimited) mib=$SIZE_MB rate=0 ;;
        per-connection) mib=$LIMITED_SIZE_MB rate=$CONN_RATE ;;
        *) fail "unknown mode $mode" ;;
    esac
    package=$WORK/www/package-$mib.exe
    [[ -f "$package" ]] || make_package "$mib" "$package"
    start_nginx "$rate"
    for n in $(seq "$RUNS"); do
        echo "bench: $mode, run $n of $RUNS ($mib MiB)"
        # From the page cache, as for every tool beside it.
        cat "$package" >/dev/null
        setup_run "$mode" "$n" "$package"
        side_run "$mode" "$n" "$package"
    done
    stop_nginx
done

# shellcheck disable=SC2086 # one argument per mode
"$PYTHON" "$ROOT/bench/setup_run_report.py" "$WORK" $MODES
echo "bench: logs and probe output of every run: $WORK"
