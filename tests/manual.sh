#!/bin/sh
# SPDX-License-Identifier: MIT
# A manual page: groff renders it without a warning, lexgrog finds its
# whatis line, and the English one stays ASCII for LANG=C.
groff=$1 lexgrog=$2 page=$3
out=$("$groff" -man -Tutf8 -ww -z "$page" 2>&1) || { echo "$out"; exit 1; }
[ -z "$out" ] || { echo "groff: $out"; exit 1; }
line=$("$lexgrog" "$page") || { echo "lexgrog: $line"; exit 1; }
meno=$(basename "$page" | sed 's/\.[0-9]$//')
echo "$line" | grep -q ": \"$meno - " || { echo "no whatis line: $line"; exit 1; }
if ! echo "$page" | grep -q '/sk/'; then
  LC_ALL=C grep -q '[^ -~]' "$page" && { echo "not ASCII: $page"; exit 1; }
fi
echo "$line"
