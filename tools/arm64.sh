#!/usr/bin/env bash
# Cross-builds the game for arm64 Linux (a phone's processor) as a phone build is made, with the
# GLES-3.0-only renderer (TOBBIN_GLES_ONLY), and runs its headless tests under the qemu-user
# emulator. Installs what it needs: Debian's cross compiler, the emulator and the arm64
# development libraries through multiarch. Exits non-zero on any failure.
#
#   tools/arm64.sh            # install, build in build-arm64/, run the headless tests
#   TOBBIN_JOBS=4 tools/arm64.sh
#
# Which tests run: every test of the test program except the window tests (WindowSmokeTest.*,
# WindowLife.* and WindowQualitySettingTest.*). Those open a real window with Mesa's GL under
# Xvfb; in arm64 form that needs Mesa's arm64 drivers, and the software rasteriser's code
# generator under an emulator takes minutes a frame. The renderer's sources are the same on both processors, the window tests run
# natively in ./test, and the arm64 run covers everything below the window: the scenes, physics,
# navigation, animation, the store, the console and the whole game driven headless (the tests that
# start the real program start the arm64 program, through the emulator too), and the check that
# the arm64 program reaches no desktop GL (render.glesOnlyProgramHasNoDesktopGl). The traffic
# soak at ten times the population is left out too: under the emulator it needs more than the five
# minutes a test may take (the default population's five minutes take two and a half). The game
# scene's soak is not registered in a cross build at all (tests/CMakeLists.txt).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${TOBBIN_JOBS:-$(nproc 2>/dev/null || echo 2)}
dir=${TOBBIN_ARM64_DIR:-build-arm64}
start=$(date +%s)

source tools/setup.sh
tobbin_install_packages

# The arm64 halves of the libraries in tools/setup.sh (header-only ones need none), with the
# cross compiler and the emulator.
arm64_packages=(
  crossbuild-essential-arm64 qemu-user-static
  libsdl2-dev:arm64 libsdl2-ttf-dev:arm64 libepoxy-dev:arm64 libgles-dev:arm64
  libbullet-dev:arm64 librecast-dev:arm64 libopenal-dev:arm64
  libsqlite3-dev:arm64 zlib1g-dev:arm64 libgtest-dev:arm64 libgmock-dev:arm64
)
missing=()
for p in "${arm64_packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "tobbin: installing ${missing[*]}" >&2
  as_root=()
  if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
      as_root=(sudo)
    else
      echo "tobbin: these packages are missing and I cannot install them without root. Run:" >&2
      echo "  sudo dpkg --add-architecture arm64 && sudo apt-get update && sudo apt-get install ${missing[*]}" >&2
      exit 1
    fi
  fi
  if ! dpkg --print-foreign-architectures | grep -qx arm64; then
    "${as_root[@]}" dpkg --add-architecture arm64
  fi
  # --no-remove: the arm64 libraries must sit beside the build machine's, never replace them.
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends --no-remove \
    "${missing[@]}" >&2
fi

echo "== arm64 cross build in $dir" >&2
cmake -S . -B "$dir" -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake -DCMAKE_BUILD_TYPE=Release \
  -DTOBBIN_SANITIZE=OFF -DTOBBIN_BENCH=OFF -DTOBBIN_GLES_ONLY=ON >/dev/null
cmake --build "$dir" -j"$jobs"
built=$(date +%s)

# Proof that the programs are arm64 and that the emulator runs them.
file -L "$dir/src/app/tobbin" 2>/dev/null | grep -q "ARM aarch64" || {
  echo "tobbin: $dir/src/app/tobbin is not an arm64 program" >&2
  exit 1
}

echo "== headless tests under qemu-aarch64 (window tests and the tenfold traffic soak left out, see the top of this script)" >&2
(cd "$dir" && ctest --output-on-failure -j"$jobs" --timeout 1200 -E '^(WindowSmokeTest|WindowLife|WindowQualitySettingTest)\.|TrafficSoakTest\..*TenfoldFiveMinutes')
end=$(date +%s)
echo "== arm64: build $((built - start)) s, tests $((end - built)) s, all headless tests passed" >&2
