#!/bin/sh
# SPDX-License-Identifier: MIT
# Every catalog well formed, its formats those of the originals, every text
# of the game translated in each language the game is played in, and every
# message for the person in each but English:
#   po/kontrola.sh SOURCE_DIR
# Exits 77 (a skip) where gettext's tools are missing.
set -eu
zdroj=$1
for n in xgettext msgfmt msgcmp msgcat; do
    if ! command -v $n >/dev/null; then
        echo "gettext's $n is missing: the catalogs are not checked" >&2
        exit 77
    fi
done
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
sh "$zdroj/po/xgettext.sh" "$zdroj" "$tmp" 2>/dev/null
zle=0
# A command's words told only when it fails: the tools warn of what is fine
# here (the game rings its bell, a catalog holds texts of both kinds).
over() {
    "$@" >"$tmp/von" 2>&1 || { cat "$tmp/von" >&2; zle=1; }
}
# The template translators merge from holds every text there is.
over msgcmp --use-untranslated "$zdroj/po/vandrola.pot" "$tmp/vandrola.pot"
for po in "$zdroj"/po/*.po; do
    over msgfmt --check --check-format -o /dev/null "$po"
    # Slovak is played from the game's originals, English the messages' own.
    case $(basename "$po") in
    sk.po) ;;
    *) over msgcmp "$po" "$tmp/hra.pot" ;;
    esac
    case $(basename "$po") in
    en.po) ;;
    *) over msgcmp "$po" "$tmp/hlasky.pot" ;;
    esac
done
exit $zle
