#!/bin/sh
# Takes docs/about-box.png: the About box under a virtual X display with a window manager,
# opened with the main dialog's About button, the pointer resting on the web site link (hover
# colour and the tool tip that names the target). Needs: apt-get install -y xvfb xauth imagemagick openbox xdotool
# x11-utils; a build in build/ (or $1).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
program=$(realpath "${1:-$here/../build/main/quillmere}")
inner=$(mktemp)
trap 'rm -f "$inner"' EXIT
cat > "$inner" <<INNER
#!/bin/sh
set -u
openbox >/dev/null 2>&1 & wm=\$!
for i in \$(seq 1 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
done
"$program" >/dev/null 2>&1 & app=\$!
main=""
for i in \$(seq 1 100); do
    main=\$(xdotool search --onlyvisible --name '^Quillmere\$' 2>/dev/null | head -1) && [ -n "\$main" ] && break
    sleep 0.1
done
[ -n "\$main" ] || { echo "no main dialog" >&2; kill \$app \$wm; exit 1; }
# The About button: 19, 347, 50 x 14 dialog units; 6 x 13 pixels per 4 x 8 units here.
# Pressed again (bounded) until the About box shows: the dialog may still be painting.
about=""
for attempt in 1 2 3 4 5; do
    sleep 1
    xdotool mousemove --window "\$main" 66 575 click 1
    for i in \$(seq 1 30); do
        about=\$(xdotool search --onlyvisible --name '^About Quillmere\$' 2>/dev/null | head -1) && [ -n "\$about" ] && break 2
        sleep 0.1
    done
done
[ -n "\$about" ] || { echo "no About box" >&2; kill \$app \$wm; exit 1; }
sleep 1
# Rest the pointer on the web site link (101, 67 dialog units).
xdotool mousemove --window "\$about" 190 113
sleep 3
# The whole screen, cut to the About box and its frame: the tool tip is a window of its own.
info=\$(xwininfo -id "\$about")
X=\$(echo "\$info" | sed -n 's/.*Absolute upper-left X: *//p')
Y=\$(echo "\$info" | sed -n 's/.*Absolute upper-left Y: *//p')
WIDTH=\$(echo "\$info" | sed -n 's/.*Width: *//p')
HEIGHT=\$(echo "\$info" | sed -n 's/.*Height: *//p')
ext=\$(xprop -id "\$about" _NET_FRAME_EXTENTS | sed 's/.*= *//; s/,/ /g')
set -- \$ext
import -window root -crop "\$((WIDTH + \$1 + \$2))x\$((HEIGHT + \$3 + \$4))+\$((X - \$1))+\$((Y - \$3))" +repage "$here/about-box.png"
kill \$app \$wm
INNER
chmod +x "$inner"
xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" "$inner"
