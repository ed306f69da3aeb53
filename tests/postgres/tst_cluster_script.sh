#!/usr/bin/env bash
# The private server's script keeps its data: starting again, stopping and
# starting, and a second create leave a table and its row as they were; only
# remove deletes the folder, and only a folder create made.
set -euo pipefail
script="$1"
PG_BIN="${PG_BIN:-$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)}"
dir="$(mktemp -d /tmp/korva-pg-script-XXXXXX)"
rmdir "$dir"
other="$(mktemp -d /tmp/korva-not-a-cluster-XXXXXX)"
trap '"$script" remove "$dir" >/dev/null 2>&1 || true; rm -rf "$other"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }
sql() { "$PG_BIN/psql" -qtA -h "$dir" -U korva -d korva -v ON_ERROR_STOP=1 -c "$1"; }

"$script" create "$dir" >/dev/null
sql "CREATE TABLE kept (n integer); INSERT INTO kept VALUES (42);"

"$script" start "$dir" | grep -q "already running" || fail "start of a running server"
[ "$(sql 'SELECT n FROM kept')" = 42 ] || fail "row lost by a second start"

"$script" stop "$dir"
[ -f "$dir/data/PG_VERSION" ] || fail "stop deleted the data"
"$script" start "$dir" >/dev/null
[ "$(sql 'SELECT n FROM kept')" = 42 ] || fail "row lost by stop and start"

if "$script" create "$dir" >/dev/null 2>&1; then fail "create wrote over a cluster"; fi
[ "$(sql 'SELECT n FROM kept')" = 42 ] || fail "row lost by a refused create"

touch "$other/file"
if "$script" remove "$other" >/dev/null 2>&1; then fail "remove of a folder create did not make"; fi
[ -f "$other/file" ] || fail "remove deleted a folder create did not make"
if "$script" start "$other" >/dev/null 2>&1; then fail "start of a folder without a cluster"; fi

"$script" remove "$dir"
[ ! -e "$dir" ] || fail "remove left the folder"
echo "cluster script: data kept across start, stop and create; remove deletes only its own folder"
