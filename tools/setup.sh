# Shared by ./play and ./test: installs the Debian packages the game builds and runs with, then
# configures and builds. Sourced, not run.

TOBBIN_PACKAGES=(
  cmake g++ make pkg-config
  libsdl2-dev libsdl2-ttf-dev fonts-dejavu-core
  libepoxy-dev libgles-dev libgl1-mesa-dri libglm-dev
  libbullet-dev librecast-dev libopenal-dev
  libsqlite3-dev nlohmann-json3-dev zlib1g-dev python3
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xdg-utils sqlite3
)

tobbin_install_packages() {
  local missing=()
  local p
  for p in "${TOBBIN_PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$p")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "tobbin: installing ${missing[*]}" >&2
  local cmd=(apt-get install -y --no-install-recommends "${missing[@]}")
  if [ "$(id -u)" -eq 0 ]; then
    DEBIAN_FRONTEND=noninteractive apt-get update -qq && DEBIAN_FRONTEND=noninteractive "${cmd[@]}" >&2
  elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
    sudo DEBIAN_FRONTEND=noninteractive apt-get update -qq && sudo DEBIAN_FRONTEND=noninteractive "${cmd[@]}" >&2
  else
    echo "tobbin: these packages are missing and I cannot install them without root. Run:" >&2
    echo "  sudo apt-get update && sudo ${cmd[*]}" >&2
    return 1
  fi
}

# tobbin_build DIR [cmake options...]: configures (once) and builds.
tobbin_build() {
  local dir=$1
  shift
  local jobs
  jobs=${TOBBIN_JOBS:-$(nproc 2>/dev/null || echo 2)}
  cmake -S . -B "$dir" "$@" >/dev/null
  cmake --build "$dir" -j"$jobs"
}
