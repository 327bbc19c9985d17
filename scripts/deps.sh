# Sourced by ./run and ./test: installs the Debian packages the build and the tests need.
# Only what is missing is installed, so a second run costs a few dpkg look-ups.
vantorel_packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev libqscintilla2-qt6-dev zlib1g-dev libbrotli-dev
  libgit2-dev
  chromium chromium-headless-shell
  fp-utils fonts-dejavu-core xauth xvfb
  nginx-light openssl desktop-file-utils appstream groff-base
  python3-jsonschema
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

# axe-core's minified engine is not kept in the repository: the pinned release is fetched once
# with npm (which checks the package against the registry's integrity record) and its axe.min.js is
# used only when it matches the SHA-256 recorded beside it.
vantorel_axe_version=4.10.2
vantorel_fetch_axe() {
  local dir=third_party/axe-core want tmp
  want=$(tr -d '[:space:]' <"$dir/axe.min.js.sha256")
  sum() { sha256sum "$1" | cut -d' ' -f1; }
  if [ -f "$dir/axe.min.js" ] && [ "$(sum "$dir/axe.min.js")" = "$want" ]; then
    return 0
  fi
  command -v npm >/dev/null || vantorel_install_deps npm
  tmp=$(mktemp -d)
  if ! (cd "$tmp" && npm pack --silent "axe-core@$vantorel_axe_version" >/dev/null) ||
    ! tar -xzf "$tmp/axe-core-$vantorel_axe_version.tgz" -C "$tmp" package/axe.min.js ||
    [ "$(sum "$tmp/package/axe.min.js")" != "$want" ]; then
    echo "axe-core $vantorel_axe_version could not be fetched, or its axe.min.js does not match" \
      "$dir/axe.min.js.sha256" >&2
    rm -rf "$tmp"
    return 1
  fi
  cp "$tmp/package/axe.min.js" "$dir/axe.min.js"
  rm -rf "$tmp"
}

vantorel_build() {
  local dir=$1; shift
  vantorel_fetch_axe
  if [ ! -f "$dir/build.ninja" ]; then
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
  fi
  cmake --build "$dir"
}

# What ./test --sanitize runs under: every report fails the test that made it, except the ones
# scripts/sanitizers/lsan.supp names (inside system libraries). The browser engine is a process of
# its own and is not checked.
vantorel_sanitizer_env() {
  local supp
  supp="$(pwd)/scripts/sanitizers"
  export ASAN_OPTIONS="detect_leaks=1"
  export LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
}
