#!/bin/sh
# with-desktop.sh [--twm AWAIT] [--compositor] COMMAND...
# Runs COMMAND on the current X display (a virtual one from xvfb-run) under
# the openbox window manager, and with --compositor under the xcompmgr
# compositing manager too, as on a user's desktop; with --twm under twm
# instead, which sets no property of the desktop's standards (as in many VNC
# sessions and minimal set-ups), AWAIT being the await_window_manager tool
# that tells when it has taken the screen, and tests.twmrc beside this script
# its settings, so that no window waits for a click that places it. Ends them
# again and passes on COMMAND's exit status.
manager=openbox
if [ "$1" = "--twm" ]; then
    manager=twm
    await=$2
    shift 2
fi
compositor=
if [ "$1" = "--compositor" ]; then
    compositor=1
    shift
fi

started=$(mktemp -d)
trap 'rm -rf "$started"' EXIT
if [ "$manager" = twm ]; then
    twm -f "$(dirname "$0")/tests.twmrc" >/dev/null 2>&1 &
else
    openbox --sm-disable --startup "touch $started/openbox" >/dev/null 2>&1 &
fi
wm=$!
# The window manager is ready once openbox has run its startup command, or twm
# redirects its windows' maps. openbox answers for the screen (wmctrl -m)
# before it has started: a window mapped then is left unmapped until some other
# event reaches openbox, which in a test may never come. A loaded machine (CI
# runs the tests side by side) can take several seconds to start it, so it has
# 60.
if [ "$manager" = twm ]; then
    if ! "$await"; then
        kill -0 "$wm" 2>/dev/null || echo "with-desktop.sh: twm ended before it took the screen" >&2
        kill "$wm" 2>/dev/null
        exit 1
    fi
else
    tries=0
    until [ -e "$started/openbox" ]; do
        tries=$((tries + 1))
        if ! kill -0 "$wm" 2>/dev/null; then
            echo "with-desktop.sh: openbox ended before it started" >&2
            exit 1
        fi
        if [ "$tries" -gt 1200 ]; then
            echo "with-desktop.sh: openbox did not start within 60 s" >&2
            kill "$wm" 2>/dev/null
            exit 1
        fi
        sleep 0.05
    done
fi

cm=
if [ -n "$compositor" ]; then
    xcompmgr >/dev/null 2>&1 &
    cm=$!
fi

"$@"
status=$?

[ -n "$cm" ] && kill "$cm" 2>/dev/null
kill "$wm" 2>/dev/null
wait 2>/dev/null
exit $status
