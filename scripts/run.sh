#!/usr/bin/env bash
# Sets up, builds, and starts tarn on a fresh copy of the bundled example contest in a scratch folder.
# Extra arguments go to tarn (for example a log name: scripts/run.sh DEMO).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh" build
scratch=$(mktemp -d "${TMPDIR:-/tmp}/tarn-example.XXXXXX")
cp -r "$root/examples/." "$scratch/"
echo "tarn runs in $scratch (the example files are copies; your logs stay there)" >&2
cd "$scratch"
exec "$root/build/bin/tarn" "$@"
