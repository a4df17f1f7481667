#!/usr/bin/env bash
# Installs what tarn needs to build and test on Debian 12, when it is missing (as root, with apt-get).
# clang and libclang-rt-14-dev (libFuzzer's runtime) build the fuzz targets of scripts/fuzz.sh;
# libhamlib-dev reads the rig (RIG), libhamlib-utils' rigctld and rigctl serve the rig tests.
# libmosquitto-dev speaks to the station's broker (NET); mosquitto and mosquitto-clients serve the network tests.
# pulseaudio and pulseaudio-utils (pactl, parec) give the sound test a null sink to play to and record
# (PortAudio's default device reaches it through ALSA's pulse plugin, libasound2-plugins); the server runs
# as root too.
set -euo pipefail
packages=(g++ cmake ninja-build pkg-config libncurses-dev portaudio19-dev libsndfile1-dev
          libgtest-dev libgmock-dev libbenchmark-dev tmux locales libhamlib-dev libhamlib-utils
          clang libclang-rt-14-dev mosquitto mosquitto-clients libmosquitto-dev pulseaudio pulseaudio-utils
          libasound2-plugins)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  if [ "$(id -u)" -ne 0 ]; then
    echo "tarn needs these Debian packages: ${missing[*]}" >&2
    echo "install them (sudo apt-get install ${missing[*]}) and run again" >&2
    exit 1
  fi
  echo "installing ${missing[*]}" >&2
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
fi
