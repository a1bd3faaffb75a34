#!/bin/sh
# Installs the Debian packages the build, the demo and the tests need, when missing.
set -e
packages="build-essential cmake pkg-config libgl1-mesa-dev libglu1-mesa-dev freeglut3-dev
  libgl1-mesa-dri libgtest-dev libgmock-dev libbenchmark-dev
  zlib1g-dev xvfb xdotool x11-apps x11-utils imagemagick
  libegl-dev libegl1-mesa-dev libstb-dev libtinygltf-dev nlohmann-json3-dev
  pybind11-dev python3-dev python3-numpy python3-pytest python3-setuptools python3-pip python3-venv python3-mypy
  doxygen
  $EXTRA_PACKAGES"
missing=""
for p in $packages; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
echo "Installing:$missing"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo=sudo
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q || true
$sudo apt-get install -y -q --no-install-recommends $missing
