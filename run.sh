#!/usr/bin/env bash
# Builds VelStore and the demo store, starts the store on a free port of
# 127.0.0.1 and runs VelStore against it from demo/, the client's folder.
#
#   ./run.sh                 the demo
#   ./run.sh --offer-update  the store also offers a newer VelStore (a copy
#                            of this build), which the client downloads and
#                            installs over itself with VelUpdate.exe
#   ./run.sh --demo-dir DIR  uses DIR instead of demo/
#   ./run.sh -- OPTION...    passes the options after "--" to the store,
#                            e.g. -- --rate-bytes-per-sec 50000 to watch
#                            downloads progress (server/README.md)
#
# demo/ is laid out like an installed client: VelStore, libvdk.so,
# VelUpdate.exe and the user guide (copied from the build at every start),
# VelStore.ini, store.xml, and Apps/ with the installed apps. demo/store/
# keeps the store's database and files: purchases, ratings, downloads.
# The store stops when VelStore quits (also after a client update, once the
# restarted client quits).
set -euo pipefail
CALLER_DIR=$(pwd)
cd "$(dirname "$0")"
source tools/deps.sh

ROOT=$(pwd)
BUILD="$ROOT/build-run"
WORK="$ROOT/demo"
CLIENT_FILES=(VelStore libvdk.so VelUpdate.exe)
# Opened by Help and F1 from the client's folder; made at build time.
GUIDE_FILE=VelStore_UserGuide.pdf
# Any text other than the client's own "1.0.0.10b" makes the store offer it.
OFFERED_VERSION="1.0.0.11"
SERVER_START_SECONDS=120
UPDATER_WAIT_SECONDS=70

offer_update=0
server_extra=()
server_pid=""
server_url=""

usage() {
    sed -n '2,19p' "$0" | sed 's/^# \{0,1\}//'
}

read_arguments() {
    while [ $# -gt 0 ]; do
        case "$1" in
            --offer-update) offer_update=1 ;;
            --demo-dir)
                [ $# -ge 2 ] || { echo "run.sh: --demo-dir needs a folder" >&2; exit 2; }
                WORK=$(cd "$CALLER_DIR" && realpath -m "$2")
                shift ;;
            -h|--help) usage; exit 0 ;;
            --) shift; server_extra=("$@"); break ;;
            *) echo "run.sh: unknown option '$1'" >&2; usage >&2; exit 2 ;;
        esac
        shift
    done
}

build() {
    # Warnings stay warnings here; the test build treats them as errors.
    cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVEL_BUILD_TESTS=OFF \
        -DVEL_WERROR=OFF >/dev/null
    cmake --build "$BUILD" -j"$(nproc)"
}

# Copies the built client into a folder, replacing running programs safely
# (install unlinks before it writes).
copy_client() {
    local target=$1 file
    mkdir -p "$target"
    for file in "${CLIENT_FILES[@]}"; do
        install -m 755 "$BUILD/bin/$file" "$target/$file"
    done
    install -m 644 "$BUILD/bin/$GUIDE_FILE" "$target/$GUIDE_FILE"
}

# Sets KEY (letters only) in [SECTION] of an INI file, keeping every other
# line.
ini_set() {
    local file=$1 section=$2 key=$3 value=$4 backslash='\' quote='"'
    # A quoted value keeps commas and spaces; \ and \" inside it are escapes.
    value=${value//"$backslash"/"$backslash$backslash"}
    value=${value//"$quote"/"$backslash$quote"}
    touch "$file"
    # The line goes through the environment: awk -v would undo the escapes.
    INI_LINE="$key=\"$value\"" awk -v section="[$section]" -v key="$key" '
        BEGIN { line = ENVIRON["INI_LINE"] }
        function flush() { if (inside && !done) { print line; done = 1 } }
        /^\[.*\][[:space:]]*$/ { flush(); inside = ($0 == section) }
        inside && $0 ~ ("^[[:space:]]*" key "[[:space:]]*=") { if (!done) print line; done = 1; next }
        { print }
        END { flush(); if (!done) { if (NR) print ""; print section; print line } }
    ' "$file" >"$file.new"
    mv "$file.new" "$file"
}

ini_has() {
    local file=$1 section=$2 key=$3
    [ -f "$file" ] && awk -v section="[$section]" -v key="$key" '
        /^\[.*\][[:space:]]*$/ { inside = ($0 == section) }
        inside && $0 ~ ("^[[:space:]]*" key "[[:space:]]*=") { found = 1 }
        END { exit !found }
    ' "$file"
}

# Starts the store in the background; $1 is the port (0: a free one).
# Fills server_pid and server_url from its first line of output.
start_server() {
    local port=$1 with_offer=$2
    local arguments=(--port "$port" --db "$STORE/store.db" --files-dir "$STORE/files"
        --exit-with-parent "${server_extra[@]}")
    if [ "$with_offer" = 1 ]; then
        arguments+=(--client-version "$OFFERED_VERSION" --release-dir "$RELEASE")
    fi
    mkdir -p "$STORE"
    : >"$STORE/server.out"
    "$BUILD/bin/velstore-server" "${arguments[@]}" >"$STORE/server.out" 2>>"$STORE/server.log" &
    server_pid=$!
    local waited=0
    until server_url=$(head -n 1 "$STORE/server.out") && [ -n "$server_url" ]; do
        if ! kill -0 "$server_pid" 2>/dev/null; then
            echo "run.sh: the demo store did not start; see $STORE/server.log:" >&2
            tail -n 5 "$STORE/server.log" >&2
            exit 1
        fi
        if [ "$waited" -ge $((SERVER_START_SECONDS * 10)) ]; then
            echo "run.sh: the demo store printed no address in ${SERVER_START_SECONDS}s" >&2
            exit 1
        fi
        # The first start draws the catalogue, which takes a few seconds.
        [ "$waited" = 10 ] && echo "Preparing the demo store (first start only)..."
        sleep 0.1
        waited=$((waited + 1))
    done
    echo "Demo store: $server_url (log: $STORE/server.log)"
}

stop_server() {
    [ -n "$server_pid" ] || return 0
    kill -TERM "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
    server_pid=""
}

prepare_workdir() {
    mkdir -p "$WORK/Apps"
    copy_client "$WORK"
    # Only the client and the updater share this file, during an update.
    rm -f "$WORK/Release.zip"
    rm -rf "$RELEASE"
    if [ "$offer_update" = 1 ]; then
        copy_client "$RELEASE"
    fi
}

write_settings() {
    local ini="$WORK/VelStore.ini"
    ini_set "$ini" store baseUrl "$server_url"
    # Installed apps stay inside demo/ unless the file says otherwise.
    if ! ini_has "$ini" install appsRoot; then
        ini_set "$ini" install appsRoot "$WORK/Apps/"
    fi
}

# Paths of the programs that run now (those this user may see).
running_programs() {
    readlink /proc/[0-9]*/exe 2>/dev/null || true
}

# (The list is read whole first: grep -q stopping early would fail the
# pipe under pipefail.)
client_running() {
    local programs
    programs=$(running_programs)
    grep -qxF "$WORK/VelStore" <<<"$programs"
}

# The client, or the updater that will start it again (its own file may have
# been replaced meanwhile).
client_or_updater_running() {
    local programs
    programs=$(running_programs)
    grep -qxF -e "$WORK/VelStore" -e "$WORK/VelUpdate.exe" -e "$WORK/VelUpdate.exe (deleted)" \
        <<<"$programs"
}

# After "Do you want to update?" the client leaves Release.zip, starts
# VelUpdate.exe and quits; the updater unpacks the release over demo/
# (new files, so VelStore changes its inode), deletes the archive and
# starts the client again, outside this script.
client_is_updating() {
    local inode_before=$1
    [ -e "$WORK/Release.zip" ] ||
        [ "$(stat -c %i "$WORK/VelStore" 2>/dev/null)" != "$inode_before" ] ||
        client_or_updater_running
}

wait_for_restarted_client() {
    local waited=0
    # The updater waits for the old client for up to a minute.
    until client_running || [ "$waited" -ge $((UPDATER_WAIT_SECONDS * 10)) ]; do
        if [ "$waited" -ge 20 ] && ! client_or_updater_running; then
            echo "run.sh: the updater did not start VelStore again." >&2
            return 0
        fi
        sleep 0.1
        waited=$((waited + 1))
    done
}

run_client() {
    local inode
    inode=$(stat -c %i "$WORK/VelStore")
    (cd "$WORK" && "$WORK/VelStore") || true
    if client_is_updating "$inode"; then
        echo "VelStore is updating itself; the store keeps running for the new client."
        if [ "$offer_update" = 1 ]; then
            # The new client is this same build; a store that still offered
            # the update would offer it at every sign-in.
            local port=${server_url##*:}
            stop_server
            start_server "$port" 0
        fi
        wait_for_restarted_client
    fi
    while client_or_updater_running; do
        sleep 0.5
    done
}

read_arguments "$@"
STORE="$WORK/store"
RELEASE="$WORK/release"
vel_install_deps
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    echo "No display found: running on a virtual screen (nothing will be visible)." >&2
    cd "$CALLER_DIR"
    exec xvfb-run -a -s "-screen 0 1024x768x24" "$ROOT/run.sh" "$@"
fi
build
prepare_workdir
trap stop_server EXIT
start_server 0 "$offer_update"
write_settings
run_client
