#!/bin/sh
# Runs a test program on a private session bus with python-dbusmock's notification server on
# it. Everything it starts ends with it.
# Usage: run-with-notifications.sh PROGRAM [ARGS...]
set -eu
exec dbus-run-session -- sh -c '
    set -eu
    /usr/bin/python3 -m dbusmock --template notification_daemon >/dev/null 2>&1 &
    mock=$!
    trap "kill $mock 2>/dev/null || true; wait $mock 2>/dev/null || true" EXIT
    tries=0
    until dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
            org.freedesktop.DBus.NameHasOwner string:org.freedesktop.Notifications 2>/dev/null | grep -q "boolean true"; do
        tries=$((tries + 1))
        if [ "$tries" -gt 200 ]; then echo "the notification server mock did not start" >&2; exit 1; fi
        sleep 0.05
    done
    VOVEDI_NOTIFICATION_MOCK=1 "$@"
' sh "$@"
