#!/bin/sh
# stop-mid-batch.sh before|after, the driver of lose-display.sh: the display
# goes while the converter encodes. `before` makes a clip in the empty $HOME,
# adds it through Add's open-file dialog and converts it with the automatic
# settings (MP4, H.264 with B-frames on threads) into the output folder the
# program offers, $HOME, and returns once the output holds some pictures. `after` passes when the one output left
# decodes without a complaint: the stop ended the encoding in order.
clip=$HOME/mid-batch-source.avi

# Polls `$1` every twentieth of a second, 120 s at most.
await() {
    tries=0
    until eval "$1"; do
        tries=$((tries + 1))
        if [ "$tries" -gt 2400 ]; then
            echo "stop-mid-batch.sh: waited in vain for: $1"
            return 1
        fi
        sleep 0.05
    done
}
windows() { xdotool search --onlyvisible --class converter 2>/dev/null | wc -l; }
outputs() { ls "$HOME"/*_new* 2>/dev/null; }
# Clicks at a point of the main window's client area, framed or not.
click() { xdotool mousemove --window "$main" "$1" "$2" click 1; }

case $1 in
before)
    ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=640x480:rate=25:duration=20 \
        -f lavfi -i sine=frequency=440:sample_rate=44100:duration=20 -c:v mpeg4 -q:v 3 -c:a libmp3lame "$clip" ||
        exit 1
    main=$(xdotool search --onlyvisible --class converter | head -1)
    click 284 52
    await '[ "$(windows)" -ge 2 ]' || exit 1
    xdotool type --delay 20 "$clip"
    xdotool key Return
    await '[ "$(windows)" -eq 1 ]' || exit 1
    click 785 52
    await '[ -n "$(outputs)" ] && [ "$(stat -c %s "$(outputs)")" -gt 65536 ]'
    ;;
after)
    output=$(outputs)
    if [ -z "$output" ]; then
        echo "stop-mid-batch.sh: the stopped output is gone"
        exit 1
    fi
    complaints=$(ffmpeg -nostdin -v error -i "$output" -f null - 2>&1)
    if [ -n "$complaints" ]; then
        printf 'stop-mid-batch.sh: %s does not decode cleanly:\n%s\n' "$output" "$complaints"
        exit 1
    fi
    ;;
esac
