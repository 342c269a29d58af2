#!/usr/bin/env bash
# Compares `qhtool fetch` with aria2c (ten connections, 1 MiB pieces) and a
# single-stream curl, downloading one random file from nginx on loopback.
# Modes: unlimited; a per-connection rate limit in nginx; a total rate limit
# (tbf qdisc) on the loopback of a network namespace made for the run.
# Reports median wall time, CPU time (user+sys) and peak RSS per tool.
#
#   bench/download_bench.sh              # 256 MiB, 5 runs per tool and mode
#   SIZE_MB=64 RUNS=3 bench/download_bench.sh
#
# Needs root for the packages and the namespace; not part of the test suite.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${BUILD:-$ROOT/build}
SIZE_MB=${SIZE_MB:-256}
RUNS=${RUNS:-5}
PORT=${PORT:-18931}
CONN_RATE=${CONN_RATE:-20m}       # nginx limit_rate per connection (bytes/s)
TOTAL_RATE=${TOTAL_RATE:-800mbit}  # tbf rate of the namespace's loopback
MODES=${MODES:-"unlimited per-connection total"}
NETNS=qhbench$$

need=(nginx aria2 time iproute2 curl)
missing=()
for pkg in "${need[@]}"; do
    dpkg-query -W -f='${db:Status-Status}' "$pkg" 2>/dev/null | grep -q '^installed$' || missing+=("$pkg")
done
if [[ ${#missing[@]} -gt 0 ]]; then
    [[ $(id -u) -eq 0 ]] || { echo "bench: run as root (missing: ${missing[*]})" >&2; exit 1; }
    DEBIAN_FRONTEND=noninteractive apt-get update -q
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
[[ $(id -u) -eq 0 ]] || { echo "bench: the namespace mode needs root" >&2; exit 1; }

cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD" -j "$(nproc)" --target qhtool >/dev/null
QHTOOL=$BUILD/src/tools/qhtool

WORK=$(mktemp -d /tmp/qhbench.XXXXXX)
chmod 755 "$WORK"
NGINX_PID=
cleanup() {
    [[ -n "$NGINX_PID" ]] && kill "$NGINX_PID" 2>/dev/null && wait "$NGINX_PID" 2>/dev/null
    ip netns del "$NETNS" 2>/dev/null || true
    rm -rf "$WORK"
}
trap cleanup EXIT

mkdir -p "$WORK/www" "$WORK/out" "$WORK/logs"
head -c "${SIZE_MB}M" /dev/urandom > "$WORK/www/payload.bin"
chmod -R a+rX "$WORK/www"
EXPECTED=$(md5sum < "$WORK/www/payload.bin" | cut -d' ' -f1)

# start_nginx RATE [NETNS]: RATE is nginx's limit_rate (0 = none).
start_nginx() {
    local rate=$1 prefix=() sendfile=on
    [[ $# -gt 1 ]] && prefix=(ip netns exec "$2")
    # With sendfile a whole ranged answer of 1 MiB leaves before limit_rate
    # looks at it, so ranged clients would not be held to the rate.
    [[ $rate != 0 ]] && sendfile=off
    cat > "$WORK/nginx.conf" <<CONF
daemon off;
worker_processes 2;
pid $WORK/nginx.pid;
error_log $WORK/logs/error.log;
events { worker_connections 256; }
http {
    access_log off;
    sendfile $sendfile;
    client_body_temp_path $WORK/logs;
    server {
        listen 127.0.0.1:$PORT;
        root $WORK/www;
        limit_rate $rate;
    }
}
CONF
    "${prefix[@]}" nginx -c "$WORK/nginx.conf" -p "$WORK" &
    NGINX_PID=$!
    for _ in $(seq 50); do
        "${prefix[@]}" curl -sf -o /dev/null -r 0-0 "http://127.0.0.1:$PORT/payload.bin" && return
        sleep 0.1
    done
    echo "bench: nginx did not start" >&2
    exit 1
}

stop_nginx() {
    kill "$NGINX_PID" 2>/dev/null || true
    wait "$NGINX_PID" 2>/dev/null || true
    NGINX_PID=
}

URL="http://127.0.0.1:$PORT/payload.bin"
declare -A COMMANDS=(
    [qhtool]="$QHTOOL fetch $URL $WORK/out/qhtool.bin"
    [aria2c]="aria2c -q -x10 -s10 -k1M --file-allocation=none --allow-overwrite=true -d $WORK/out -o aria2c.bin $URL"
    [curl]="curl -s -o $WORK/out/curl.bin $URL"
)
TOOLS=(qhtool aria2c curl)

# run_once MODE TOOL [NETNS]: one timed download; appends "wall cpu rss" to a result file.
run_once() {
    local mode=$1 tool=$2 prefix=()
    [[ $# -gt 2 ]] && prefix=(ip netns exec "$3")
    rm -f "$WORK/out/$tool.bin" "$WORK/out/$tool.bin.xml" "$WORK/out/$tool.bin.log" \
        "$WORK/out/$tool.bin.aria2"
    # shellcheck disable=SC2086
    "${prefix[@]}" /usr/bin/time -f "%e %U %S %M" -o "$WORK/time.txt" ${COMMANDS[$tool]} >/dev/null
    local got
    got=$(md5sum < "$WORK/out/$tool.bin" | cut -d' ' -f1)
    [[ "$got" == "$EXPECTED" ]] || { echo "bench: $tool produced a wrong file in $mode" >&2; exit 1; }
    awk '{ printf "%s %.3f %d\n", $1, $2 + $3, $4 }' "$WORK/time.txt" >> "$WORK/$mode.$tool"
}

report() {
    local mode=$1
    python3 - "$WORK" "$mode" "${TOOLS[@]}" <<'PY'
import statistics, sys
work, mode, tools = sys.argv[1], sys.argv[2], sys.argv[3:]
rows = {}
for tool in tools:
    runs = [list(map(float, line.split())) for line in open(f"{work}/{mode}.{tool}")]
    rows[tool] = [statistics.median(r[i] for r in runs) for i in range(3)]
base = rows["aria2c"]
print(f"\nmode: {mode}")
print(f"{'tool':8} {'wall s':>8} {'cpu s':>8} {'rss MiB':>8} {'wall/aria2c':>12} {'cpu/aria2c':>11} {'rss/aria2c':>11}")
for tool, (wall, cpu, rss) in rows.items():
    print(f"{tool:8} {wall:8.3f} {cpu:8.3f} {rss/1024:8.1f} {wall/base[0]:12.2f} "
          f"{(cpu/base[1] if base[1] else float('nan')):11.2f} {rss/base[2]:11.2f}")
PY
}

echo "bench: ${SIZE_MB} MiB, ${RUNS} runs per tool, modes: $MODES"
for mode in $MODES; do
    case $mode in
        unlimited) start_nginx 0 ;;
        per-connection) start_nginx "$CONN_RATE" ;;
        total)
            ip netns add "$NETNS"
            ip netns exec "$NETNS" ip link set lo up
            # The downloader wants a live interface besides loopback: a veth
            # pair whose two ends stay inside the namespace.
            ip netns exec "$NETNS" ip link add qhv0 type veth peer name qhv1
            ip netns exec "$NETNS" ip link set qhv0 up
            ip netns exec "$NETNS" ip link set qhv1 up
            ip netns exec "$NETNS" tc qdisc add dev lo root tbf rate "$TOTAL_RATE" burst 256kb latency 100ms
            start_nginx 0 "$NETNS"
            ;;
        *) echo "bench: unknown mode $mode" >&2; exit 2 ;;
    esac
    for run in $(seq "$RUNS"); do
        # Alternate the order so that no tool always runs on a warm cache.
        if (( run % 2 )); then order=("${TOOLS[@]}"); else order=(curl aria2c qhtool); fi
        for tool in "${order[@]}"; do
            if [[ $mode == total ]]; then run_once "$mode" "$tool" "$NETNS"; else run_once "$mode" "$tool"; fi
        done
    done
    stop_nginx
    [[ $mode == total ]] && ip netns del "$NETNS"
    report "$mode"
done
