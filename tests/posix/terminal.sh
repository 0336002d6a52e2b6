#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The game in a real terminal: tmux at 80x25, UTF-8, answers typed as keys,
# the screen read back, the game recorded, and the recording replayed on the
# same terminal to the same screen. Every wait polls against a deadline.
set -euo pipefail
hra=$1
command -v tmux >/dev/null || { echo "tmux is missing" >&2; exit 1; }

dir=$(mktemp -d)
sock=$dir/tmux
mkdir "$dir/hra"
head -c 150 /dev/urandom >"$dir/hra/desat.txt"
cp "$dir/hra/desat.txt" "$dir/povodny"
t() { tmux -S "$sock" "$@"; }
trap 't kill-server 2>/dev/null || true; rm -rf "$dir"' EXIT

# tmux runs each window's command with $SHELL, or else the user's login
# shell, which for a system user such as nobody refuses to run anything.
export LANG=C.UTF-8 LC_ALL=C.UTF-8 SHELL=/bin/sh
t -u -f /dev/null new-session -d -x 80 -y 25 -c "$dir/hra" "$hra --record $dir/nahravka" \; \
  set-option -g remain-on-exit on

obrazovka() { t capture-pane -p -t "${okno:-0}" | sed 's/ *$//'; }
zlyhaj() { echo "FAILED: $1" >&2; echo "--- screen ---" >&2; obrazovka >&2; exit 1; }
cakaj() {  # until the screen shows $1, for at most 10 seconds
  local do=$((SECONDS + 10))
  until obrazovka | grep -qF -- "$1"; do
    [ "$SECONDS" -lt "$do" ] || zlyhaj "waited in vain for: $1"
    sleep 0.05
  done
}
riadok() { obrazovka | sed -n "${1}p"; }

cakaj "PS: Ak potrebuješ súrne ukončiť hru, tak 'Ctrl-Pause'"
obrazovka | grep -qF "Jedného pekného dňa si sa v šenku stavil s piatimi chlapíkmi, o päť tácov, že" ||
  zlyhaj "the intro's Slovak letters"
obrazovka | grep -qF "                     VANDROLA ver.1.2" || zlyhaj "the intro's title"

t send-keys -t 0 Enter
cakaj "Koľko si vezmeš? >"
[ "$(riadok 1)" = "Pred cestou by si si mal nejaké peniaze z banky vytiahnuť." ] || zlyhaj "line 1"
[ "$(riadok 2)" = "Máš tam 20000 peňazí. Koľko si vezmeš? >" ] || zlyhaj "line 2"
[ -z "$(obrazovka | sed -n '3,$p' | tr -d '\n')" ] || zlyhaj "the rest of the screen is not empty"

t send-keys -t 0 1000 Enter
cakaj "Chceš nájsť bankomat ?(A/N) >"
[ "$(riadok 1)" = "1. deň." ] || zlyhaj "the day's number at the top"
obrazovka | grep -qxF "Ešte ti ostáva 40000 km." || zlyhaj "the distance"
obrazovka | grep -qxF "Máš pri sebe 1000 peňazí." || zlyhaj "the cash"
obrazovka | grep -qF "Ďalej sa dá ísť pešo" || zlyhaj "the offers"

hrana=$(obrazovka)

skoncene() { # until the window's program has ended, for at most 10 seconds
  local do=$((SECONDS + 10))
  until [ "$(t display-message -p -t "$1" '#{pane_dead}')" = 1 ]; do
    [ "$SECONDS" -lt "$do" ] || zlyhaj "$2"
    sleep 0.05
  done
}
t send-keys -t 0 C-c
skoncene 0 "Ctrl-C did not end the game"

# The recording of that game, replayed at once on the same terminal; the
# window stays as the replay left it until the screen is read.
t new-window -t 1 -c "$dir" "$hra --replay $dir/nahravka --speed 0; touch $dir/hotovo; sleep 60"
do=$((SECONDS + 10))
until [ -e "$dir/hotovo" ]; do
  [ "$SECONDS" -lt "$do" ] || zlyhaj "the replay did not end"
  sleep 0.05
done
okno=1
# tmux reads the pane's output on its own time: the last bytes may land
# just after the replay has ended.
do=$((SECONDS + 10))
until [ "$(obrazovka)" = "$hrana" ]; do
  [ "$SECONDS" -lt "$do" ] || { echo "--- played ---" >&2; echo "$hrana" >&2; zlyhaj "the replay's screen"; }
  sleep 0.05
done
cmp -s "$dir/povodny" "$dir/hra/desat.txt" || zlyhaj "desat.txt was touched"
[ "$(ls -A "$dir/hra")" = desat.txt ] || zlyhaj "files left beside desat.txt"
echo "terminal: 1 passed, 0 failed"
