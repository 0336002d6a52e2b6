#!/bin/sh
# SPDX-License-Identifier: MIT
# The game's texts as xgettext finds them, into the template FILE:
#   po/xgettext.sh SOURCE_DIR FILE
# Every text the game shows goes through text(), pis() or pis_n() with its
# Slovak original, or is marked N_() (C_() with a context) where it is kept.
set -eu
zdroj=$1
cd "$zdroj"
exec xgettext --from-code=UTF-8 --language=C++ --keyword= --keyword=text:2 --keyword=pis:2 \
    --keyword=pis_n:3,4 --keyword=N_ --keyword=C_:1c,2 --keyword=preloz:2,3 \
    --flag=pis:2:c-format --flag=pis_n:3:c-format --flag=pis_n:4:c-format \
    --add-comments=TRANSLATORS: --sort-by-file --package-name=vandrola --no-location \
    -o "$2" konzola/konzola.cpp konzola/jazyk.cpp topten/desat.cpp game/*.cpp 2>/dev/null
