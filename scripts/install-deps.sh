#!/bin/sh
# Installs the Debian packages Imlet needs to build, run and test, and only
# those that are missing. Uses sudo when not run as root.
set -eu

PACKAGES="
cmake
ninja-build
gcc
g++
make
pkg-config
qt6-base-dev
qt6-base-dev-tools
qt6-declarative-dev
qt6-declarative-dev-tools
qml6-module-qtqml
qml6-module-qtqml-models
qml6-module-qtqml-workerscript
qml6-module-qtquick
qml6-module-qtquick-controls
qml6-module-qtquick-dialogs
qml6-module-qt-labs-folderlistmodel
qml6-module-qtquick-layouts
qml6-module-qtquick-shapes
qml6-module-qtquick-templates
qml6-module-qtquick-window
qml6-module-qtcore
qt6-image-formats-plugins
qt6-svg-dev
libarchive-dev
libgl-dev
libssl-dev
libsecret-1-dev
libqrencode-dev
libavahi-client-dev
zbar-tools
socat
openssl
curl
libglib2.0-dev
libgtest-dev
libpoppler-qt6-dev
chromium
libgmock-dev
libbenchmark-dev
dbus
dbus-bin
dbus-daemon
python3
git
iproute2
desktop-file-utils
procps
fonts-dejavu-core
fonts-material-design-icons-iconfont
"

missing=""
for p in $PACKAGES; do
    status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
    case "$status" in
        *" installed") ;;
        *) missing="$missing $p" ;;
    esac
done

if [ -z "$missing" ]; then
    exit 0
fi

echo "Installing:$missing"
if [ "$(id -u)" -eq 0 ]; then
    SUDO=""
else
    SUDO="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
# shellcheck disable=SC2086
$SUDO apt-get install -y -qq --no-install-recommends $missing
