# Sourced by run.sh and bench/setup_run_bench.sh: the demo services started
# in the background, and Setup's windows driven with xdotool like a user.
# The sourcing script defines fail MESSAGE and a pids array.

# Points inside the skin's windows (650 wide; 360 high, 560 with the options).
options_link=(556 334)
folder_edit=(265 454)
install_button=(325 188)
start_button=(325 174)
settings_page_height=560

# start_demo_services SERVICES OUT ARGUMENTS...: starts the demo services'
# program with the arguments, its output in OUT; sets port once it listens.
start_demo_services() {
    local services=$1 out=$2
    shift 2
    "$services" --port 0 "$@" >"$out" 2>&1 &
    pids+=($!)
    port=""
    for _ in $(seq 1 50); do
        port=$(sed -n 's/^listening on 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$out")
        [[ -n "$port" ]] && return 0
        sleep 0.1
    done
    fail "the demo services did not start: $(cat "$out")"
}

# start_xvfb FOLDER: a virtual screen whose number goes to FOLDER/display and
# its output to FOLDER/xvfb.out; sets DISPLAY to it.
start_xvfb() {
    local folder=$1
    exec 3>"$folder/display"
    Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp >"$folder/xvfb.out" 2>&1 &
    pids+=($!)
    exec 3>&-
    for _ in $(seq 1 100); do [[ -s "$folder/display" ]] && break; sleep 0.1; done
    [[ -s "$folder/display" ]] || fail "Xvfb did not start: $(cat "$folder/xvfb.out")"
    DISPLAY=":$(head -n1 "$folder/display")"
    export DISPLAY
}

# find_window SECONDS xdotool-search-options...: the first matching visible
# window; nothing when none appears in time.
find_window() {
    local seconds=$1
    shift
    { timeout "$seconds" xdotool search --sync --all --onlyvisible "$@" 2>/dev/null || true; } |
        head -n1
}

click() { xdotool mousemove --window "$1" "$2" "$3" click 1 || fail "cannot click into window $1"; }

# geometry WINDOW: sets X, Y, WIDTH and HEIGHT.
geometry() {
    local text
    text=$(xdotool getwindowgeometry --shell "$1") || fail "window $1 has gone"
    eval "$(grep -E '^(X|Y|WIDTH|HEIGHT)=[0-9]+$' <<<"$text")"
}

# wait_for_height WINDOW HEIGHT: until the window has that height (a page opened).
wait_for_height() {
    local X Y WIDTH HEIGHT
    for _ in $(seq 1 50); do
        geometry "$1"
        [[ "$HEIGHT" == "$2" ]] && return 0
        sleep 0.1
    done
    fail "the window did not become $2 pixels high"
}
