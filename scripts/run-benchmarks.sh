#!/bin/sh
# Runs every benchmark binary built under bench/ in the given build folder.
set -eu
BUILD_DIR=${1:-build-bench}
status=0
for b in "$BUILD_DIR"/bin/bench-*; do
    [ -x "$b" ] || continue
    echo "== $(basename "$b")"
    "$b" || status=1
done
exit $status
