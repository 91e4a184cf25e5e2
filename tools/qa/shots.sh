#!/usr/bin/env bash
# Takes the README's screenshots from the real program: starts ./run.sh on a
# virtual screen with a fresh demo folder, signs in with demo/demo, opens the
# front page and a detail page, installs apps (downloads slowed down so their
# progress shows), arranges the home grid, lists the apps with updates, then
# takes a client update.
#   tools/qa/shots.sh [OUTPUT_DIR]      (default docs/)
set -euo pipefail
OUT=$(realpath -m "${1:-$(dirname "$0")/../../docs}")
cd "$(dirname "$0")/../.."
ROOT=$(pwd)
source tools/qa/drive.sh

WORK=$(mktemp -d /tmp/velstore-shots.XXXXXX)
DEMO="$WORK/demo"
run_pid=""

cleanup() {
    local status=$?
    if [ "$status" -ne 0 ] && [ -n "${DISPLAY:-}" ]; then
        qa_shot "$WORK/at-failure.png" 2>/dev/null &&
            echo "shots: failed; the screen then: $WORK/at-failure.png" >&2
    fi
    if [ -n "$run_pid" ] && kill -0 "$run_pid" 2>/dev/null; then
        kill "$run_pid" 2>/dev/null || true
    fi
    qa_stop_screen
}
trap cleanup EXIT

start_demo() {
    "$ROOT/run.sh" --demo-dir "$DEMO" "$@" >>"$WORK/run.log" 2>&1 &
    run_pid=$!
    qa_wait_for_window
}

# Closes the window; a question or message still open would hold it.
end_demo() {
    qa_close_program
    local tries=0
    # An ended child stays a zombie until waited for: kill -0 still finds it.
    while [[ "$(ps -o stat= -p "$run_pid" 2>/dev/null)" =~ ^[^Z] ]]; do
        tries=$((tries + 1))
        [ "$tries" -le 150 ] || { echo "shots: the program did not close" >&2; exit 1; }
        sleep 0.2
    done
    wait "$run_pid" || true
    run_pid=""
}

open_store_and_sign_in() {
    # shellcheck disable=SC2046
    qa_click $(qa_fav_slot 0) 1.5
    qa_sign_in demo demo
}

# From the home grid: Store, the app's detail page, its download button.
install_from_front_page() {
    # shellcheck disable=SC2046
    qa_click $(qa_fav_slot 0) 2
    # shellcheck disable=SC2046
    qa_double_click $(qa_store_tile "$1") 2.5
    # shellcheck disable=SC2086
    qa_click $QA_DETAIL_BUTTON 1.5
}

installed_count() {
    find "$DEMO/Apps" -mindepth 1 -maxdepth 1 -type d 2>/dev/null | wc -l
}

wait_for_installs() {
    local wanted=$1 tries=0
    # A download lies in the demo folder until it is unpacked.
    until [ "$(installed_count)" -ge "$wanted" ] && ! compgen -G "$DEMO/*.zip" >/dev/null; do
        tries=$((tries + 1))
        [ "$tries" -le 600 ] || { echo "shots: installs did not finish" >&2; exit 1; }
        sleep 0.2
    done
    sleep 2
}

take_store_and_install_shots() {
    # Downloads of about 700 bytes at 60 bytes a second: progress for a while.
    start_demo -- --rate-bytes-per-sec 60
    # shellcheck disable=SC2046
    qa_click $(qa_fav_slot 0) 1.5
    qa_shot "$WORK/store-signin.png"
    qa_sign_in demo demo
    qa_shot "$WORK/store-front.png"

    # Front page order: 0 Alpha Tunes, 1 Blink Keyboard, 2 Brain Monitor,
    # 3 BrainPad, 4 Calm Waves, 5 Color Mind, 6 Deep Breath, 7 Focus Trainer,
    # 8 Goal Keeper. Goal Keeper, not bought: Buy Now, and a title with
    # descenders.
    # shellcheck disable=SC2046
    qa_double_click $(qa_store_tile 8) 2.5
    qa_shot "$WORK/detail-not-owned.png"
    # shellcheck disable=SC2086
    qa_click $QA_BACK 1.5
    # shellcheck disable=SC2046
    qa_double_click $(qa_store_tile 3) 2.5
    qa_click 553 355 1.5 # the second screenshot
    qa_shot "$WORK/detail-page.png"
    # shellcheck disable=SC2086
    qa_click $QA_DETAIL_BUTTON 1.5 # the download leads home
    install_from_front_page 0
    install_from_front_page 4
    sleep 1
    qa_shot "$WORK/download-progress.png"

    for app in 2 6 5 7 1; do
        install_from_front_page "$app"
    done
    wait_for_installs 8
    # BrainPad and Calm Waves to favourites positions 1 and 2.
    # shellcheck disable=SC2046
    qa_drag $(qa_grid_cell 0) $(qa_fav_slot 1)
    # shellcheck disable=SC2046
    qa_drag $(qa_grid_cell 2) $(qa_fav_slot 2)
    # shellcheck disable=SC2046
    qa_click $(qa_grid_cell 3) 1
    qa_shot "$WORK/screenshot-home.png"
    # shellcheck disable=SC2086
    qa_click $QA_SEARCH 0.3
    qa_type "Brain"
    qa_key Return
    sleep 1.5
    qa_shot "$WORK/home-local-search.png"
    # The simulated headset settles: its dots turn from black to colours.
    # shellcheck disable=SC2046
    qa_click $(qa_fav_slot 4) 12
    qa_shot "$WORK/home-cq.png"
    end_demo
}

# BrainPad from a demo folder of its own, with the store breaking the
# download off (it resumes and installs), then announcing a wrong digest
# (nothing is installed, the message says why).
take_download_fault_shots() {
    local DEMO="$WORK/demo-resumed"
    start_demo -- --drop-after-bytes 300
    open_store_and_sign_in
    # shellcheck disable=SC2086
    qa_click $QA_BACK 1
    install_from_front_page 3 # the download leads home
    wait_for_installs 1
    qa_shot "$WORK/download-resumed.png"
    end_demo

    DEMO="$WORK/demo-digest"
    start_demo -- --wrong-digest
    open_store_and_sign_in
    # shellcheck disable=SC2086
    qa_click $QA_BACK 1
    install_from_front_page 3
    sleep 4 # the package arrives and fails its check
    qa_shot "$WORK/download-wrong-digest.png"
    # shellcheck disable=SC2086
    qa_click $QA_DIALOG_OK
    end_demo
}

# The home grid's pages of a larger registry, from the home screens test
# (built in build-test/ when it is there) on this screen.
take_home_grid_shots() {
    [ -f "$ROOT/build-test/CMakeCache.txt" ] || {
        echo "shots: no build-test/, home-grid pictures kept" >&2
        return 0
    }
    cmake --build "$ROOT/build-test" --target tst_homescreens >>"$WORK/run.log" 2>&1
    # The test keeps its pictures in the temporary folder: one of our own.
    mkdir -p "$WORK/tmp"
    TMPDIR="$WORK/tmp" QT_QPA_PLATFORM=xcb "$ROOT/build-test/bin/tst_homescreens" homeScreens \
        >>"$WORK/run.log" 2>&1
    cp "$WORK/tmp/velstore-screens/home.png" "$WORK/home-grid.png"
    cp "$WORK/tmp/velstore-screens/home-page2.png" "$WORK/home-grid-page2.png"
}

# BrainPad and Blink Keyboard, installed above, get newer versions in the
# store: the list selector's seventh entry counts them, and lists them.
take_updates_shots() {
    start_demo -- --newer-versions 13505,13509
    open_store_and_sign_in
    sleep 2 # the check of the installed apps' versions
    qa_open_selector
    sleep 0.5
    qa_shot "$WORK/selector-list.png"
    qa_key Escape
    qa_select_list 6
    qa_shot "$WORK/updates-page.png"
    end_demo
}

# The categories page, typed search text after the box has lost the focus,
# a focused tile, and a failure with its cause: the store is stopped under
# the running client.
take_readability_shots() {
    start_demo
    open_store_and_sign_in
    qa_select_list 5
    qa_shot "$WORK/store-categories.png"
    # The categories page takes no search: from the whole list.
    qa_select_list 0
    # shellcheck disable=SC2086
    qa_click $QA_SEARCH 0.3
    qa_type "Brain"
    qa_key Return
    sleep 1.5
    qa_click 300 10 1 # the transparent strip: the box loses the focus
    # shellcheck disable=SC2046
    qa_click $(qa_store_tile 1) 1
    qa_shot "$WORK/search-typed.png"
    stop_store
    qa_select_list 2
    qa_shot "$WORK/store-failure.png"
    # shellcheck disable=SC2086
    qa_click $QA_DIALOG_OK
    end_demo
}

# Stops the demo store under the running client (run.sh's own child).
stop_store() {
    local server
    for server in $(pgrep -P "$run_pid"); do
        [ "$(cat "/proc/$server/comm" 2>/dev/null)" = "velstore-server" ] && kill "$server"
    done
    sleep 1
}

# A slow sign-in (Login disabled while it waits, no welcome beside the form),
# the Store failing once the store is stopped (back leads home from there),
# a sign-in the store does not answer, and the mark of a running app.
take_feedback_shots() {
    start_demo -- --latency-ms 1500
    # shellcheck disable=SC2046
    qa_click $(qa_fav_slot 0) 1.5
    qa_click 356 265 0.3
    qa_key ctrl+a
    qa_type demo
    qa_click 356 291 0.3
    qa_type demo
    qa_click 302 317 0.5 # Login, at its left end: the pointer leaves its text readable
    qa_shot_with_pointer "$WORK/signin-busy.png"
    sleep 9
    # shellcheck disable=SC2086
    qa_click $QA_BACK 1
    stop_store
    # shellcheck disable=SC2046
    qa_click $(qa_fav_slot 0) 2
    qa_shot "$WORK/store-unreachable.png"
    # shellcheck disable=SC2086
    qa_click $QA_DIALOG_OK
    # shellcheck disable=SC2086
    qa_click $QA_BACK 1
    qa_shot "$WORK/store-back-home.png"
    end_demo

    # A demo folder of its own: one app, in the grid's first place.
    local DEMO="$WORK/demo-running"
    start_demo
    stop_store
    # shellcheck disable=SC2046
    qa_click $(qa_fav_slot 0) 1.5
    qa_sign_in demo demo
    qa_shot "$WORK/signin-unreachable.png"
    end_demo

    start_demo
    open_store_and_sign_in
    # shellcheck disable=SC2086
    qa_click $QA_BACK 1
    install_from_front_page 2 # Brain Monitor, which runs once at a time
    wait_for_installs 1
    # shellcheck disable=SC2046
    qa_double_click $(qa_grid_cell 0) 1.5
    qa_shot "$WORK/app-running.png"
    qa_close_program
    # shellcheck disable=SC2086
    qa_click $QA_DIALOG_YES # stop the running app
    end_demo
}

take_update_shots() {
    start_demo --offer-update -- --rate-bytes-per-sec 300000
    open_store_and_sign_in
    qa_shot "$WORK/update-offer.png"
    # shellcheck disable=SC2086
    qa_click $QA_DIALOG_YES 1.2
    qa_shot "$WORK/update-progress.png"
    # The updater restarts the client; run.sh waits for that one.
    sleep 8
    qa_wait_for_window
    end_demo
}

qa_install_deps
qa_start_screen
take_store_and_install_shots
take_download_fault_shots
take_readability_shots
take_feedback_shots
take_updates_shots
take_update_shots
take_home_grid_shots
mkdir -p "$OUT"
for shot in screenshot-home store-front detail-page download-progress update-offer \
    update-progress selector-list store-categories search-typed store-failure \
    updates-page signin-busy store-unreachable signin-unreachable app-running store-signin \
    detail-not-owned home-local-search home-cq download-resumed download-wrong-digest \
    home-grid home-grid-page2 store-back-home; do
    cp "$WORK/$shot.png" "$OUT/$shot.png"
done
echo "Screenshots in $OUT (run log: $WORK/run.log)"
