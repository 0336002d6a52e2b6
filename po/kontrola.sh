#!/bin/sh
# SPDX-License-Identifier: MIT
# Every catalog well formed, its formats those of the originals, and every
# text of the game translated in each language the game is played in:
#   po/kontrola.sh SOURCE_DIR
# Exits 77 (a skip) where gettext's tools are missing.
set -eu
zdroj=$1
for n in xgettext msgfmt msgcmp; do
    if ! command -v $n >/dev/null; then
        echo "gettext's $n is missing: the catalogs are not checked" >&2
        exit 77
    fi
done
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
sh "$zdroj/po/xgettext.sh" "$zdroj" "$tmp/hra.pot"
zle=0
for po in "$zdroj"/po/*.po; do
    msgfmt --check --check-format -o /dev/null "$po" || zle=1
    case $(basename "$po") in
    sk.po) ;; # Slovak is played from the originals
    *) msgcmp "$po" "$tmp/hra.pot" || zle=1 ;;
    esac
done
exit $zle
