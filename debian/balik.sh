#!/bin/sh
# SPDX-License-Identifier: MIT
# Builds vandrola_<version>_<arch>.deb into $2 from the sources in $1.
set -eu
src=$1 out=$2 version=$3
got=$(dpkg-parsechangelog -l "$src/debian/changelog" -S Version)
[ "$got" = "$version" ] || { echo "debian/changelog is at $got, the project at $version" >&2; exit 1; }
rm -rf "$out" && mkdir -p "$out/vandrola-$version"
# The files of the tree itself, as they are now (a git listing would miss
# files not yet added, and finds none when the tree sits inside another
# repository), less version control, build trees and a table played here.
(cd "$src" && find . \( -name .git -o -path './build*' -o -name node_modules \) -prune -o \
  -type f ! -path ./desat.txt -print0) |
  (cd "$src" && xargs -0 cp --parents -t "$out/vandrola-$version")
cd "$out/vandrola-$version"
dpkg-buildpackage -us -uc -b
ls "$out"/vandrola_"$version"_*.deb
