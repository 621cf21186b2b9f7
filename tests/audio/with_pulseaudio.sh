#!/usr/bin/env bash
# Runs a command beside a private PulseAudio server: a null sink as the default output (for
# text-to-speech) and a pipe source as the default input (a test microphone fed through the
# FIFO named in VOVEDI_TEST_MIC_FIFO). The server and its runtime folder are removed
# afterwards, whatever the command's outcome. Exits 77 (skipped) without PulseAudio.
set -euo pipefail

if ! command -v pulseaudio >/dev/null || ! command -v pactl >/dev/null; then
  echo "pulseaudio and pactl are needed for this test" >&2
  exit 77
fi

runtime="$(mktemp -d)"
export XDG_RUNTIME_DIR="$runtime"
export HOME="$runtime"
unset PULSE_SERVER

cleanup() {
  if [[ -f "$runtime/pulse/pid" ]]; then
    kill "$(cat "$runtime/pulse/pid")" 2>/dev/null || true
    for _ in $(seq 50); do
      [[ -e "$runtime/pulse/pid" ]] || break
      sleep 0.1
    done
  fi
  rm -rf "$runtime"
}
trap cleanup EXIT

# Root is warned, not refused, when it runs a per-user server.
pulseaudio --start --exit-idle-time=-1 --log-target=stderr --log-level=error 2>/dev/null
for _ in $(seq 50); do
  pactl info >/dev/null 2>&1 && break
  sleep 0.1
done
pactl load-module module-null-sink sink_name=vovedi_test_sink >/dev/null
pactl set-default-sink vovedi_test_sink
export VOVEDI_TEST_MIC_FIFO="$runtime/mic.fifo"
pactl load-module module-pipe-source source_name=vovedi_test_mic file="$VOVEDI_TEST_MIC_FIFO" \
  format=s16le rate=16000 channels=1 >/dev/null
pactl set-default-source vovedi_test_mic

"$@"
