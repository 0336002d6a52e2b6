#!/bin/sh
# SPDX-License-Identifier: MIT
# The browser tests where no browser can run: a Chromium without a usable
# sandbox (as an ordinary user without chromium-sandbox) is a skip, not a
# failure; a browser that fails to start at all fails the test, and
# neither leaves a server running or a profile folder behind.
#
#   bez_prehliadaca.sh NODE TESTS PAGE_DIR NODE_MODULES BUILD
set -u
node=$1 testy=$2 stranka=$3 moduly=$4 build=$5
tmp=$(mktemp -d) || exit 1
trap 'pkill -KILL -f "$tmp" 2>/dev/null; rm -rf "$tmp"' EXIT
zle=0
zlyhaj() { echo "FAILED: $*"; zle=1; }

cat >"$tmp/bez-sandboxu" <<'KONIEC'
#!/bin/sh
echo '[1224/000000.000000:FATAL:zygote_host_impl_linux.cc(127)] No usable sandbox! You are probably running without the setuid sandbox helper.' >&2
exit 1
KONIEC
chmod +x "$tmp/bez-sandboxu"

for chrome in "$tmp/bez-sandboxu" /bin/false; do
    for test in prehliadac svet; do
        dir=$tmp/$test-$(basename "$chrome")
        mkdir "$dir"
        case $test in
        prehliadac) dalsi=$testy ;;
        *) dalsi=$build ;;
        esac
        TMPDIR=$dir VANDROLA_CHROMIUM=$chrome "$node" "$testy/$test.js" "$stranka" "$moduly" "$dalsi" "$dir/artefakty" >"$tmp/von" 2>&1
        stav=$?
        cakany=1
        [ "$chrome" = /bin/false ] || cakany=77
        [ "$stav" = "$cakany" ] || zlyhaj "$test.js with $chrome: status $stav, not $cakany: $(cat "$tmp/von")"
        if [ "$cakany" = 77 ] && ! grep -q '^SKIPPED: Chromium has no usable sandbox' "$tmp/von"; then
            zlyhaj "$test.js with $chrome: no reason for the skip: $(cat "$tmp/von")"
        fi
        # Nothing left: no process with the test's folder in its command
        # line (the server's database is there), no profile folder.
        if pgrep -f "$dir/" >/dev/null; then zlyhaj "$test.js with $chrome left a process: $(pgrep -af "$dir/")"; fi
        zvysok=$(find "$dir" -mindepth 1 -maxdepth 1 ! -name artefakty)
        [ -z "$zvysok" ] || zlyhaj "$test.js with $chrome left $zvysok"
        [ "$zle" = 0 ] && echo "ok: $test.js with $(basename "$chrome"): status $stav, nothing left"
    done
done
exit $zle
