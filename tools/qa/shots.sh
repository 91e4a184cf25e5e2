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

end_demo() {
    qa_close_program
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
    open_store_and_sign_in
    qa_shot "$WORK/store-front.png"

    # Front page order: 0 Alpha Tunes, 1 Blink Keyboard, 2 Brain Monitor,
    # 3 BrainPad, 4 Calm Waves, 5 Color Mind, 6 Deep Breath, 7 Focus Trainer.
    # shellcheck disable=SC2046
    qa_double_click $(qa_store_tile 3) 2.5
    qa_click 553 355 1.5 # the second screenshot
    qa_shot "$WORK/detail-page.png"
    # shellcheck disable=SC2086
    qa_click $QA_DETAIL_BUTTON 1.5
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
    end_demo
}

# BrainPad and Blink Keyboard, installed above, get newer versions in the
# store: the Updates entry of the list box lists them.
take_updates_shots() {
    start_demo -- --newer-versions 13505,13509
    open_store_and_sign_in
    sleep 2 # the check of the installed apps' versions
    qa_select_list 6 0
    qa_shot "$WORK/updates-page.png"
    end_demo
}

# The selector's open list, the categories page, typed search text after the
# box has lost the focus, a focused tile, and a failure with its cause: the
# store is stopped under the running client.
take_readability_shots() {
    start_demo
    open_store_and_sign_in
    qa_click 529 130 1
    qa_shot "$WORK/selector-list.png"
    qa_key Escape
    qa_select_list 5 0
    qa_shot "$WORK/store-categories.png"
    # shellcheck disable=SC2086
    qa_click $QA_SEARCH 0.3
    qa_type "Calm"
    qa_key Return
    sleep 1.5
    qa_click 300 10 1 # the transparent strip: the box loses the focus
    # shellcheck disable=SC2046
    qa_click $(qa_store_tile 1) 1
    qa_shot "$WORK/search-typed.png"
    local server
    for server in $(pgrep -P "$run_pid"); do
        [ "$(cat "/proc/$server/comm" 2>/dev/null)" = "velstore-server" ] && kill "$server"
    done
    sleep 1
    qa_select_list 2 0
    qa_shot "$WORK/store-failure.png"
    qa_key Return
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
take_readability_shots
take_updates_shots
take_update_shots
mkdir -p "$OUT"
for shot in screenshot-home store-front detail-page download-progress update-offer \
    update-progress selector-list store-categories search-typed store-failure \
    updates-page; do
    cp "$WORK/$shot.png" "$OUT/$shot.png"
done
echo "Screenshots in $OUT (run log: $WORK/run.log)"
