#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need.
# Safe to run again: only missing packages are installed.
set -euo pipefail

PACKAGES=(
    build-essential cmake ninja-build ccache pkg-config
    qt6-base-dev qt6-base-dev-tools libqt6sql6-ibase libgl-dev
    firebird3.0-server-core firebird3.0-utils firebird-dev
    libsodium-dev libcurl4-openssl-dev argon2
    libzip-dev libreoffice-writer-nogui cups-client
    poppler-utils zbar-tools fonts-liberation2 qt6-translations-l10n
    qt6-multimedia-dev gstreamer1.0-plugins-base gstreamer1.0-plugins-good
)
if [[ "${1:-}" == "--tests" ]]; then
    # The server program for the network configuration test, which runs an
    # instance of its own (the package also installs the system service).
    # The URW fonts that common packages bring (Nimbus Sans, Nimbus Sans
    # Narrow), whose hinted digits overhang unalike: the grids' row header
    # is checked against every family installed.
    PACKAGES+=(firebird3.0-server python3-pyftpdlib fonts-urw-base35)
fi

missing=()
for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
    SUDO=""
    [[ $(id -u) -ne 0 ]] && SUDO="sudo"
    $SUDO apt-get update -q
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
