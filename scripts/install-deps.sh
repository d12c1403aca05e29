#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the benchmarks need,
# only those that are missing. As root it installs them; otherwise it names them.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkgconf            # build
  clang-format                             # the C++ style the tests check
  googletest libgtest-dev libbenchmark-dev # tests and benchmarks
  clang libclang-rt-14-dev                 # libFuzzer targets
  xvfb xdotool xclip                       # the program in a real X server, in the fault tests
  openbox wmctrl x11-utils                 # ... under a window manager, its frame measured
  at-spi2-core dbus-x11 python3-pyatspi    # ... read through the accessibility bus
  qt6-translations-l10n                    # Qt's own texts in the desktop's language
  locales                                  # real locales made for the tests with localedef
  qt6-base-dev fonts-ipafont-gothic        # the windows and their Japanese fixed-pitch font
  xdg-utils                                # opening folders and addresses
  mawk time hyperfine                      # side-by-side timing in the benchmarks
  desktop-file-utils appstream man-db      # validators of the installed files
  lintian dpkg-dev file                    # the Debian package: made by CPack, checked by lintian
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "Missing Debian packages: ${missing[*]}" >&2
  echo "Install them with: sudo apt-get install ${missing[*]}" >&2
  exit 1
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -q
apt-get install -y -q --no-install-recommends "${missing[@]}"
