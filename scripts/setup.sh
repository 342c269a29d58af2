#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the demo need.
# Safe to run again: only missing packages are installed.
set -euo pipefail

PACKAGES=(
  # toolchain
  build-essential cmake pkg-config
  # libraries of the program
  libcurl4-openssl-dev libssl-dev libtinyxml2-dev libeasyloggingpp-dev
  qt6-base-dev libxcb1-dev libzip-dev libsqlite3-dev libsystemd-dev uuid-dev
  # which proxy each address goes through: environment, GNOME and KDE settings, PAC
  libproxy-dev libproxy1-plugin-gsettings libproxy1-plugin-kconfig libproxy1-plugin-webkit
  gsettings-desktop-schemas
  # tests
  googletest libgtest-dev libgmock-dev libcpp-httplib-dev osslsigncode xvfb xauth xdotool
  desktop-file-utils x11-utils
  # a Wayland desktop for the e2e tests, and Qt's Wayland platform
  weston qt6-wayland
  # a real HTTP/1.1, HTTP/2 and TLS server for the engine tests
  nginx-light openssl
  # a real proxy with Basic, Digest and NTLM sign-in for the proxy tests
  squid
  # a private bus for the service-stop tests; dbus-launch, which libraries
  # call to autolaunch a session bus, so the tests see that Setup never does
  dbus-daemon dbus-x11
  # the accessibility bus and a screen reader's client library for the e2e tests
  at-spi2-core libatspi2.0-dev
  # fonts for the 20 languages
  fonts-dejavu-core fonts-wqy-microhei fonts-noto-core
  # a locale with a decimal comma, for the number-format tests
  locales
)

# Builds the German UTF-8 locale when it is missing (root only).
ensure_test_locale() {
  if locale -a 2>/dev/null | grep -qix 'de_DE.utf8'; then return; fi
  if [[ $(id -u) -eq 0 ]]; then
    echo "setup: generating the de_DE.UTF-8 locale"
    localedef -i de_DE -f UTF-8 de_DE.UTF-8
  fi
}

missing=()
for pkg in "${PACKAGES[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$pkg" 2>/dev/null || true)
  [[ "$status" == "installed" ]] || missing+=("$pkg")
done

if [[ ${#missing[@]} -eq 0 ]]; then
  echo "setup: all packages present"
  ensure_test_locale
  exit 0
fi

if [[ $(id -u) -ne 0 ]]; then
  echo "setup: missing packages: ${missing[*]}" >&2
  echo "setup: run as root:" >&2
  echo "  apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends ${missing[*]}" >&2
  exit 1
fi

echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -q
apt-get install -y -q --no-install-recommends "${missing[@]}"
ensure_test_locale
echo "setup: done"
