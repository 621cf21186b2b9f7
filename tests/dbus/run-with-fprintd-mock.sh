#!/bin/sh
# Runs a test program on a private D-Bus that poses as the system bus, with a mock fprintd
# (python3-dbusmock and fprintd_mock.py beside this script) on it. Everything it starts
# ends with it.
# Usage: run-with-fprintd-mock.sh PROGRAM [ARGS...]
set -eu
here="$(cd "$(dirname "$0")" && pwd)"
export VOVEDI_FPRINTD_TEMPLATE="$here/fprintd_mock.py"
exec dbus-run-session -- sh -c '
    set -eu
    export DBUS_SYSTEM_BUS_ADDRESS="$DBUS_SESSION_BUS_ADDRESS"
    /usr/bin/python3 -m dbusmock --system -t "$VOVEDI_FPRINTD_TEMPLATE" >/dev/null 2>&1 &
    mock=$!
    trap "kill $mock 2>/dev/null || true; wait $mock 2>/dev/null || true" EXIT
    tries=0
    until dbus-send --system --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
            org.freedesktop.DBus.NameHasOwner string:net.reactivated.Fprint 2>/dev/null | grep -q "boolean true"; do
        tries=$((tries + 1))
        if [ "$tries" -gt 200 ]; then echo "the fprintd mock did not start" >&2; exit 1; fi
        sleep 0.05
    done
    "$@"
' sh "$@"
