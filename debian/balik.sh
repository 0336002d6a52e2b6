#!/bin/sh
# SPDX-License-Identifier: MIT
# Builds vandrola_<version>_<arch>.deb into $2 from the sources in $1.
set -eu
src=$1 out=$2 version=$3
got=$(dpkg-parsechangelog -l "$src/debian/changelog" -S Version)
[ "$got" = "$version" ] || { echo "debian/changelog is at $got, the project at $version" >&2; exit 1; }
rm -rf "$out" && mkdir -p "$out/vandrola-$version"
(cd "$src" && git ls-files -z 2>/dev/null || find . -path ./build\* -prune -o -type f -print0) |
  (cd "$src" && xargs -0 cp --parents -t "$out/vandrola-$version")
cd "$out/vandrola-$version"
dpkg-buildpackage -us -uc -b
ls "$out"/vandrola_"$version"_*.deb
