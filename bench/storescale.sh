#!/usr/bin/env bash
# Benchmark 9: sign-in plus front page per second with 1, 2 and 4 server
# instances on one PostgreSQL database behind nginx (round robin). A private
# cluster in a temporary folder, run by an unprivileged user; everything on
# 127.0.0.1. Prints "RESULT scale_<n>_per_s <cycles per second>" and
# "RESULT scale_<n>_failures <count>" for each count of instances.
#
#   bench/storescale.sh BIN_DIR WORK_DIR SECONDS INSTANCES...
set -euo pipefail

BIN=$1 WORK=$2 SECONDS_PER_RUN=$3
shift 3
HERE=$(cd "$(dirname "$0")" && pwd)
PG_BIN=/usr/lib/postgresql/15/bin
# Each instance gets the same small share of the machine, so that adding
# instances adds capacity and the figure shows how the store scales out.
WORKERS_PER_INSTANCE=2
WRK_THREADS=2
WRK_CONNECTIONS=16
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

start_cluster() {
    mkdir -p "$PG_DATA"
    [ "$(id -u)" -eq 0 ] && chown nobody:nogroup "$PG_ROOT" "$PG_DATA"
    PG_PORT=$(free_port)
    as_owner "$PG_BIN/initdb" -D "$PG_DATA" -U velstore --auth=trust --no-sync --locale=C \
        -E UTF8 >"$WORK/initdb.log" 2>&1 || { cat "$WORK/initdb.log" >&2; return 1; }
    as_owner "$PG_BIN/pg_ctl" -D "$PG_DATA" -l "$PG_DATA/log" -w -o \
        "-p $PG_PORT -k $PG_DATA -c listen_addresses=127.0.0.1 -c max_connections=100" \
        start >/dev/null
    "$PG_BIN/createdb" -h 127.0.0.1 -p "$PG_PORT" -U velstore velstore
    DATABASE="postgresql://velstore@127.0.0.1:$PG_PORT/velstore"
}

# Starts one instance and sets ADDRESS to its address (the first line it
# writes). Not run in a subshell: the instance's pid must reach PIDS.
start_instance() {
    local out="$WORK/instance-$1.out"
    # A file left by the count before would give its dead address.
    rm -f "$out"
    "$BIN/velstore-server" --port 0 --database "$DATABASE" --files-dir "$WORK/files" \
        --workers "$WORKERS_PER_INSTANCE" >"$out" 2>"$WORK/instance-$1.log" &
    PIDS+=($!)
    local tries
    for tries in $(seq 300); do
        if [ -s "$out" ]; then
            ADDRESS=$(head -1 "$out")
            return 0
        fi
        sleep 0.1
    done
    echo "velstore-server did not start: $(tail -1 "$WORK/instance-$1.log")" >&2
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
    /usr/sbin/nginx -e "$folder/error.log" -p "$folder" -c "$folder/nginx.conf" &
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
        start_instance "$i"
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
    [ -n "$token" ] || { echo "no sign-in through nginx" >&2; return 1; }
    out=$(wrk -t"$WRK_THREADS" -c"$WRK_CONNECTIONS" -d"${SECONDS_PER_RUN}s" \
        -s "$HERE/storescale.lua" "$front" -- demo demo alice "$token")
    # Three requests make one sign-in plus front page.
    echo "RESULT scale_${count}_per_s $(echo "$out" | awk '/^Requests\/sec:/ { printf "%.2f", $2 / 3 }')"
    echo "RESULT scale_${count}_failures $(echo "$out" | awk '/^FAILURES/ { print $2 }')"
    stop_all
}

start_cluster
"$BIN/velstore-makecatalog" "$WORK/files"
# The first instance seeds the database; the measured runs start on a
# seeded one.
start_instance seed
stop_all
for count in "$@"; do
    measure "$count"
done
