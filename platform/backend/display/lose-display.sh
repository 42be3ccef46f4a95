#!/bin/sh
# lose-display.sh [--click X Y] [--driver SCRIPT] [--signal] CLASS COMMAND...
# Starts a virtual X server of its own and COMMAND on it, waits until a
# window of class CLASS shows (with --click, clicks at X, Y of that window and
# waits for a second one, such as a dialog; with --driver, runs `sh SCRIPT
# before`, which may drive the program, until it returns), then stops the
# server, as a user's logging out does (with --signal, right after sending the
# window's program SIGTERM, as a session's end does: the server goes while the
# program closes its windows). Passes when COMMAND then ends by
# itself with status 0 or 1, with no abort and no sanitizer's report, and
# `sh SCRIPT after` passes too; otherwise shows what it did. With --driver,
# COMMAND and SCRIPT share an empty HOME of their own.
click=
driver=
signal=
while true; do
    case "$1" in
    --click)
        click="$2 $3"
        shift 3
        ;;
    --driver)
        driver=$2
        shift 2
        ;;
    --signal)
        signal=1
        shift
        ;;
    *) break ;;
    esac
done
class=$1
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The server names the display it took once it listens; it is ready once it
# answers there. Without -noreset it would reset as that probe hangs up, its
# only client gone, and refuse the command's connection for that moment.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$work/display" >/dev/null 2>&1 &
server=$!
tries=0
until [ -s "$work/display" ] && DISPLAY=:$(cat "$work/display") xdotool getdisplaygeometry >/dev/null 2>&1; do
    tries=$((tries + 1))
    if [ "$tries" -gt 600 ] || ! kill -0 "$server" 2>/dev/null; then
        echo "lose-display.sh: the X server did not start"
        kill "$server" 2>/dev/null
        exit 1
    fi
    sleep 0.05
done
DISPLAY=:$(cat "$work/display")
export DISPLAY
if [ -n "$driver" ]; then
    HOME=$work/home
    mkdir "$HOME"
    export HOME
fi

"$@" >"$work/output" 2>&1 &
program=$!
# Waits until at least $1 windows of the class show.
await_windows() {
    tries=0
    until [ "$(xdotool search --onlyvisible --class "$class" 2>/dev/null | wc -l)" -ge "$1" ]; do
        tries=$((tries + 1))
        if [ "$tries" -gt 2400 ] || ! kill -0 "$program" 2>/dev/null; then
            echo "lose-display.sh: no window of class $class showed"
            cat "$work/output"
            kill "$server" "$program" 2>/dev/null
            exit 1
        fi
        sleep 0.05
    done
}
await_windows 1
if [ -n "$click" ]; then
    window=$(xdotool search --onlyvisible --class "$class" | head -1)
    set -- $click
    # Relative to the window itself: the geometry xdotool reports of a
    # window framed with a title (twm) leaves the title out.
    xdotool mousemove --window "$window" "$1" "$2" click 1
    await_windows 2
fi
if [ -n "$driver" ] && ! sh "$driver" before; then
    echo "lose-display.sh: $driver could not drive the program"
    cat "$work/output"
    kill "$server" "$program" 2>/dev/null
    exit 1
fi

if [ -n "$signal" ]; then
    # COMMAND may be a wrapper: the program is the one that shows the window.
    window=$(xdotool search --onlyvisible --class "$class" | head -1)
    kill -TERM "$(xdotool getwindowpid "$window")"
fi
kill "$server"
wait "$server"
tries=0
while kill -0 "$program" 2>/dev/null; do
    tries=$((tries + 1))
    if [ "$tries" -gt 600 ]; then
        echo "lose-display.sh: still running after the X server went"
        cat "$work/output"
        kill -9 "$program"
        exit 1
    fi
    sleep 0.05
done
wait "$program"
status=$?
output=$(cat "$work/output")
case "$output" in
*"terminate called"* | *Sanitizer* | *"runtime error"*)
    printf 'a fault on the way out (status %s)\n%s\n' "$status" "$output"
    exit 1
    ;;
esac
if [ "$status" -gt 1 ]; then
    printf 'exit status %s, expected 0 or 1\n%s\n' "$status" "$output"
    exit 1
fi
printf '%s\n' "$output"
if [ -n "$driver" ] && ! sh "$driver" after; then
    exit 1
fi
exit 0
