#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The README's server figures (a benchmark, not a test): SQLite, then
# PostgreSQL with one and two servers, each under vandrola_zataz's 64
# clients, the servers pinned to SERVER cores, the bare core measured on the
# same cores, the load on LOAD cores and PostgreSQL on DB cores (or on the
# servers' own with --db-on-servers). The journeys are of 150 to 160 days
# (DAYS), as players play them. With one server, also its CPU a
# submission, a ticket's latency at a half and nine tenths of what it
# verified, its memory with 10 000 idle connections, and a line's way to
# 10 000 watchers of one game and of 1 000 games.
#
#   tests/server/zataz.sh [--db-on-servers] BUILD [SERVER [DB [LOAD [GAMES [DAYS]]]]]
#   e.g. tests/server/zataz.sh build 0-1 2-7 8-14 10000 150-160
set -euo pipefail
spolu=0
if [ "${1:-}" = --db-on-servers ]; then
  spolu=1
  shift
fi
build=$(realpath "${1:?usage: zataz.sh [--db-on-servers] BUILD [SERVER [DB [LOAD [GAMES [DAYS]]]]]}")
server_cpu=${2:-0-1} db_cpu=${3:-2-7} zataz_cpu=${4:-8-14} hry=${5:-10000} dni=${6:-150-160}
[ "$spolu" = 1 ] && db_cpu=$server_cpu
dir=$(mktemp -d /tmp/vandrola-zataz.XXXXXX)
pidy=()
koniec() {
  [ ${#pidy[@]} -gt 0 ] && kill "${pidy[@]}" 2>/dev/null || true
  [ -n "${PG_STOP:-}" ] && "${PG_STOP[@]}" >/dev/null 2>&1 || true
  rm -rf "$dir"
}
trap koniec EXIT

# Servers on `db`, one a port from 18090, then the load on all of them.
zataz() {
  local db=$1 n=$2 adresy=() i
  pidy=()
  for i in $(seq 1 "$n"); do
    taskset -c "$server_cpu" "$build/server/vandrola-server" --listen "127.0.0.1:$((18090 + i))" \
      --db "$db" --rate 0 --per-address 0 2>/dev/null &
    pidy+=($!)
    adresy+=("127.0.0.1:$((18090 + i))")
  done
  for i in $(seq 1 100); do # bounded: ten seconds for the servers to listen
    curl -sf "http://${adresy[-1]}/api/v1/zdravie" >/dev/null 2>&1 && break
    sleep 0.1
  done
  local pid=()
  [ "$n" = 1 ] && pid=(--pid "${pidy[0]}")
  taskset -c "$zataz_cpu" "$build/tests/vandrola_zataz" --jadra "$server_cpu" --hry "$hry" \
    --dni "$dni" "${pid[@]}" "${adresy[@]}"
  kill "${pidy[@]}"
  wait "${pidy[@]}" 2>/dev/null || true
  pidy=()
}

echo "servers on CPUs $server_cpu, PostgreSQL on $db_cpu, the load on $zataz_cpu"
echo "SQLite, 1 server:"
zataz "$dir/v.db" 1

# 10 000 connections held open, idle after a request each, while one honest
# player plays; then the costliest replay against an honest one.
# One server on a database of its own at 127.0.0.1:18090 (with the
# server's options in `serverove`), the load's options given to it.
jeden() {
  local db=$1
  shift
  # shellcheck disable=SC2086 # the options, each a word
  taskset -c "$server_cpu" "$build/server/vandrola-server" --listen 127.0.0.1:18090 \
    --db "$dir/$db" --rate 0 ${serverove:-} 2>/dev/null &
  pidy=($!)
  for i in $(seq 1 100); do # bounded: ten seconds for the server to listen
    curl -sf http://127.0.0.1:18090/api/v1/zdravie >/dev/null 2>&1 && break
    sleep 0.1
  done
  taskset -c "$zataz_cpu" "$build/tests/vandrola_zataz" "$@" --pid "${pidy[0]}" 127.0.0.1:18090
  kill "${pidy[@]}"
  wait "${pidy[@]}" 2>/dev/null || true
  pidy=()
}
echo "SQLite, 1 server, 10 000 idle connections:"
jeden n.db --necinne 10000

# One live game adding a line a second, 10 000 watchers following it; then
# 1 000 games, ten watchers each (the games all from 127.0.0.1: no bound on
# the games an address plays).
echo "SQLite, 1 server, 1 live game and 10 000 watchers:"
jeden j.db --zive 1 --divaci 10000
echo "SQLite, 1 server, 1 000 live games and 10 000 watchers:"
serverove="--per-address 0" jeden z.db --zive 1000 --divaci 10000

bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
[ -x "$bin/initdb" ] || { echo "no PostgreSQL here: its rows are left out"; exit 0; }
ako=()
if [ "$(id -u)" -eq 0 ]; then
  chown postgres "$dir"
  ako=(runuser -u postgres --)
fi
port=$((20000 + RANDOM % 20000))
"${ako[@]}" "$bin/initdb" -D "$dir/data" -A trust -U postgres >/dev/null
taskset -c "$db_cpu" "${ako[@]}" "$bin/pg_ctl" -D "$dir/data" -l "$dir/log" -w \
  -o "-k $dir -p $port -c listen_addresses= -c max_connections=200" start >/dev/null
PG_STOP=("${ako[@]}" "$bin/pg_ctl" -D "$dir/data" -m fast -w stop)
pg="postgresql:///postgres?host=$dir&port=$port&user=postgres"
echo "PostgreSQL, 1 server:"
zataz "$pg" 1
# The next run on an empty database: every table of the schema goes.
"${ako[@]}" "$bin/psql" -q -h "$dir" -p "$port" -U postgres -c \
  "DROP SCHEMA public CASCADE; CREATE SCHEMA public" postgres
echo "PostgreSQL, 2 servers:"
zataz "$pg" 2
