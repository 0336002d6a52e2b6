#!/bin/sh
# SPDX-License-Identifier: MIT
# For translators: the template made afresh from the sources, and every
# catalog merged with it (new texts come in untranslated, changed ones fuzzy):
#   po/aktualizuj.sh
set -eu
cd "$(dirname "$0")/.."
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
sh po/xgettext.sh . "$tmp"
cp "$tmp/vandrola.pot" po/vandrola.pot
for po in po/*.po; do
    msgmerge --quiet --update --backup=none --no-fuzzy-matching "$po" po/vandrola.pot
done
