#!/bin/sh
# Takes docs/finished-scan.png: the demo with its server, user name and password typed in and
# Generate pressed, once the scan has filled its lists. See docs/demo-shot.sh for what it needs.
here=$(cd "$(dirname "$0")" && pwd)
exec "$here/demo-shot.sh" generate "$here/finished-scan.png"
