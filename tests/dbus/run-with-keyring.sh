#!/bin/sh
# Runs a test program on a private session bus with a gnome-keyring Secret Service whose
# login keyring lives in a temporary home. Everything it starts or writes ends with it.
# Usage: run-with-keyring.sh PROGRAM [ARGS...]
set -eu
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/home" "$scratch/runtime"
chmod 700 "$scratch/runtime"
export HOME="$scratch/home" XDG_RUNTIME_DIR="$scratch/runtime" XDG_DATA_HOME="$scratch/home/.local/share"
dbus-run-session -- sh -c '
    set -eu
    # An empty password cannot unlock a keyring: give it one.
    printf "test-pass" | gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null 2>&1 &
    keyring=$!
    trap "kill $keyring 2>/dev/null || true; wait $keyring 2>/dev/null || true" EXIT
    tries=0
    until dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
            org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q "boolean true"; do
        tries=$((tries + 1))
        if [ "$tries" -gt 200 ]; then echo "gnome-keyring did not start" >&2; exit 1; fi
        sleep 0.05
    done
    VOVEDI_KEYRING_RUNNING=1 "$@"
' sh "$@"
