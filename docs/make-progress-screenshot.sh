#!/bin/sh
# Takes docs/progress-dialog.png: the demo with Generate pressed, while the progress dialog is
# up over the main dialog. See docs/demo-shot.sh for what it needs.
here=$(cd "$(dirname "$0")" && pwd)
# A slower stand-in for Exchange, so that the scan lasts long enough to be seen.
QM_DEMO_LATENCY_MS=${QM_DEMO_LATENCY_MS:-20}
export QM_DEMO_LATENCY_MS
exec "$here/demo-shot.sh" progress "$here/progress-dialog.png"
