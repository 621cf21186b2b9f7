# Shared by run.sh and test.sh: configure and build into build/ quietly, showing the log
# only when a step fails.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${VOVEDI_BUILD_DIR:-$ROOT/build}"
BUILD_TYPE="${VOVEDI_BUILD_TYPE:-RelWithDebInfo}"

quietly() {
  local log
  log="$(mktemp)"
  if ! "$@" >"$log" 2>&1; then
    cat "$log"
    rm -f "$log"
    return 1
  fi
  rm -f "$log"
}

configure_and_build() {
  if [[ ! -f "$BUILD_DIR/build.ninja" ]]; then
    quietly cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE="$BUILD_TYPE" \
      -Wno-dev "$@"
  elif [[ $# -gt 0 ]]; then
    quietly cmake "$BUILD_DIR" "$@"
  fi
  quietly cmake --build "$BUILD_DIR" -j2
}
