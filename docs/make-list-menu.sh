#!/bin/sh
# Takes docs/list-menu.png: the demo after a finished scan, with three items of the OST list
# selected and the list's context menu open. See docs/demo-shot.sh for what it needs.
here=$(cd "$(dirname "$0")" && pwd)
exec "$here/demo-shot.sh" menu "$here/list-menu.png"
