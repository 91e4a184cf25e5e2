#!/usr/bin/env bash
# Builds the benchmarks (Release, in build-bench/), starts its own servers on
# 127.0.0.1, runs every benchmark several times and prints one table: each
# figure as a ratio to a reference measured side by side in the same run, its
# goal, and whether it is met.
#
#   ./bench/run.sh [--runs N] [--readme] [BENCHMARK...]
#
# BENCHMARK is a number 1 to 9 (default: all). --readme also writes the table
# and the command into bench/README.md. Benchmarks are not tests: CI does not
# run them.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD="$ROOT/build-bench"
BIN="$BUILD/bin"
RUNS=11
MIN_STARTUP_RUNS=31
STARTUP_SETTLE_S=0.3
WRITE_README=0
SELECTED=()
# The command as typed, kept across the restart under xvfb-run.
COMMAND_LINE=${VEL_BENCH_COMMAND:-$(echo "./bench/run.sh $*" | sed "s/ *$//")}
export VEL_BENCH_COMMAND="$COMMAND_LINE"

while [ $# -gt 0 ]; do
    case "$1" in
    --runs) RUNS=$2; shift 2 ;;
    --readme) WRITE_README=1; shift ;;
    [1-9]) SELECTED+=("$1"); shift ;;
    *) echo "usage: $0 [--runs N] [--readme] [1-9 ...]" >&2; exit 2 ;;
    esac
done
[ ${#SELECTED[@]} -eq 0 ] && SELECTED=(1 2 3 4 5 6 7 8 9)

BENCH_PACKAGES=(nginx-light curl libarchive-tools valgrind dbus-bin dbus-daemon wrk postgresql)
OPTIONAL_PACKAGES=(linux-perf)

# ---- set-up ------------------------------------------------------------------

install_bench_packages() {
    # shellcheck source=../tools/deps.sh
    source "$ROOT/tools/deps.sh"
    VEL_PACKAGES+=("${BENCH_PACKAGES[@]}")
    vel_install_deps
    local package sudo=()
    [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    for package in "${OPTIONAL_PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}\n' "$package" 2>/dev/null | grep -q '^install ok installed$' ||
            "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q \
                --no-install-recommends "$package" >/dev/null 2>&1 ||
            echo "Optional package $package not installed (only needed for profiling)." >&2
    done
}

build() {
    cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVEL_BUILD_TESTS=OFF \
        -DVEL_BUILD_BENCH=ON -DVEL_WERROR=OFF >/dev/null
    cmake --build "$BUILD" -j"$(nproc)" --target velbench velbench-minimal velbench-replay velbench-unpack \
        velbench-launch velstore-server velstore-makecatalog vdk
}

restart_args() {
    echo --runs "$RUNS"
    [ "$WRITE_README" = 1 ] && echo --readme
    echo "${SELECTED[@]}"
}

if [ -z "${VEL_BENCH_DISPLAY_READY:-}" ]; then
    install_bench_packages
    build
    # The window benchmarks need a screen; without one, a virtual one.
    if [ -z "${DISPLAY:-}" ]; then
        export VEL_BENCH_DISPLAY_READY=1
        cd "$ROOT"
        # shellcheck disable=SC2046
        exec xvfb-run -a -s "-screen 0 1024x768x24" "$ROOT/bench/run.sh" $(restart_args)
    fi
fi
# A desktop session has a session bus. Without one, every Qt program that
# shows text asks for one on its first label (for the accessibility bridge),
# and the bus library tries to start one: milliseconds no user pays.
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] && command -v dbus-run-session >/dev/null; then
    export VEL_BENCH_DISPLAY_READY=1
    cd "$ROOT"
    # shellcheck disable=SC2046
    exec dbus-run-session -- "$ROOT/bench/run.sh" $(restart_args) 2> >(grep -v 'fd limit' >&2)
fi
unset VEL_BENCH_DISPLAY_READY

WORK=$(mktemp -d "${TMPDIR:-/tmp}/velbench.XXXXXX")
RESULTS="$WORK/results"
LOGS="$WORK/logs"
mkdir -p "$RESULTS" "$LOGS"
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
    export XDG_RUNTIME_DIR="$WORK/runtime"
    mkdir -m 700 "$XDG_RUNTIME_DIR"
fi
SERVER_PIDS=()

cleanup() {
    local pid
    for pid in "${SERVER_PIDS[@]}"; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    if [ -n "${VEL_BENCH_KEEP:-}" ]; then
        echo "Kept $WORK" >&2
    else
        rm -rf "$WORK"
    fi
}
trap cleanup EXIT

MiB=$((1024 * 1024))
# The app package of benchmark 1: 256 files of 1 MiB of random data (its
# pictures and programs) and 100 readable files of 100 KiB, a ZIP of 256 MiB.
PACKAGE_RANDOM_FILES=256
PACKAGE_TEXT_FILES=100
PACKAGE_TEXT_BYTES=102400
SLOW_BYTES=$((32 * MiB))
FRONT_LATENCIES_MS=(50 200)
SLOW_RATE=8m
ZIP_FOLDERS=20
ZIP_FILE_BYTES=104858 # 2,000 files of 100 KiB: 200 MiB
ZIP_FILES_PER_FOLDER=100

make_files() {
    echo "Making the benchmark files..." >&2
    local www="$WORK/www" i
    mkdir -p "$www/files" "$www/link" "$WORK/zipsrc"
    make_package "$www/files/package.zip"
    head -c "$SLOW_BYTES" /dev/urandom >"$www/files/slow.data"
    for i in $(seq 0 9); do
        ln -s slow.data "$www/files/slow-$i.bin"
    done
    # Half the folders hold random data, half text: an app's mix of
    # pictures and readable files.
    for i in $(seq -w 0 $((ZIP_FOLDERS - 1))); do
        mkdir -p "$WORK/zipsrc/data$i"
        if [ $((10#$i % 2)) -eq 0 ]; then
            head -c $((ZIP_FILE_BYTES * ZIP_FILES_PER_FOLDER)) /dev/urandom
        else
            readable_text $((ZIP_FILE_BYTES * ZIP_FILES_PER_FOLDER))
        fi | split -b "$ZIP_FILE_BYTES" -d -a 3 - "$WORK/zipsrc/data$i/file"
    done
    (cd "$WORK/zipsrc" && bsdtar --format zip -cf "$www/files/unpack.zip" data*)
    rm -rf "$WORK/zipsrc"
    for name in package.zip unpack.zip $(seq -f 'slow-%g.bin' 0 9); do
        printf "<html><body><a href='/ws/at.php?file=%s'>%s</a></body></html>\n" \
            "$name" "$name" >"$www/link/$name.html"
    done
    "$BIN/velbench" prepare-home --work "$WORK/home" >/dev/null 2>"$LOGS/prepare.log"
}

readable_text() {
    # yes ends on the closed pipe; that is no failure.
    { yes "VelStore benchmark data, line after line of readable text 0123456789" || true; } |
        head -c "$1"
}

# make_package ZIP: the app package, and its SHA-256 (hex and the base64 of a
# Repr-Digest header) in PACKAGE_SHA256 and PACKAGE_DIGEST.
make_package() {
    local src="$WORK/packagesrc" i
    mkdir -p "$src/pictures" "$src/text"
    for i in $(seq -w 1 "$PACKAGE_RANDOM_FILES"); do
        head -c "$MiB" /dev/urandom >"$src/pictures/part$i.bin"
    done
    for i in $(seq -w 1 "$PACKAGE_TEXT_FILES"); do
        readable_text "$PACKAGE_TEXT_BYTES" >"$src/text/notes$i.txt"
    done
    (cd "$src" && bsdtar --format zip -cf "$1" pictures text)
    rm -rf "$src"
    PACKAGE_FILES=$((PACKAGE_RANDOM_FILES + PACKAGE_TEXT_FILES))
    PACKAGE_SHA256=$(sha256sum "$1" | cut -d' ' -f1)
    # shellcheck disable=SC2059
    PACKAGE_DIGEST=$(printf "$(echo "$PACKAGE_SHA256" | sed 's/../\\x&/g')" | base64 -w0)
}

start_nginx() {
    local port conf="$WORK/nginx/nginx.conf"
    port=$("$BIN/velbench" freeport)
    mkdir -p "$WORK/nginx/tmp"
    cat >"$conf" <<EOF
daemon off;
master_process off;
worker_processes 1;
pid $WORK/nginx/nginx.pid;
error_log $WORK/nginx/error.log;
events { worker_connections 256; }
http {
    access_log off;
    sendfile on;
    tcp_nopush on;
    default_type application/octet-stream;
    client_body_temp_path $WORK/nginx/tmp;
    # Only the many small downloads of benchmark 8 are slowed down.
    map \$arg_file \$vel_rate { ~^slow- $SLOW_RATE; default 0; }
    # nginx cannot make the digest header itself: the package's is written
    # here. An empty value sends no header.
    map \$arg_file \$vel_digest { package.zip "sha-256=:$PACKAGE_DIGEST:"; default ""; }
    server {
        listen 127.0.0.1:$port;
        root $WORK/www;
        location = /ws/at.php {
            if (\$arg_file !~ "^[A-Za-z0-9._-]+\$") { return 400; }
            limit_rate \$vel_rate;
            add_header Content-Disposition 'attachment; filename="\$arg_file"';
            add_header Repr-Digest \$vel_digest;
            try_files /files/\$arg_file =404;
        }
    }
}
EOF
    /usr/sbin/nginx -p "$WORK/nginx" -c "$conf" 2>"$LOGS/nginx.log" &
    SERVER_PIDS+=($!)
    NGINX="http://127.0.0.1:$port"
    local tries
    for tries in $(seq 50); do
        curl -sf -o /dev/null "$NGINX/link/package.zip.html" && return 0
        sleep 0.1
    done
    echo "nginx did not start: $(tail -1 "$LOGS/nginx.log")" >&2
    return 1
}

# Starts a demo store server and sets the named variable to its base URL.
start_store() {
    local var=$1 name=$2
    shift 2
    mkdir -p "$WORK/$name"
    "$BIN/velstore-server" --port 0 --db "$WORK/$name/store.db" "$@" \
        >"$WORK/$name/out" 2>"$LOGS/$name.log" &
    SERVER_PIDS+=($!)
    local tries
    for tries in $(seq 300); do
        if [ -s "$WORK/$name/out" ]; then
            printf -v "$var" '%s' "$(head -1 "$WORK/$name/out")"
            return 0
        fi
        sleep 0.1
    done
    echo "the demo store server did not start" >&2
    return 1
}

# ---- measuring ---------------------------------------------------------------

# record KEY VALUE: one sample of a figure.
record() { echo "$2" >>"$RESULTS/$1"; }

# Runs velbench and records its RESULT lines; false when it failed.
velbench() {
    local bench=$1
    shift
    local out
    if ! out=$("$BIN/velbench" "$@" 2>>"$LOGS/$bench.log"); then
        return 1
    fi
    echo "$out" | awk '$1 == "RESULT" { print $2, $3 }' | while read -r key value; do
        record "${KEY_PREFIX:-}$key" "$value"
    done
}

# Seconds of one program run (or to its first frame, with --first-paint).
launch() {
    local key=$1 log=$2
    shift 2
    local out
    out=$("$BIN/velbench-launch" "$@" 2>>"$LOGS/$log.log") || return 1
    record "$key" "$(echo "$out" | awk '$1 == "ELAPSED" { print $2 }')"
}

# record_ratio KEY A B: the last sample of A over the last of B, one run's ratio.
record_ratio() {
    record "$1" "$(calc "$(tail -1 "$RESULTS/$2") / $(tail -1 "$RESULTS/$3")" 4)"
}

median() {
    [ -s "$RESULTS/$1" ] || { echo nan; return; }
    sort -g "$RESULTS/$1" | awk '{ v[NR] = $1 }
        END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# stats KEY: "minimum median maximum count" of its samples.
stats() {
    [ -s "$RESULTS/$1" ] || { echo nan nan nan 0; return; }
    sort -g "$RESULTS/$1" | awk '{ v[NR] = $1 }
        END { m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
              print v[1], m, v[NR], NR }'
}

runs_of() { stats "$1" | awk '{ print $4 }'; }
minimum() { stats "$1" | awk '{ print $1 }'; }
maximum() { stats "$1" | awk '{ print $3 }'; }

# spread KEY [SCALE] [DIGITS] [UNIT]: "median UNIT (min to max)", each times SCALE.
spread() {
    local scale=${2:-1} digits=${3:-3} unit=${4:-}
    stats "$1" | awk -v s="$scale" -v d="$digits" -v u="$unit" '
        { f = "%." d "f"; printf(f "%s (" f " to " f ")", $2 * s, u, $1 * s, $3 * s) }'
}

calc() { awk "BEGIN { printf \"%.${2:-3}f\", $1 }"; }

fail_reason() {
    local log="$LOGS/$1.log"
    if [ -s "$log" ]; then
        grep -v 'XDG_RUNTIME_DIR\|^QStandardPaths' "$log" | tail -1
    else
        echo "${2:-the benchmark failed}"
    fi
}

# The client: DownloadThread from the link page to the installed app, the
# package checked against its digest.
download_client() {
    rm -rf "$WORK/download"
    velbench 1 download --work "$WORK/download" --base "$NGINX" \
        --link "$NGINX/link/package.zip.html" --files "$PACKAGE_FILES" || return 1
    rm -rf "$WORK/download"
    record download_rss_growth_kib "$(calc "$(tail -1 "$RESULTS/download_rss_peak_kib") - \
        $(tail -1 "$RESULTS/download_rss_before_kib")" 0)"
}

# The same job by hand: curl -o, sha256sum -c, bsdtar -xf, one after the
# other, each timed as a whole process.
download_reference() {
    local zip="$WORK/curl/package.zip" folder="$WORK/curl/app" check="$WORK/curl/package.sha256"
    rm -rf "$WORK/curl"
    mkdir -p "$folder"
    echo "$PACKAGE_SHA256  $zip" >"$check"
    launch curl_s 1 -- /usr/bin/curl -sf -o "$zip" "$NGINX/ws/at.php?file=package.zip" &&
        launch sha256sum_s 1 -- /usr/bin/sha256sum --quiet -c "$check" &&
        launch bsdtar_package_s 1 -- /usr/bin/bsdtar -xf "$zip" -C "$folder" || return 1
    rm -rf "$WORK/curl"
    record reference_s "$(calc "$(tail -1 "$RESULTS/curl_s") + $(tail -1 "$RESULTS/sha256sum_s") + \
        $(tail -1 "$RESULTS/bsdtar_package_s")" 4)"
    record reference_unchecked_s "$(calc "$(tail -1 "$RESULTS/curl_s") + \
        $(tail -1 "$RESULTS/bsdtar_package_s")" 4)"
}

bench_download() {
    local run
    # Alternating order: the disk is still busy with the files the run
    # before wrote and removed, so neither side always goes second.
    for run in $(seq "$RUNS"); do
        if [ $((run % 2)) = 1 ]; then
            download_client && download_reference || return 1
        else
            download_reference && download_client || return 1
        fi
        record_ratio download_ratio download_s reference_s
        record_ratio download_unchecked_ratio download_s reference_unchecked_s
    done
}

unpack_client() {
    mkdir -p "$2"
    launch unpack_s 2 -- "$BIN/velbench-unpack" "$1" "$2" || return 1
    rm -rf "$2"
}

unpack_reference() {
    mkdir -p "$2"
    launch bsdtar_s 2 -- /usr/bin/bsdtar -xf "$1" -C "$2" || return 1
    rm -rf "$2"
}

bench_unpack() {
    local run zip="$WORK/www/files/unpack.zip" target="$WORK/unpacked"
    rm -rf "$target"
    # Alternating order, as for the download.
    for run in $(seq "$RUNS"); do
        if [ $((run % 2)) = 1 ]; then
            unpack_client "$zip" "$target" && unpack_reference "$zip" "$target" || return 1
        else
            unpack_reference "$zip" "$target" && unpack_client "$zip" "$target" || return 1
        fi
        record_ratio unpack_ratio unpack_s bsdtar_s
    done
}

bench_startup() {
    local run
    # One of each first, so that all start from warm caches. The first also
    # keeps its first frame for velbench-replay.
    "$BIN/velbench-launch" --first-paint --cwd "$WORK/home" -- "$BIN/velbench" startup \
        --copy-window "$WORK/window.copy" --grab "$WORK/first-frame.png" >/dev/null \
        2>>"$LOGS/3.log" || return 1
    "$BIN/velbench-launch" --first-paint -- "$BIN/velbench-minimal" >/dev/null 2>>"$LOGS/3.log"
    "$BIN/velbench-launch" --first-paint -- "$BIN/velbench-replay" "$WORK/window.copy" \
        >/dev/null 2>>"$LOGS/3.log" || return 1
    mkdir -p "$WORK/empty-home"
    cp "$WORK/home/VelStore.ini" "$WORK/empty-home/"
    # A start takes a tenth of a second and one start differs from the next
    # by a third: many runs, each turn in a new random order. A program
    # started right after another one is 20 to 30 ms slower here, because
    # the X server and the kernel are still busy with the one before, which
    # hides what the program itself costs; so each starts on a settled
    # machine, as a user's does.
    local runs=$((RUNS * 2 > MIN_STARTUP_RUNS ? RUNS * 2 : MIN_STARTUP_RUNS)) program
    for run in $(seq "$runs"); do
        for program in $(shuf -e client empty minimal label replay bare picture); do
            sleep "$STARTUP_SETTLE_S"
            startup_run "$program" || return 1
        done
        # Each turn's own ratios: the load of the machine drifts from one
        # turn to the next, and both sides of a turn share it.
        for program in startup startup_empty minimal_label replay replay_bare replay_picture; do
            record_ratio "${program}_ratio" "${program}_s" minimal_s
        done
    done
}

# The client with 45 apps and, for where the time goes, without any; the
# minimal window and the same with a label; the client's first frame rebuilt
# from plain Qt widgets, its main window alone, and that showing a picture
# of the first frame.
startup_run() {
    case "$1" in
    client) launch startup_s 3 --first-paint --cwd "$WORK/home" -- "$BIN/velbench" startup ;;
    empty) launch startup_empty_s 3 --first-paint --cwd "$WORK/empty-home" -- "$BIN/velbench" startup ;;
    minimal) launch minimal_s 3 --first-paint -- "$BIN/velbench-minimal" ;;
    label) launch minimal_label_s 3 --first-paint -- "$BIN/velbench-minimal" --label ;;
    replay) launch replay_s 3 --first-paint -- "$BIN/velbench-replay" "$WORK/window.copy" ;;
    bare)
        launch replay_bare_s 3 --first-paint -- "$BIN/velbench-replay" "$WORK/window.copy" \
            --empty MainWindow
        ;;
    picture)
        launch replay_picture_s 3 --first-paint -- "$BIN/velbench-replay" "$WORK/window.copy" \
            --empty MainWindow --picture "$WORK/first-frame.png"
        ;;
    esac
}

bench_frontpage() {
    local run latency
    for run in $(seq "$RUNS"); do
        for latency in "${FRONT_LATENCIES_MS[@]}"; do
            KEY_PREFIX="l${latency}_" velbench 4 frontpage --work "$WORK/front" \
                --base "${STORE_AT[$latency]}" ${VEL_BENCH_TRACE:+--trace} || return 1
            record "l${latency}_frontpage_ratio" "$(calc "$(tail -1 "$RESULTS/l${latency}_frontpage_s") / \
                (3 * $(tail -1 "$RESULTS/l${latency}_roundtrip_s"))" 4)"
            record "l${latency}_frontpage_first_ratio" "$(calc \
                "$(tail -1 "$RESULTS/l${latency}_frontpage_first_s") / \
                (3 * $(tail -1 "$RESULTS/l${latency}_roundtrip_s"))" 4)"
        done
    done
}

bench_storexml() {
    local run
    for run in $(seq "$RUNS"); do
        velbench 5 storexml --work "$WORK/storexml" || return 1
        record_ratio storexml_ratio storexml_large_us storexml_small_us
    done
}

# The floor of the file format, in runs of its own (see bench/storexmlbench.cpp).
bench_storexml_floor() {
    local run
    for run in $(seq "$RUNS"); do
        velbench 5 storexml-floor --work "$WORK/storexml-floor" || return 1
        record_ratio storexml_floor_ratio storexml_load_us storexml_floor_us
    done
}

bench_idle() {
    local run
    for run in $(seq "$RUNS"); do
        (cd "$WORK/home" && velbench 6 idle --ms 4000) || return 1
    done
}

bench_memory() {
    local run
    for run in $(seq "$RUNS"); do
        velbench 7 memory --work "$WORK/memory" --base "$STORE_FAST" || return 1
        record memory_growth_kib "$(calc "$(tail -1 "$RESULTS/memory_last_kib") - \
            $(tail -1 "$RESULTS/memory_first_kib")" 0)"
    done
}

bench_responsiveness() {
    local run
    for run in $(seq "$RUNS"); do
        rm -rf "$WORK/busy"
        velbench 8 responsiveness --work "$WORK/busy" --base "$NGINX" ${VEL_BENCH_TRACE:+--trace} ||
            return 1
    done
}

SCALE_SECONDS=5
SCALE_INSTANCES=(1 2 4)

bench_storescale() {
    local run out
    for run in $(seq "$RUNS"); do
        rm -rf "$WORK/scale"
        mkdir -p "$WORK/scale"
        # Alternating order, so that a machine getting busier or quieter
        # does not always favour the same count.
        local order=("${SCALE_INSTANCES[@]}")
        [ $((run % 2)) = 0 ] && order=($(printf '%s\n' "${SCALE_INSTANCES[@]}" | tac))
        out=$("$ROOT/bench/storescale.sh" "$BIN" "$WORK/scale" "$SCALE_SECONDS" \
            "${order[@]}" 2>>"$LOGS/9.log") || return 1
        echo "$out" | awk '$1 == "RESULT" { print $2, $3 }' | while read -r key value; do
            record "$key" "$value"
        done
        record scale_ratio "$(calc "$(tail -1 "$RESULTS/scale_2_per_s") / \
            $(tail -1 "$RESULTS/scale_1_per_s")" 3)"
    done
}

# ---- the table ---------------------------------------------------------------

ROWS=()
row() { ROWS+=("$(printf '| %s | %s | %s | %s | %s | %s | %s | %s |' "$@")"); }
not_measured() { row "$1" "$2" "" "not measured" "" "" "$3" "no: $4"; }
met() { awk "BEGIN { exit !($1) }" && echo yes || echo NO; }

# Cells show the median and, in brackets, the smallest and largest run; a
# ratio is each run's own, with its median checked against the goal unless
# the row says otherwise.
report_download() {
    local ratio growth
    ratio=$(median download_ratio)
    row 1 "256 MiB ZIP package from nginx: DownloadThread from the link page, SHA-256 checked, installed" \
        "$(runs_of download_ratio)" "$(spread download_s 1 3 " s")" \
        "curl -o, sha256sum -c, bsdtar -xf: $(spread reference_s 1 3 " s")" \
        "time $(spread download_ratio 1 2)" "<= 1.0" "$(met "$ratio <= 1.0")"
    row 1 "... (for the analysis) the same, its check included, against curl -o and bsdtar -xf alone (no check)" \
        "$(runs_of download_unchecked_ratio)" "$(spread download_s 1 3 " s")" \
        "$(spread reference_unchecked_s 1 3 " s")" "time $(spread download_unchecked_ratio 1 2)" "" "info"
    row 1 "... (for the analysis) of the reference's time, sha256sum -c; the client hashes on the file's writer thread as the blocks arrive" \
        "$(runs_of sha256sum_s)" "" "sha256sum -c: $(spread sha256sum_s 1 3 " s")" "" "" "info"
    growth=$(calc "$(maximum download_rss_growth_kib) / 1024" 1)
    row 1 "... its peak memory during the transfer, every run" \
        "$(runs_of download_rss_growth_kib)" "+$(spread download_rss_growth_kib 0.0009765625 1 " MiB")" \
        "RSS before it" "largest +$growth MiB" "<= 32 MiB" "$(met "$growth <= 32")"
}

report_unpack() {
    local ratio
    ratio=$(median unpack_ratio)
    row 2 "unpacking a 200 MiB ZIP of 2,000 files, whole processes (velbench-unpack: ZipUnpacker)" \
        "$(runs_of unpack_ratio)" "$(spread unpack_s 1 3 " s")" \
        "bsdtar -xf: $(spread bsdtar_s 1 3 " s")" "time $(spread unpack_ratio 1 2)" "<= 1.05" \
        "$(met "$ratio <= 1.05")"
}

startup_info_row() {
    row 3 "... (for the analysis) $2" "$(runs_of "${1}_ratio")" "$(spread "${1}_s" 1000 1 " ms")" \
        "minimal window" "time $(spread "${1}_ratio" 1 2)" "" "info"
}

report_startup() {
    local ratio
    ratio=$(median startup_ratio)
    row 3 "start-up, 45 apps in store.xml, to the first painted frame" "$(runs_of startup_ratio)" \
        "$(spread startup_s 1000 1 " ms")" \
        "minimal 675x500 window: $(spread minimal_s 1000 1 " ms")" \
        "time $(spread startup_ratio 1 2)" "<= 1.5" "$(met "$ratio <= 1.5")"
    startup_info_row startup_empty "the same with an empty store.xml"
    startup_info_row minimal_label "the minimal window with one text label"
    startup_info_row replay "the client's first frame alone: its widgets rebuilt as plain Qt widgets (velbench-replay)"
    startup_info_row replay_bare "the same without any widget in the main window: the client's libraries and font worker, an empty window"
    startup_info_row replay_picture "that empty window showing a picture of the client's first frame, decoded on a worker: the same pixels"
}

report_frontpage() {
    local latency ratio
    for latency in "${FRONT_LATENCIES_MS[@]}"; do
        ratio=$(median "l${latency}_frontpage_ratio")
        row 4 "front page, $latency ms latency: Store to the last of 10 icons painted" \
            "$(runs_of "l${latency}_frontpage_ratio")" "$(spread "l${latency}_frontpage_s" 1000 1 " ms")" \
            "3 round trips of $(spread "l${latency}_roundtrip_s" 1000 1 " ms")" \
            "time $(spread "l${latency}_frontpage_ratio" 1 2)" "<= 1.1" "$(met "$ratio <= 1.1")"
        row 4 "... (for the analysis) the first of the run's five visits, before the pictures' connections are open" \
            "$(runs_of "l${latency}_frontpage_first_ratio")" \
            "$(spread "l${latency}_frontpage_first_s" 1000 1 " ms")" "3 round trips" \
            "time $(spread "l${latency}_frontpage_first_ratio" 1 2)" "" "info"
    done
}

report_storexml() {
    local ratio
    ratio=$(median storexml_ratio)
    row 5 "StoreXml load + save, 10,000 records, per record" "$(runs_of storexml_ratio)" \
        "$(spread storexml_large_us 1 2 " us")" "100 records: $(spread storexml_small_us 1 2 " us")" \
        "cost $(spread storexml_ratio 1 2)" "<= 1.5" "$(met "$ratio <= 1.5")"
    local heap
    heap=$(median storexml_heap_bytes_per_record)
    row 5 "... heap a loaded registry of 10,000 records holds, per record" \
        "$(runs_of storexml_heap_bytes_per_record)" "$(spread storexml_heap_bytes_per_record 1 0 " bytes")" \
        "2 KiB" "$(calc "$heap / 2048" 2)" "<= 1" "$(met "$heap <= 2048")"
}

report_storexml_floor() {
    local ratio
    ratio=$(median storexml_floor_ratio)
    row 5 "StoreXml load, 10,000 records, per record" "$(runs_of storexml_floor_ratio)" \
        "$(spread storexml_load_us 1 2 " us")" \
        "the format's floor (read, Base64 twice, QXmlStreamReader): $(spread storexml_floor_us 1 2 " us")" \
        "cost $(spread storexml_floor_ratio 1 2)" "<= 2" "$(met "$ratio <= 2")"
}

report_idle() {
    local home cq
    home=$(median idle_home_pct)
    cq=$(median idle_cq_pct)
    row 6 "CPU while idle: home grid" "$(runs_of idle_home_pct)" "$(spread idle_home_pct 1 2 " %")" \
        "one core" "$(calc "$home" 2) %" "<= 0.5 %" "$(met "$home <= 0.5")"
    row 6 "CPU while idle: CQ page, simulated headset" "$(runs_of idle_cq_pct)" \
        "$(spread idle_cq_pct 1 2 " %")" "one core" "$(calc "$cq" 2) %" "<= 2 %" "$(met "$cq <= 2")"
}

report_memory() {
    local growth
    growth=$(calc "$(maximum memory_growth_kib) / 1024" 1)
    row 7 "memory after 20 different store pages (list pages, categories, detail pages with screenshots), each time back home, every run" \
        "$(runs_of memory_growth_kib)" "+$(spread memory_growth_kib 0.0009765625 1 " MiB")" \
        "after the first: $(spread memory_first_kib 0.0009765625 1 " MiB")" "largest +$growth MiB" \
        "<= 10 MiB" "$(met "$growth <= 10")"
}

report_responsiveness() {
    local gap direct how="started through MainView::downloadApp"
    gap=$(median tick_gap_ms)
    direct=$(grep -vc '^1' "$RESULTS/via_main_view" || true)
    [ "$direct" = 0 ] ||
        how="$direct of $RUNS runs as DownloadThreads on home-grid tiles: MainView::downloadApp took no download"
    row 8 "longest gap of a 10 ms timer, 10 downloads + 1 unpack ($how)" "$(runs_of tick_gap_ms)" \
        "$(spread tick_gap_ms 1 1 " ms")" "10 ms" "$(calc "$gap / 10" 1)x" "<= 50 ms" \
        "$(met "$gap <= 50")"
}

report_storescale() {
    local n failures
    for n in "${SCALE_INSTANCES[@]}"; do
        failures=$(awk '{ s += $1 } END { print s + 0 }' "$RESULTS/scale_${n}_failures")
        row 9 "sign-in plus front page per second, $n instance(s) on PostgreSQL behind nginx (min / median / max; $failures failed answers)" \
            "$(runs_of "scale_${n}_per_s")" "$(calc "$(minimum "scale_${n}_per_s")" 1) / $(calc "$(median "scale_${n}_per_s")" 1) / $(calc "$(maximum "scale_${n}_per_s")" 1) per s" \
            "" "" "" "info"
    done
    local ratio
    ratio=$(median scale_ratio)
    row 9 "... 2 instances against 1 (min / median / max of the runs' ratios)" "$(runs_of scale_ratio)" \
        "$(calc "$(minimum scale_ratio)" 2) / $(calc "$ratio" 2) / $(calc "$(maximum scale_ratio)" 2)" \
        "1 instance" "$(calc "$ratio" 2)x" ">= 1.8x" "$(met "$ratio >= 1.8")"
}

declare -A TITLES=(
    [1]="DownloadThread vs curl" [2]="unpacking vs bsdtar" [3]="start-up to the first frame"
    [4]="store front page" [5]="StoreXml per record" [6]="idle CPU"
    [7]="memory over store pages" [8]="window responsiveness during downloads"
    [9]="store instances behind nginx")
declare -A RUNNERS=(
    [1]=bench_download [2]=bench_unpack [3]=bench_startup [4]=bench_frontpage
    [5]="bench_storexml bench_storexml_floor" [6]=bench_idle [7]=bench_memory [8]=bench_responsiveness
    [9]=bench_storescale)
declare -A REPORTERS=(
    [1]=report_download [2]=report_unpack [3]=report_startup [4]=report_frontpage
    [5]="report_storexml report_storexml_floor" [6]=report_idle [7]=report_memory [8]=report_responsiveness
    [9]=report_storescale)

# ---- main --------------------------------------------------------------------

make_files
start_nginx
STORE_FAST=""
declare -A STORE_AT=()
for n in "${SELECTED[@]}"; do
    case "$n" in
    4)
        for latency in "${FRONT_LATENCIES_MS[@]}"; do
            [ -n "${STORE_AT[$latency]:-}" ] ||
                start_store "STORE_AT[$latency]" "store-$latency" --latency-ms "$latency"
        done
        ;;
    7) [ -n "$STORE_FAST" ] || start_store STORE_FAST store-fast ;;
    esac
done

for n in "${SELECTED[@]}"; do
    echo "Benchmark $n: ${TITLES[$n]} ($RUNS runs)..." >&2
    read -ra runners <<<"${RUNNERS[$n]}"
    read -ra reporters <<<"${REPORTERS[$n]}"
    for k in "${!runners[@]}"; do
        if ${runners[$k]}; then
            ${reporters[$k]}
        else
            not_measured "$n" "${TITLES[$n]}" "" "$(fail_reason "$n")"
        fi
    done
done

TABLE=$(
    echo "| # | what | runs | VelStore | reference | figure | goal | met |"
    echo "|---|---|---|---|---|---|---|---|"
    printf '%s\n' "${ROWS[@]}"
)
SUMMARY="Command: \`$COMMAND_LINE\`; each cell the median of its runs (smallest to largest); $(nproc) cores, $(date -u +%Y-%m-%d)."
echo
echo "$TABLE"
echo
echo "$SUMMARY"
printf '%s\n\n%s\n' "$TABLE" "$SUMMARY" >"$BUILD/bench-results.md"

if [ "$WRITE_README" = 1 ]; then
    readme="$ROOT/bench/README.md"
    awk -v table="$BUILD/bench-results.md" '
        /<!-- results -->/ { print; while ((getline line < table) > 0) print line; skip = 1; next }
        /<!-- \/results -->/ { skip = 0 }
        !skip { print }' "$readme" >"$readme.new" && mv "$readme.new" "$readme"
    echo "Wrote the table into bench/README.md." >&2
fi
