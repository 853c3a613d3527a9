# Sourced by ./play and ./check: makes sure the Debian packages the game needs are installed.
# As root it installs what is missing with apt-get; otherwise it prints the install line.
IRONMIRE_PACKAGES=(cmake g++ make pkg-config
  libsdl2-dev libsdl2-image-dev libsdl2-mixer-dev libsdl2-ttf-dev
  nlohmann-json3-dev libsimpleini-dev libcli11-dev libfontconfig-dev
  fonts-oldstandard fonts-dejavu-core)
# The tests' own, the validators of the desktop entry and AppStream record that the install
# check runs, clang for the fuzz targets, clang-format for the formatting check, and the plots
# and pictures of tools/balance and tools/contact-sheet.
IRONMIRE_TEST_PACKAGES=(googletest libgtest-dev libbenchmark-dev appstream desktop-file-utils clang
  clang-format python3-matplotlib python3-pil)

ironmire_need_packages() {
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" = 0 ]; then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq && apt-get install -y -qq "${missing[@]}" >/dev/null || {
      echo "apt-get could not install: ${missing[*]}" >&2
      return 1
    }
  else
    echo "Missing packages. Install them with:" >&2
    echo "  sudo apt-get install ${missing[*]}" >&2
    return 1
  fi
}
