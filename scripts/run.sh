#!/usr/bin/env bash
# Installs what is missing, builds, and starts Vovedi. Arguments go to the application
# (for example --data-dir DIR).
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

"$ROOT/scripts/install-deps.sh"
configure_and_build

if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && -z "${QT_QPA_PLATFORM:-}" ]]; then
  echo "No display to open the window on; run it under Xvfb: xvfb-run -a -s '-screen 0 1280x800x24' $0 $*" >&2
  exit 1
fi
exec "$BUILD_DIR/vovedi" "$@"
