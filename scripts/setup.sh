# Shared by scripts/run and scripts/test: installs what the build needs on a
# Debian 12 machine and builds the project. Sourced, not run.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${BUILD_DIR:-$ROOT/build}"

PACKAGES=(
  cmake g++ ninja-build pkg-config
  qt6-base-dev libqt6sql6-sqlite qt6-serialport-dev qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools
  qt6-translations-l10n
  libgl-dev libsqlite3-dev libcups2-dev cups-daemon cups
  xvfb xauth
  postgresql-15 postgresql-15-orafce libqt6sql6-psql
  libzint-dev libzbar-dev fonts-dejavu-extra
)

install_packages() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# Builds everything, or only the targets named (and what they need).
build_project() {
  cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" >/dev/null
  if [ $# -gt 0 ]; then
    cmake --build "$BUILD" -j2 --target "$@"
  else
    cmake --build "$BUILD" -j2
  fi
}
