#!/bin/sh
# Runs a test program on a private session bus with a gnome-keyring Secret Service whose
# login keyring lives in a temporary home. Everything it starts or writes ends with it.
# With --no-login-collection the keyring is started without unlocking, so it has no "login"
# collection (as outside a full desktop session) and cannot store a new entry.
# Usage: run-with-keyring.sh [--no-login-collection] PROGRAM [ARGS...]
set -eu
login=1
if [ "${1:-}" = "--no-login-collection" ]; then
    login=0
    shift
fi
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/home" "$scratch/runtime"
chmod 700 "$scratch/runtime"
export HOME="$scratch/home" XDG_RUNTIME_DIR="$scratch/runtime" XDG_DATA_HOME="$scratch/home/.local/share"
VOVEDI_KEYRING_LOGIN=$login dbus-run-session -- sh -c '
    set -eu
    if [ "$VOVEDI_KEYRING_LOGIN" = 1 ]; then
        # An empty password cannot unlock a keyring: give it one.
        printf "test-pass" | gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null 2>&1 &
    else
        gnome-keyring-daemon --foreground --components=secrets </dev/null >/dev/null 2>&1 &
    fi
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
