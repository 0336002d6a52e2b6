#!/bin/sh
# SPDX-License-Identifier: MIT
# The texts xgettext finds, into templates in FOLDER: hra.pot, the game's
# (Slovak originals, through text(), pis() and pis_n(), or marked N_() and,
# with a context, C_() where they are kept), hlasky.pot, the messages for
# the person (English originals, through hl() and hlaska()), and
# vandrola.pot, both:
#   po/xgettext.sh SOURCE_DIR FOLDER
set -eu
zdroj=$1
kam=$(cd "$2" && pwd)
cd "$zdroj"
spolocne="--from-code=UTF-8 --language=C++ --keyword= --add-comments=TRANSLATORS: --sort-by-file
    --package-name=vandrola --no-location"
# shellcheck disable=SC2086
xgettext $spolocne --keyword=text:2 --keyword=pis:2 --keyword=pis_n:3,4 --keyword=N_ \
    --keyword=C_:1c,2 --keyword=preloz:2,3 \
    --flag=pis:2:c-format --flag=pis_n:3:c-format --flag=pis_n:4:c-format \
    -o "$kam/hra.pot" konzola/konzola.cpp konzola/jazyk.cpp topten/desat.cpp game/*.cpp 2>/dev/null
# shellcheck disable=SC2086
xgettext $spolocne --keyword=hl --keyword=hlaska --keyword=N_ --flag=hlaska:1:c-format \
    -o "$kam/hlasky.pot" main.cpp cli/*.cpp posix/*.cpp svet/*.cpp server/*.cpp
msgcat --use-first -o "$kam/vandrola.pot" "$kam/hra.pot" "$kam/hlasky.pot"
