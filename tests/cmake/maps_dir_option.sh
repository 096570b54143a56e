#!/usr/bin/env bash
# A maps folder given with -DZD_MAPS_DIR reaches the tests' compile definition, and without it the default
# ../shared/maps does. Usage: maps_dir_option.sh <source folder> <scratch build folder>
set -euo pipefail
source=$1
scratch=$2
rm -rf "$scratch"
cmake -S "$source" -B "$scratch/given" -G Ninja -DZD_BUILD_QT=OFF -DZD_MAPS_DIR=/nowhere/maps >/dev/null
grep -qF 'ZD_MAPS_DIR=\"/nowhere/maps\"' "$scratch/given/build.ninja" ||
  { echo "-DZD_MAPS_DIR=/nowhere/maps did not reach the tests"; exit 1; }
cmake -S "$source" -B "$scratch/default" -G Ninja -DZD_BUILD_QT=OFF >/dev/null
default=$(cd "$source/.." && pwd)/shared/maps
grep -qF "ZD_MAPS_DIR=\\\"$default\\\"" "$scratch/default/build.ninja" ||
  { echo "the default $default did not reach the tests"; exit 1; }
rm -rf "$scratch"
echo "maps folder option honoured"
