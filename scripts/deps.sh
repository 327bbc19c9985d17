# Sourced by ./run and ./test: installs the Debian packages the build and the tests need.
# Only what is missing is installed, so a second run costs a few dpkg look-ups.
vantorel_packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-webengine-dev libqscintilla2-qt6-dev
  fp-utils fonts-dejavu-core xauth xvfb
  nginx-light openssl desktop-file-utils appstream
)

vantorel_install_deps() {
  local missing=() p
  for p in "${vantorel_packages[@]}" "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

vantorel_build() {
  local dir=$1; shift
  if [ ! -f "$dir/build.ninja" ]; then
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
  fi
  cmake --build "$dir"
}

# Qt WebEngine's sandbox cannot run as root.
vantorel_webengine_env() {
  if [ "$(id -u)" -eq 0 ]; then
    export QTWEBENGINE_DISABLE_SANDBOX=1
  fi
}
