# Shell functions for running Windows programs under Wine 8 on an X display
# (Xvfb), driving their windows with xdotool and keeping their exit status.
# Source this file:   . tests/windows/wine.sh
#
# Typical use, on a private Xvfb (-displayfd writes the number it chose):
#   Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>display &
#   sleep 1; export DISPLAY=:$(cat display)
#   wine_prefix /tmp/prefix 1280x1024      # or "none": no virtual desktop
#   wine_run prog.exe > out.txt & pid=$!
#   wine_keys 'Velk demo launcher' Tab Tab Down Return
#   wait $pid; echo "status $?"
#   wine_wait
#
# Needs wine64 8, xdotool, x11-utils (xwininfo) and fonts-wine.
# Environment: WINE (default /usr/lib/wine/wine64; Debian puts no wine64 on
# PATH) and WINESERVER (default /usr/lib/wine/wineserver). The functions
# export WINEPREFIX, WINEDEBUG=-all (Wine's own messages off) and
# WINEDLLOVERRIDES="mscoree,mshtml=" (no offer to install Mono or Gecko).
# A program's standard output comes back with CR LF line ends.

: "${WINE:=/usr/lib/wine/wine64}"
: "${WINESERVER:=/usr/lib/wine/wineserver}"

# wine_prefix DIR [SIZE]
#   Uses the Wine prefix DIR, making it first when it does not exist (about
#   9 s and 700 MB), and sets its desktop as wine_desktop does (SIZE
#   defaults to "none"). Returns non-zero when the prefix cannot be made.
wine_prefix() {
    export WINEPREFIX="$1" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        # wineboot's "failed to open ...\syswow64\rundll32.exe" is harmless.
        "$WINE" wineboot -i >/dev/null 2>&1
        "$WINESERVER" -w
        [ -f "$WINEPREFIX/system.reg" ] || return 1
    fi
    # Debian's Wine does not find its own fonts (package fonts-wine: Tahoma,
    # the dialogs' font, and Marlett, the title bar's buttons) by itself; it
    # does in the prefix's Windows font folder. Without them dialogs are
    # drawn in a fontconfig substitute and the close box shows an "r".
    if [ -d /usr/share/wine/fonts ]; then
        mkdir -p "$WINEPREFIX/drive_c/windows/Fonts" &&
        ln -sf /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/"
    fi
    wine_desktop "${2:-none}"
}

# wine_desktop SIZE
#   Every program started in the prefix from now on runs in a Wine virtual
#   desktop of SIZE pixels (for example 1280x1024), drawn as one X window
#   named "Default - Wine desktop", which offers the program a list of
#   display modes; with "none" the program's windows are X windows of
#   their own on the display, which offers its one size. The desktop is the
#   prefix's default one, set in its registry: started that way, `wine`
#   returns the program's exit status (`wine explorer /desktop=NAME,SIZE
#   prog.exe` always exits 0).
wine_desktop() {
    if [ "$1" = none ]; then
        "$WINE" reg delete 'HKCU\Software\Wine\Explorer' /v Desktop /f >/dev/null 2>&1
    else
        "$WINE" reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null &&
        "$WINE" reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d "$1" /f >/dev/null
    fi
    # The desktop's size is read when the desktop starts: let the one
    # running now (if any) end first.
    wine_wait
}

# wine_run EXE [ARG...]
#   Runs EXE with its arguments in $WINEPREFIX on $DISPLAY and returns the
#   program's exit status (0 to 255).
wine_run() {
    "$WINE" "$@"
}

# wine_window TITLE [SECONDS]
#   Prints the X window id of the first visible window whose title is
#   exactly TITLE (a regular expression of xdotool's, anchored here),
#   waiting at most SECONDS (default 20) for it. Inside a virtual desktop
#   Wine 8 still gives each top-level window an X window with its title.
#   Returns 1 when no such window appears.
wine_window() {
    _w=$(timeout "${2:-20}" xdotool search --sync --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1)
    [ -n "$_w" ] || return 1
    echo "$_w"
}

# wine_keys TITLE KEY...
#   Waits for the window titled TITLE (as wine_window), gives it the
#   keyboard focus and types the keys (xdotool key names: Return, Escape,
#   Tab, shift+Tab, Down, space; alt+F4 closes the window as its close box
#   does, with or without a desktop), 40 ms apart. Returns 3 when the window
#   does not appear, 4 when it does not take the focus, 5 when the keys
#   cannot be sent.
wine_keys() {
    _title=$1
    shift
    _w=$(wine_window "$_title") || return 3
    timeout 10 xdotool windowfocus --sync "$_w" || return 4
    [ $# -eq 0 ] || xdotool key --delay 40 "$@" || return 5
}

# wine_close TITLE
#   Clicks the close box of the window titled TITLE (as wine_window). Only
#   inside a virtual desktop, where Wine draws the title bar itself: the box
#   is taken to be 13 pixels from the right edge and 11 from the top, as
#   Wine 8's frame draws it at 96 dpi. Returns 3 when the window does not
#   appear, 5 when the click cannot be sent.
wine_close() {
    _w=$(wine_window "$1") || return 3
    # xwininfo gives the place on the screen; xdotool's getwindowgeometry
    # adds the desktop window's place twice for a window inside it.
    _geometry=$(xwininfo -id "$_w") || return 5
    _x=$(echo "$_geometry" | sed -n 's/^ *Absolute upper-left X: *//p')
    _y=$(echo "$_geometry" | sed -n 's/^ *Absolute upper-left Y: *//p')
    _width=$(echo "$_geometry" | sed -n 's/^ *Width: *//p')
    xdotool mousemove --sync $((_x + _width - 13)) $((_y + 11)) click 1 || return 5
}

# wine_wait
#   Waits until every program of $WINEPREFIX, the virtual desktop and the
#   wineserver have ended (the server stays about 3 s after the last
#   program). Run it before deleting the prefix or changing its desktop.
wine_wait() {
    "$WINESERVER" -w
}

# wine_stop
#   Ends every program of $WINEPREFIX at once, and its wineserver.
wine_stop() {
    "$WINESERVER" -k 2>/dev/null
    "$WINESERVER" -w
}
