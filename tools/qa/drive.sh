#!/usr/bin/env bash
# Drives the real VelStore window on a virtual screen, as a user would:
# mouse and keys through xdotool, screenshots with ImageMagick's import.
# Sourced by tools/qa/shots.sh; also handy by hand:
#   source tools/qa/drive.sh && qa_install_deps && qa_start_screen
#   ./run.sh --demo-dir /tmp/qa-demo &      # on $DISPLAY
#   qa_click 135 55; qa_shot /tmp/store.png
# Coordinates are the main view's (675 by 480, below the 20-pixel title
# strip); the window sits at the screen's top-left corner (no window manager).

# Only for these checks and screenshots; the client needs none of them.
QA_PACKAGES=(xdotool imagemagick scrot xcompmgr x11-xserver-utils)
QA_TITLE_STRIP=20
QA_WINDOW_SIZE=675x500
QA_PAUSE=${QA_PAUSE:-0.8}

qa_install_deps() {
    # shellcheck source=../deps.sh
    source "$(dirname "${BASH_SOURCE[0]}")/../deps.sh"
    VEL_PACKAGES+=("${QA_PACKAGES[@]}")
    vel_install_deps
}

# A fresh X screen with a compositor, so the window's translucent corners
# show a desktop colour instead of black. Sets DISPLAY and qa_screen_pids.
qa_start_screen() {
    local number=90
    while [ -e "/tmp/.X11-unix/X$number" ] || [ -e "/tmp/.X$number-lock" ]; do
        number=$((number + 1))
    done
    Xvfb ":$number" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
    qa_screen_pids=($!)
    export DISPLAY=":$number"
    local tries=0
    until xdotool getdisplaygeometry >/dev/null 2>&1; do
        tries=$((tries + 1))
        [ "$tries" -le 50 ] || { echo "qa: no X screen on $DISPLAY" >&2; return 1; }
        sleep 0.1
    done
    xsetroot -solid "#46505a"
    xcompmgr >/dev/null 2>&1 &
    qa_screen_pids+=($!)
}

qa_stop_screen() {
    local pid
    for pid in "${qa_screen_pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
}

qa_wait_for_window() {
    local tries=0
    until xdotool search --name '^VelStore$' >/dev/null 2>&1; do
        tries=$((tries + 1))
        [ "$tries" -le 600 ] || { echo "qa: no VelStore window" >&2; return 1; }
        sleep 0.2
    done
    sleep 1
}

qa_move() { xdotool mousemove "$1" $(($2 + QA_TITLE_STRIP)); }
qa_click() { qa_move "$1" "$2"; xdotool click 1; sleep "${3:-$QA_PAUSE}"; }
qa_double_click() { qa_move "$1" "$2"; xdotool click --repeat 2 --delay 80 1; sleep "${3:-$QA_PAUSE}"; }
qa_type() { xdotool type --delay 30 "$1"; }
qa_key() { xdotool key "$@"; sleep 0.4; }

# Presses on one point, moves in steps to another and releases there.
qa_drag() {
    local x1=$1 y1=$2 x2=$3 y2=$4 step
    qa_move "$x1" "$y1"
    sleep 0.2
    xdotool mousedown 1
    for step in 1 2 3 4 5 6 7 8 9 10; do
        qa_move $((x1 + (x2 - x1) * step / 10)) $((y1 + (y2 - y1) * step / 10))
        sleep 0.05
    done
    sleep 0.2
    xdotool mouseup 1
    sleep "$QA_PAUSE"
}

# The window only (or the screen's region given as WxH+X+Y).
qa_shot() { import -window root -crop "${2:-$QA_WINDOW_SIZE+0+0}" +repage "$1"; }
# The window with the mouse pointer drawn in, which import leaves out.
qa_shot_with_pointer() { scrot --overwrite --pointer --autoselect "0,0,${QA_WINDOW_SIZE/x/,}" "$1"; }

# Places in the main view.
qa_fav_slot() { echo $((87 + 96 * $1 + 48)) 55; }       # favourites position 0 to 4
qa_grid_cell() { echo $((135 + 96 * ($1 % 5))) $((155 + 84 * ($1 / 5))); }  # home grid
qa_store_tile() { echo $((135 + 96 * ($1 % 5))) $((175 + 102 * ($1 / 5))); } # store list
QA_TRASH="609 359"
QA_BACK="83 383"
QA_LOGOUT="609 381"
QA_SEARCH="100 414"
QA_DETAIL_BUTTON="555 218"   # Download / Buy Now on the detail page
QA_DIALOG_YES="294 234"
QA_DIALOG_NO="358 234"
QA_DIALOG_OK="327 234"      # the one button of a message
QA_CLOSE_SCREEN="663 8"      # the title strip's close button, screen coordinates

qa_page_button() { qa_click $((320 + 17 * $1)) 107 1.5; }

qa_sign_in() {
    qa_click 356 265 0.3
    qa_key ctrl+a
    qa_type "$1"
    qa_click 356 291 0.3
    qa_type "$2"
    qa_key Return
    sleep 2
}

# The list selector's entries: All, Purchased Apps, Top rated, Top
# downloaded, Latest apps, Categories, Updates.
QA_SELECTOR_ENTRIES=7
QA_SELECTOR="529 130"

# The open popup of the program (any of its windows but the main one), as
# X=, Y=, WIDTH= and HEIGHT= lines in screen coordinates; fails when none
# shows within about two seconds.
qa_popup_geometry() {
    local tries=0 window geometry
    while [ "$tries" -le 10 ]; do
        # The popup's name shows in getwindowname only: search does not match it.
        for window in $(xdotool search --onlyvisible --name '' 2>/dev/null); do
            [ "$(xdotool getwindowname "$window" 2>/dev/null)" = VelStore ] || continue
            geometry=$(xdotool getwindowgeometry --shell "$window" | grep -E '^(X|Y|WIDTH|HEIGHT)=')
            if ! grep -qx "WIDTH=${QA_WINDOW_SIZE%x*}" <<<"$geometry"; then
                echo "$geometry"
                return 0
            fi
        done
        tries=$((tries + 1))
        sleep 0.2
    done
    return 1
}

# Opens the list selector's popup; the selector takes no click while a page
# loads, so it is clicked again until the popup shows.
qa_open_selector() {
    local attempt
    for attempt in 1 2 3 4 5; do
        # shellcheck disable=SC2086
        qa_click $QA_SELECTOR 0.5
        qa_popup_geometry >/dev/null && return 0
    done
    echo "qa: the list selector did not open" >&2
    return 1
}

# Opens the list selector and picks entry WANTED (from 0) in the row the
# popup gives it: the rows share the popup's height, whichever entry the
# popup put over the box and whatever the font's height.
qa_select_list() {
    local wanted=$1 geometry X Y WIDTH HEIGHT
    qa_open_selector
    geometry=$(qa_popup_geometry)
    eval "$geometry"
    xdotool mousemove $((X + WIDTH / 2)) $((Y + (2 * wanted + 1) * HEIGHT / (2 * QA_SELECTOR_ENTRIES)))
    sleep 0.3
    xdotool click 1
    sleep 2
}

qa_close_program() {
    # shellcheck disable=SC2086
    xdotool mousemove $QA_CLOSE_SCREEN click 1
    sleep 2
}
