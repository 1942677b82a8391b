#!/bin/sh
# Takes docs/list-menu.png: the demo after a finished scan (as docs/make-finished-scan.sh), with
# three items of the OST list selected and the list's context menu open (tools/demo/drive menu).
# Needs what docs/make-finished-scan.sh needs.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
demo=$here/../tools/demo
for tool in xdotool xprop openbox; do
    command -v "$tool" >/dev/null 2>&1 || {
        echo "make-list-menu: $tool is needed (apt-get install xdotool x11-utils openbox)" >&2
        exit 1
    }
done
tmp=$(mktemp -d)
QM_DEMO_DIR=$tmp/demo
export QM_DEMO_DIR
trap '"$demo/run" --teardown >/dev/null; rmdir "$tmp"' EXIT
# A random first display number, so that a virtual display started elsewhere at the same
# moment is not taken for ours.
first=$(shuf -i 100-899 -n 1)
xvfb-run -a -n "$first" -s "-screen 0 1024x768x24 -nolisten tcp" \
    "$demo/drive" menu "$here/list-menu.png"
