#!/usr/bin/env bash
# Sets up, builds, and starts tarn in the demo folder: $TARN_DEMO, by default ~/tarn-demo. The first run
# makes the folder and copies the bundled example contest (examples/) into it; later runs copy only the
# example files the folder lacks (a tarn.cfg you edited stays yours) and reopen it, so the logs of the
# last run are there again. Extra arguments go to tarn (for example a log name: scripts/run.sh DEMO).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh" build
demo=${TARN_DEMO:-$HOME/tarn-demo}
mkdir -p "$demo"
for f in "$root"/examples/*; do
  [ -e "$demo/$(basename "$f")" ] || cp -r "$f" "$demo/"
done
echo "tarn runs in $demo (your logs stay there and are there again next time; TARN_DEMO=FOLDER picks another)" >&2
cd "$demo"
exec "$root/build/bin/tarn" "$@"
