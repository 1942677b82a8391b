#!/bin/sh
# Takes a picture of the demo for the README: demo-shot.sh generate|menu|progress FILE.png runs the demo
# (tools/demo/run) on a virtual X display with a window manager, drives it (tools/demo/drive)
# and saves the screen. The demo runs in a temporary folder of its own, torn down afterwards, so
# a demo folder of the user's is left as it is.
# Needs: apt-get install -y xvfb xauth imagemagick openbox x11-utils xdotool (as root, this
# script installs xdotool, x11-utils and openbox when they are missing); the build in build/ or
# $QM_DEMO_BUILD (built when needed).
set -eu
[ $# -eq 2 ] || { echo "usage: demo-shot.sh generate|menu|progress FILE.png" >&2; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
demo=$here/../tools/demo
for tool in xdotool xprop openbox; do
    command -v "$tool" >/dev/null 2>&1 && continue
    [ "$(id -u)" -eq 0 ] || {
        echo "demo-shot: $tool is needed (apt-get install xdotool x11-utils openbox)" >&2
        exit 1
    }
    apt-get install -y -qq --no-install-recommends xdotool x11-utils openbox >/dev/null
    break
done
tmp=$(mktemp -d)
QM_DEMO_DIR=$tmp/demo
export QM_DEMO_DIR
trap '"$demo/run" --teardown >/dev/null; rmdir "$tmp"' EXIT
# A stop from outside (timeout, Ctrl+C) still tears the demo down.
trap 'exit 1' INT TERM HUP
# A random first display number, so that a virtual display started elsewhere at the same
# moment is not taken for ours.
first=$(shuf -i 100-899 -n 1)
xvfb-run -a -n "$first" -s "-screen 0 1024x768x24 -nolisten tcp" "$demo/drive" "$1" "$2"
