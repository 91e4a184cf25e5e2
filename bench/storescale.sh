#!/usr/bin/env bash
# Benchmark 9: sign-in plus front page per second with 1, 2 and 4 server
# instances on one PostgreSQL database behind nginx (round robin). A private
# cluster in a temporary folder, run by an unprivileged user; everything on
# 127.0.0.1. Prints "RESULT scale_<n>_per_s <cycles per second>" and
# "RESULT scale_<n>_failures <count>" for each count of instances.
#
#   bench/storescale.sh BIN_DIR WORK_DIR SECONDS INSTANCES...
#
# Every instance gets the same share of the machine: within the cores the
# script may run on (its affinity, e.g. under taskset), instance k is pinned
# to cores of its own, and nginx, wrk and PostgreSQL share the rest. So the
# figure shows what another instance adds, not how the scheduler spreads them.
set -euo pipefail

BIN=$1 WORK=$2 SECONDS_PER_RUN=$3
shift 3
HERE=$(cd "$(dirname "$0")" && pwd)
PG_BIN=/usr/lib/postgresql/15/bin
# Cores kept for nginx, wrk and PostgreSQL together.
SHARED_CORES_MIN=3
MIN_WORKERS_PER_INSTANCE=2
WRK_THREADS=2
WRK_CONNECTIONS=16
# An instance prints its address within this many tenths of a second.
START_TENTHS=600
LOG_TAIL_LINES=20
PIDS=()
# Apart from WORK, whose parents the unprivileged user may not enter.
PG_ROOT=$(mktemp -d "${TMPDIR:-/tmp}/velstore-pg.XXXXXX")
PG_DATA="$PG_ROOT/data"

as_owner() {
    if [ "$(id -u)" -eq 0 ]; then
        setpriv --reuid=nobody --regid=nogroup --clear-groups -- "$@"
    else
        "$@"
    fi
}

stop_all() {
    local pid
    for pid in "${PIDS[@]}"; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    PIDS=()
}

cleanup() {
    stop_all
    [ -f "$PG_DATA/postmaster.pid" ] &&
        as_owner "$PG_BIN/pg_ctl" -D "$PG_DATA" -m fast -w stop >/dev/null 2>&1
    rm -rf "$PG_ROOT"
}
trap cleanup EXIT

free_port() { "$BIN/velbench" freeport; }

# The cores this process may run on, one a line ("8-11,13" gives 8 9 10 11 13).
allowed_cores() {
    local list part
    list=$(awk '/^Cpus_allowed_list:/ { print $2 }' /proc/self/status)
    for part in ${list//,/ }; do
        seq "${part%-*}" "${part#*-}"
    done
}

# Sets INSTANCE_CORES (one list for each instance slot), SHARED_CORES and
# WORKERS for the largest count of instances.
plan_cores() {
    local most=$1 cores per k
    mapfile -t cores < <(allowed_cores)
    INSTANCE_CORES=()
    SHARED_CORES=""
    WORKERS=$MIN_WORKERS_PER_INSTANCE
    if [ "${#cores[@]}" -lt $((most + SHARED_CORES_MIN)) ]; then
        echo "storescale: only ${#cores[@]} cores for $most instances and nginx, wrk and" \
            "PostgreSQL: nothing pinned, so the instances share the cores" >&2
        return 0
    fi
    per=$(((${#cores[@]} - SHARED_CORES_MIN) / most))
    if [ "$per" -gt "$WORKERS" ]; then WORKERS=$per; fi
    for k in $(seq 0 $((most - 1))); do
        INSTANCE_CORES+=("$(IFS=,; echo "${cores[*]:$((k * per)):$per}")")
    done
    SHARED_CORES=$(IFS=,; echo "${cores[*]:$((most * per))}")
    echo "storescale: instances on cores ${INSTANCE_CORES[*]}; nginx, wrk and PostgreSQL" \
        "on $SHARED_CORES; $WORKERS workers each" >&2
}

# Sets PIN to the command prefix that runs a program on the given cores
# (none: all of them). A prefix, not a function: a program started with "&"
# must be the process whose pid the script keeps and stops.
pin_to() {
    PIN=()
    [ -z "$1" ] || PIN=(taskset -c "$1")
}

# The last lines of a log, for a message.
log_tail() {
    echo "--- $2 ($1), last lines:"
    if [ -s "$1" ]; then
        tail -n "$LOG_TAIL_LINES" "$1"
    else
        echo "(empty)"
    fi
}

start_cluster() {
    mkdir -p "$PG_DATA"
    [ "$(id -u)" -eq 0 ] && chown nobody:nogroup "$PG_ROOT" "$PG_DATA"
    PG_PORT=$(free_port)
    as_owner "$PG_BIN/initdb" -D "$PG_DATA" -U velstore --auth=trust --no-sync --locale=C \
        -E UTF8 >"$WORK/initdb.log" 2>&1 || { cat "$WORK/initdb.log" >&2; return 1; }
    # Its server processes inherit the cores of pg_ctl.
    pin_to "$SHARED_CORES"
    as_owner "${PIN[@]}" "$PG_BIN/pg_ctl" -D "$PG_DATA" -l "$PG_DATA/log" -w -o \
        "-p $PG_PORT -k $PG_DATA -c listen_addresses=127.0.0.1 -c max_connections=100" \
        start >/dev/null || {
        log_tail "$PG_DATA/log" "PostgreSQL's log" >&2
        echo "PostgreSQL did not start on port $PG_PORT" >&2
        return 1
    }
    "$PG_BIN/createdb" -h 127.0.0.1 -p "$PG_PORT" -U velstore velstore
    DATABASE="postgresql://velstore@127.0.0.1:$PG_PORT/velstore"
}

# Starts one instance on the given cores and sets ADDRESS to its address
# (the first line it writes). Not run in a subshell: the instance's pid must
# reach PIDS. When it does not start, says why: its exit status or that it
# is still starting, the command, and the ends of its log and the database's.
start_instance() {
    local name=$1 cores=$2
    local out="$WORK/instance-$name.out" log="$WORK/instance-$name.log"
    local command=("$BIN/velstore-server" --port 0 --database "$DATABASE"
        --files-dir "$WORK/files" --workers "$WORKERS")
    # A file left by the count before would give its dead address.
    rm -f "$out"
    pin_to "$cores"
    "${PIN[@]}" "${command[@]}" >"$out" 2>"$log" &
    local pid=$! tenth status=0 how
    PIDS+=("$pid")
    for tenth in $(seq "$START_TENTHS"); do
        if [ -s "$out" ]; then
            ADDRESS=$(head -1 "$out")
            return 0
        fi
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$pid" 2>/dev/null; then
        how="still starting after $((START_TENTHS / 10)) s"
    else
        wait "$pid" || status=$?
        how="exit status $status"
        [ "$status" -gt 128 ] && how="killed by SIG$(kill -l $((status - 128)))"
    fi
    # The server's own message, or else the log's last line that says something.
    local reason
    reason=$(grep '^velstore-server: ' "$log" | tail -1 || true)
    [ -n "$reason" ] ||
        reason=$(grep -v 'XDG_RUNTIME_DIR' "$log" | grep -v '^[[:space:]]*$' | tail -1 || true)
    {
        echo "velstore-server instance $name ($how): ${cores:+taskset -c $cores }${command[*]}"
        log_tail "$log" "its log"
        log_tail "$PG_DATA/log" "PostgreSQL's log"
        # The last line is the reason the table shows.
        echo "velstore-server did not start ($how): ${reason:-its log is empty}"
    } >&2
    return 1
}

start_proxy() {
    local port=$1
    shift
    local folder="$WORK/nginx" servers="" address
    mkdir -p "$folder"
    for address in "$@"; do
        servers+="        server ${address#http://};"$'\n'
    done
    local user=""
    [ "$(id -u)" -eq 0 ] && user="user nobody nogroup;"
    cat >"$folder/nginx.conf" <<CONF
$user
daemon off;
worker_processes 2;
pid $folder/nginx.pid;
error_log $folder/error.log;
events { worker_connections 1024; }
http {
    access_log off;
    client_body_temp_path $folder/body;
    proxy_temp_path $folder/proxy;
    fastcgi_temp_path $folder/fastcgi;
    uwsgi_temp_path $folder/uwsgi;
    scgi_temp_path $folder/scgi;
    upstream store {
$servers        keepalive 32;
    }
    server {
        listen 127.0.0.1:$port;
        location / {
            proxy_pass http://store;
            proxy_http_version 1.1;
            proxy_set_header Connection "";
        }
    }
}
CONF
    pin_to "$SHARED_CORES"
    "${PIN[@]}" /usr/sbin/nginx -e "$folder/error.log" -p "$folder" -c "$folder/nginx.conf" &
    PIDS+=($!)
}

sign_in() {
    curl -sf -H 'Content-Type: text/xml' --data-binary \
        "<methodCall><methodName>WS_Authenticate</methodName><params><param><value><struct><item><name>userid</name><value><string>$2</string></value></item><item><name>password</name><value><string>$3</string></value></item></struct></value></param></params></methodCall>" \
        "$1/ws/server.php" | sed -n 's:.*<name>token</name>.*::;/<value>[0-9a-f]\{48\}<\/value>/s:.*<value>\(.*\)</value>.*:\1:p'
}

measure() {
    local count=$1 i addresses=() port front token out
    for i in $(seq "$count"); do
        start_instance "$i" "${INSTANCE_CORES[$((i - 1))]:-}"
        addresses+=("$ADDRESS")
    done
    port=$(free_port)
    start_proxy "$port" "${addresses[@]}"
    front="http://127.0.0.1:$port"
    for i in $(seq 50); do
        curl -sf -o /dev/null "$front/" && break
        sleep 0.1
    done
    token=$(sign_in "$front" alice wonderland)
    if [ -z "$token" ]; then
        log_tail "$WORK/nginx/error.log" "nginx's error log" >&2
        echo "no sign-in through nginx at $front" >&2
        return 1
    fi
    pin_to "$SHARED_CORES"
    out=$("${PIN[@]}" wrk -t"$WRK_THREADS" -c"$WRK_CONNECTIONS" -d"${SECONDS_PER_RUN}s" \
        -s "$HERE/storescale.lua" "$front" -- demo demo alice "$token")
    # Three requests make one sign-in plus front page.
    echo "RESULT scale_${count}_per_s $(echo "$out" | awk '/^Requests\/sec:/ { printf "%.2f", $2 / 3 }')"
    echo "RESULT scale_${count}_failures $(echo "$out" | awk '/^FAILURES/ { print $2 }')"
    stop_all
}

most=1
for count in "$@"; do
    if [ "$count" -gt "$most" ]; then most=$count; fi
done
plan_cores "$most"
start_cluster
"$BIN/velstore-makecatalog" "$WORK/files"
# The first instance seeds the database; the measured runs start on a
# seeded one.
start_instance seed "${INSTANCE_CORES[0]:-}"
stop_all
for count in "$@"; do
    measure "$count"
done
