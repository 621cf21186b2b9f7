#!/usr/bin/env bash
# Installs every Debian package the project builds, runs and tests with.
# Idempotent and quiet: apt is only called when something is missing.
set -euo pipefail

RUNTIME_PACKAGES=(
  cmake ninja-build g++ pkg-config libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-declarative-dev qt6-declarative-dev-tools libgl-dev
  qml6-module-qtqml qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-templates
  qml6-module-qtquick-layouts qml6-module-qtquick-window qml6-module-qtqml-workerscript
  qml6-module-qtquick-dialogs qml6-module-qttest qml6-module-qtcore qml6-module-qt-labs-settings
  libqt6sql6-sqlite libsqlite3-dev
  qcoro-qt6-dev nlohmann-json3-dev libcpp-httplib-dev libsodium-dev qtkeychain-qt6-dev libsecret-1-0
  qt6-multimedia-dev qml6-module-qtmultimedia gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  qt6-speech-dev qt6-speech-flite-plugin qml6-module-qttexttospeech
  libpocketsphinx-dev pocketsphinx-en-us libsndfile1-dev libzip-dev libzip4
  fonts-dejavu-core fonts-noto-color-emoji fonts-material-design-icons-iconfont
)
TEST_PACKAGES=(
  xvfb xauth libgl1-mesa-dri imagemagick
  pulseaudio pulseaudio-utils dbus dbus-user-session gnome-keyring python3-dbusmock
  desktop-file-utils appstream dpkg-dev
  espeak-ng flite sox ffmpeg
  at-spi2-core python3-pyatspi gir1.2-atspi-2.0 xdotool libglib2.0-bin
)
# Fuzzing only (scripts/fuzz.sh): clang with libFuzzer and the sanitizer runtimes, and the
# symbolizer for readable stacks.
FUZZ_PACKAGES=(clang libclang-rt-14-dev llvm)

want=("${RUNTIME_PACKAGES[@]}")
for option in "$@"; do
  case "$option" in
    --with-test-tools) want+=("${TEST_PACKAGES[@]}") ;;
    --with-fuzz) want+=("${FUZZ_PACKAGES[@]}") ;;
    *) echo "unknown option: $option" >&2; exit 2 ;;
  esac
done

missing=()
for pkg in "${want[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$pkg")
  fi
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

sudo_cmd=()
if [[ $(id -u) -ne 0 ]]; then sudo_cmd=(sudo); fi
echo "Installing ${#missing[@]} missing packages: ${missing[*]}"
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
  "${missing[@]}" >/dev/null
