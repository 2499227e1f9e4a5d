#!/bin/bash
# Two computers that find each other by DNS-SD alone, over real multicast.
#
# Opt-in and never part of `make test`: it needs root, network namespaces
# and avahi-daemon. Two network namespaces joined by a veth pair each get a
# mount namespace with private run folders, their own system bus (a
# dbus-daemon with a configuration of its own) and their own avahi-daemon,
# and run one share-standin each, without the discovery folder the other
# tests use. A is discoverable and invites without addresses; B joins, then
# forgets every address it learnt and lists what A shares: only A's
# advertisement can have told B where A is.
#
#   sudo scripts/multicast-test.sh [--install-avahi] [BUILD_DIR]
#
# --install-avahi installs avahi-daemon when it is missing; without it a
# missing daemon ends the script with status 77 (skipped). Exit status 0
# means B found A; 1 means it did not; 2 is a usage or setup error.
set -euo pipefail

readonly ADDRESS_A=10.47.0.1
readonly ADDRESS_B=10.47.0.2

usage() {
    echo "usage: sudo $0 [--install-avahi] [BUILD_DIR]" >&2
    exit 2
}

# ---- inside one namespace ---------------------------------------------------
# Runs in the computer's own network and mount namespace: gives it private
# /run, starts its bus and its daemon there, then becomes the stand-in, whose
# stdin and stdout are the FIFOs the outer script talks through.
inside() {
    local name=$1 work=$2 standin=$3 interface=$4
    local own="$work/$name"

    mount -t tmpfs -o mode=0755 tmpfs /run
    mkdir -p /run/dbus /run/avahi-daemon

    dbus-daemon --config-file="$work/system-bus.conf" --nofork --nopidfile \
        >"$own/dbus.log" 2>&1 &
    local tries=0
    until [ -S /run/dbus/system_bus_socket ]; do
        tries=$((tries + 1))
        [ "$tries" -le 100 ] || { echo "$name: the system bus did not start" >&2; exit 2; }
        sleep 0.1
    done

    sed -e "s/@HOST@/imlet-mc-$name/" -e "s/@INTERFACE@/$interface/" \
        "$work/avahi-daemon.conf.in" >"$own/avahi-daemon.conf"
    avahi-daemon --no-chroot --no-drop-root --no-rlimits -f "$own/avahi-daemon.conf" \
        >"$own/avahi.log" 2>&1 &
    tries=0
    until avahi-daemon --check 2>/dev/null; do
        tries=$((tries + 1))
        [ "$tries" -le 100 ] || { echo "$name: avahi-daemon did not start" >&2; exit 2; }
        sleep 0.1
    done

    local home="$own/home"
    mkdir -p "$home"
    exec env -i \
        PATH="$PATH" \
        HOME="$home" \
        XDG_CONFIG_HOME="$home/.config" \
        XDG_DATA_HOME="$home/.local/share" \
        XDG_STATE_HOME="$home/.local/state" \
        XDG_CACHE_HOME="$home/.cache" \
        DBUS_SYSTEM_BUS_ADDRESS=unix:path=/run/dbus/system_bus_socket \
        DBUS_SESSION_BUS_ADDRESS="unix:path=$own/no-session-bus" \
        QT_QPA_PLATFORM=offscreen \
        "$standin" --name "$name" <"$own/in" >"$own/out" 2>"$own/standin.log"
}

if [ "${1:-}" = "--inside" ]; then
    shift
    [ $# -eq 4 ] || usage
    inside "$@"
fi

# ---- outside ----------------------------------------------------------------
install_avahi=false
build_dir=build
for argument in "$@"; do
    case $argument in
        --install-avahi) install_avahi=true ;;
        -*) usage ;;
        *) build_dir=$argument ;;
    esac
done

if [ "$(id -u)" -ne 0 ]; then
    echo "This test makes network namespaces and must run as root." >&2
    exit 2
fi
for tool in ip unshare dbus-daemon python3; do
    command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 2; }
done
if ! command -v avahi-daemon >/dev/null; then
    if [ "$install_avahi" = true ]; then
        apt-get install -y avahi-daemon
    else
        echo "avahi-daemon is not installed; run with --install-avahi to install it. Skipped." >&2
        exit 77
    fi
fi
standin=$(cd "$build_dir" && pwd)/bin/share-standin
[ -x "$standin" ] || { echo "no stand-in at $standin: build first" >&2; exit 2; }
script=$(cd "$(dirname "$0")" && pwd)/$(basename "$0")

work=$(mktemp -d "${TMPDIR:-/tmp}/imlet-multicast.XXXXXX")
chmod 0755 "$work"
readonly ns_a="imlet-mc-a-$$" ns_b="imlet-mc-b-$$"
readonly veth_a="imc-a-$$" veth_b="imc-b-$$"

cleanup() {
    local status=$?
    exec 3>&- 4<&- 5>&- 6<&- 2>/dev/null || true
    for ns in "$ns_a" "$ns_b"; do
        if ip netns list | grep -qw "$ns"; then
            # Only what runs in our own namespaces: the stand-ins, buses and
            # daemons this script started.
            for pid in $(ip netns pids "$ns"); do
                kill "$pid" 2>/dev/null || true
            done
            ip netns del "$ns" 2>/dev/null || true
        fi
    done
    if [ "$status" -ne 0 ]; then
        for log in "$work"/*/*.log; do
            [ -s "$log" ] && { echo "== $log"; cat "$log"; } >&2
        done
    fi
    rm -rf "$work"
    exit "$status"
}
trap cleanup EXIT INT TERM

cat >"$work/system-bus.conf" <<'EOF'
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=/run/dbus/system_bus_socket</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_destination="*"/>
    <allow receive_sender="*"/>
  </policy>
</busconfig>
EOF

cat >"$work/avahi-daemon.conf.in" <<'EOF'
[server]
host-name=@HOST@
use-ipv4=yes
use-ipv6=no
allow-interfaces=@INTERFACE@
enable-dbus=yes
ratelimit-interval-usec=1000000
ratelimit-burst=1000

[wide-area]
enable-wide-area=no

[publish]
publish-addresses=yes
publish-hinfo=no
publish-workstation=no
publish-aaaa-on-ipv4=no

[reflector]
enable-reflector=no
EOF

ip netns add "$ns_a"
ip netns add "$ns_b"
ip link add "$veth_a" type veth peer name "$veth_b"
ip link set "$veth_a" netns "$ns_a"
ip link set "$veth_b" netns "$ns_b"
for side in a b; do
    if [ "$side" = a ]; then
        ns=$ns_a veth=$veth_a address=$ADDRESS_A
    else
        ns=$ns_b veth=$veth_b address=$ADDRESS_B
    fi
    ip -n "$ns" link set lo up
    ip -n "$ns" addr add "$address/24" dev "$veth"
    ip -n "$ns" link set "$veth" up multicast on
    # No default route in here: multicast needs a way out of its own.
    ip -n "$ns" route add 224.0.0.0/4 dev "$veth"
done

start_computer() {
    local name=$1 ns=$2 interface=$3
    mkdir -p "$work/$name"
    mkfifo "$work/$name/in" "$work/$name/out"
    ip netns exec "$ns" unshare --mount --propagation private \
        "$script" --inside "$name" "$work" "$standin" "$interface" &
}

start_computer A "$ns_a" "$veth_a"
start_computer B "$ns_b" "$veth_b"
# Opened for reading and writing, a FIFO does not wait for its other end, so
# a computer that never starts shows as a time-out below, not a hang here.
exec 3<>"$work/A/in" 4<>"$work/A/out"
exec 5<>"$work/B/in" 6<>"$work/B/out"

answer_of() {
    local in=$1 out=$2 command=$3 line
    printf '%s\n' "$command" >&"$in"
    if ! IFS= read -r -t 60 line <&"$out"; then
        echo "no answer to: $command" >&2
        return 1
    fi
    printf '%s\n' "$line"
}
ask_a() { answer_of 3 4 "$1"; }
ask_b() { answer_of 5 6 "$1"; }

# The value of a top-level field of an answer.
field() {
    python3 -c 'import json, sys; v = json.loads(sys.argv[1]).get(sys.argv[2], ""); print(v if isinstance(v, str) else json.dumps(v))' "$1" "$2"
}

for side in A B; do
    IFS= read -r -t 60 ready <&"$([ "$side" = A ] && echo 4 || echo 6)" || { echo "$side did not start" >&2; exit 2; }
    [ "$(field "$ready" ready)" = true ] || { echo "$side: $ready" >&2; exit 2; }
done

id_a=$(field "$(ask_a id)" id)
id_b=$(field "$(ask_b id)" id)
ask_a "ask-first off" >/dev/null
ask_a "discoverable on" >/dev/null
invite=$(field "$(ask_a "invite bare")" invite)

# The invite names no address: B can reach A only through its service.
joined=$(ask_b "join $invite")
if [ "$(field "$joined" state)" != connected ]; then
    echo "FAIL: B could not join A by DNS-SD: $joined" >&2
    exit 1
fi
ask_b "forget-addresses $id_a" >/dev/null
ask_a "share $id_b open" >/dev/null
listed=$(ask_b "list $id_a")
if [ "$(field "$listed" items)" = "" ] || [ "$(field "$listed" items)" = "[]" ]; then
    echo "FAIL: B did not find A by DNS-SD: $listed" >&2
    exit 1
fi
echo "PASS: B found A ($id_a) by DNS-SD alone and listed: $(field "$listed" items)"
ask_a quit >/dev/null || true
ask_b quit >/dev/null || true
