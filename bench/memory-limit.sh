#!/bin/bash
# Turns a 24-megapixel photo by 17.5 degrees and enlarges the result 1.5 times
# under a container memory limit, through the processing component
# (bench/rotate_enlarge) with two filters, once more where no temporary file
# can be made, and through its peers, libvips and ImageMagick, each in a
# memory cgroup of its own with the same limit. Prints how each run ended
# (done, refused with its reason, or killed), its largest resident memory,
# and the peak its cgroup reached, page cache included (the temporary files'
# pages, which the system writes out and takes back).
#   bench/memory-limit.sh build/bench/rotate_enlarge [limit, 400M] [photo.jpg]
# Without a photo one is made once with ImageMagick's plasma and noise. The
# cgroup is made for each run under the shell's own and removed after it:
# cgroup v2's memory.max where the memory controller is delegated there,
# else cgroup v1's memory.limit_in_bytes. Needs the right to make it (root).

set -u
program=${1:?usage: memory-limit.sh rotate_enlarge [limit] [photo.jpg]}
limit=${2:-400M}
photo=${3:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if [ -z "$photo" ]; then
    photo=${TMPDIR:-/tmp}/memory-limit-photo-24mp.jpg
    if [ ! -f "$photo" ]; then
        echo "making the 6000x4000 test photo once..."
        convert -limit memory 4GiB -seed 42 -size 6000x4000 plasma:fractal -seed 7 -attenuate 0.6 \
            +noise Gaussian -quality 92 "$photo.part.jpg" && mv "$photo.part.jpg" "$photo" || exit 1
    fi
fi

# The folder of a new memory cgroup under the shell's own, and the files
# that hold its limit, its peak and its count of processes killed.
make_cgroup() {
    local own v2 v1
    v2=$(sed -n 's/^0:://p' /proc/self/cgroup)
    if [ -n "$v2" ] && grep -qw memory "/sys/fs/cgroup$v2/cgroup.subtree_control" 2>/dev/null; then
        folder=/sys/fs/cgroup$v2/limit-$$-$RANDOM
        limit_file=memory.max peak_file=memory.peak events_file=memory.events
    else
        v1=$(awk -F: '$2 ~ /(^|,)memory(,|$)/ { print $3 }' /proc/self/cgroup)
        own=/sys/fs/cgroup/memory$v1
        [ -d "$own" ] || own=/sys/fs/cgroup/memory
        folder=$own/limit-$$-$RANDOM
        limit_file=memory.limit_in_bytes peak_file=memory.max_usage_in_bytes events_file=memory.oom_control
    fi
    mkdir "$folder" && echo "$limit" >"$folder/$limit_file"
}

# Runs the command in a cgroup of its own and prints its output, how it
# ended and its cgroup's peak.
run_limited() {
    local name=$1 status kills peak
    shift
    make_cgroup || { echo "$name: cannot make a memory cgroup here"; return; }
    echo "== $name"
    sh -c 'echo $$ >"$0/cgroup.procs" && exec /usr/bin/time -f "largest resident memory %M KiB" "$@"' \
        "$folder" "$@" 2>&1 | sed 's/^/   /'
    status=${PIPESTATUS[0]}
    kills=$(awk '$1 == "oom_kill" { print $2 }' "$folder/$events_file")
    peak=$(($(cat "$folder/$peak_file") / 1048576))
    rmdir "$folder"
    if [ "${kills:-0}" -gt 0 ]; then
        echo "   killed by the limit (status $status), peak $peak MiB"
    else
        echo "   ended with status $status, peak $peak MiB of $limit"
    fi
}

echo "rotate 17.5 degrees, then enlarge 1.5 times, $(identify -format '%wx%h' "$photo") photo, limit $limit"
run_limited "ours, lanczos3" "$program" "$photo" 17.5 lanczos3
run_limited "ours, fast linear" "$program" "$photo" 17.5 fastlinear
# Where no temporary file can be made (a read-only file system) the
# operation is refused.
run_limited "ours, lanczos3, no temporary files" env TMPDIR=/sys "$program" "$photo" 17.5 lanczos3
run_limited "libvips" sh -c "vips rotate '$photo' '$work/turned.v' 17.5 && \
    vips resize '$work/turned.v' '$work/vips.v' 1.5 --kernel lanczos3 && vipsheader '$work/vips.v'"
rm -f "$work"/*.v
run_limited "ImageMagick" convert "$photo" -rotate 17.5 -resize 150% -format '%wx%h\n' -write info: "$work/magick.miff"
