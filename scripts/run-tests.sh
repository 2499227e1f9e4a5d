#!/bin/sh
# Runs every test headless: the offscreen Qt platform, a private session bus,
# and a throwaway HOME with its own XDG folders, so nothing touches the real
# desktop or the real home.
set -eu
BUILD_DIR=${1:-build}
BUILD_DIR=$(cd "$BUILD_DIR" && pwd)

SANDBOX=$(mktemp -d "${TMPDIR:-/tmp}/imlet-test.XXXXXX")
trap 'rm -rf "$SANDBOX"' EXIT INT TERM

export HOME="$SANDBOX/home"
export XDG_DATA_HOME="$HOME/.local/share"
export XDG_CONFIG_HOME="$HOME/.config"
export XDG_STATE_HOME="$HOME/.local/state"
export XDG_CACHE_HOME="$HOME/.cache"
export XDG_RUNTIME_DIR="$SANDBOX/runtime"
mkdir -p "$HOME" "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_STATE_HOME" "$XDG_CACHE_HOME"
mkdir -m 0700 "$XDG_RUNTIME_DIR"
unset IMLET_REGISTRY TILLERBOOK_REGISTRY DISPLAY WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS || true
export QT_QPA_PLATFORM=offscreen
# Nothing a test starts may reach the machine's system bus (logind, say);
# a test that needs one puts a fake of its own there.
export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$SANDBOX/no-system-bus"

exec dbus-run-session -- ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$(nproc)" --timeout 600
