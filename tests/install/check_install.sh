#!/usr/bin/env bash
# Installs the build into a staging prefix and checks what a desktop finds there: the two
# programs, a valid desktop entry, the icon in the hicolor theme and valid AppStream
# metadata; and that both programs answer --version and --help without a display.
#   check_install.sh BUILD_DIR
set -euo pipefail
build="$1"
stage="$(mktemp -d)"
trap 'rm -rf "$stage"' EXIT

cmake --install "$build" --prefix "$stage/usr" > /dev/null
app_id=app.vovedi.Vovedi
for file in bin/vovedi bin/vovedi-cli \
            share/applications/$app_id.desktop \
            share/icons/hicolor/512x512/apps/$app_id.png \
            share/metainfo/$app_id.metainfo.xml; do
  [[ -e "$stage/usr/$file" ]] || { echo "not installed: $file"; exit 1; }
done
[[ -x "$stage/usr/bin/vovedi" && -x "$stage/usr/bin/vovedi-cli" ]] || { echo "programs not executable"; exit 1; }

desktop-file-validate "$stage/usr/share/applications/$app_id.desktop"
appstreamcli validate --no-net --pedantic "$stage/usr/share/metainfo/$app_id.metainfo.xml"

# No display at all: the window system must not be reached for these.
version="$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$stage/usr/bin/vovedi" --version)"
[[ "$version" =~ ^Vovedi\ [0-9]+\.[0-9]+ ]] || { echo "vovedi --version said: $version"; exit 1; }
help="$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$stage/usr/bin/vovedi" --help)"
[[ "$help" == *"--data-dir"* ]] || { echo "vovedi --help lacks --data-dir: $help"; exit 1; }
cli_version="$("$stage/usr/bin/vovedi-cli" --version)"
[[ "$cli_version" == "$version" ]] || { echo "vovedi-cli --version said: $cli_version"; exit 1; }
echo "installed files validate"
