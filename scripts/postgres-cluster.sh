#!/usr/bin/env bash
# A private PostgreSQL server for tests and demonstrations.
#
#   postgres-cluster.sh start DIR [DATABASE]   initdb in DIR, start the server, create DATABASE
#   postgres-cluster.sh stop DIR               stop the server started in DIR and remove DIR
#
# The server listens on a Unix socket in DIR only (no TCP) and trusts local
# connections: only who can enter DIR can reach it. It is started and stopped
# by its own process id (DIR/postgres.pid). PostgreSQL refuses to run as root,
# so under root it runs as the unprivileged system user korva-pg (created when
# missing). Connect with host=DIR, user korva.
set -euo pipefail

PG_BIN="${PG_BIN:-$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)}"
RUN_AS="korva-pg"

as_server_user() {
  if [ "$(id -u)" -eq 0 ]; then
    setpriv --reuid="$RUN_AS" --regid="$RUN_AS" --init-groups -- "$@"
  else
    "$@"
  fi
}

start() {
  local dir="$1" database="${2:-korva}"
  [ -x "$PG_BIN/postgres" ] || { echo "PostgreSQL not installed (no $PG_BIN/postgres)" >&2; exit 1; }
  # What an interrupted run left behind goes first.
  [ -e "$dir" ] && stop "$dir"
  mkdir -p "$dir"
  if [ "$(id -u)" -eq 0 ]; then
    id "$RUN_AS" >/dev/null 2>&1 || useradd --system --no-create-home --shell /usr/sbin/nologin "$RUN_AS"
    chown "$RUN_AS:" "$dir"
    # The server user must be able to reach DIR.
    local parent
    parent="$(dirname "$(readlink -f "$dir")")"
    while [ "$parent" != "/" ]; do
      setpriv --reuid="$RUN_AS" --regid="$RUN_AS" --init-groups -- test -x "$parent" \
        || { echo "$RUN_AS cannot enter $parent; use a folder under /tmp" >&2; exit 1; }
      parent="$(dirname "$parent")"
    done
  fi
  chmod 700 "$dir"
  as_server_user "$PG_BIN/initdb" -D "$dir/data" -U korva --auth=trust --encoding=UTF8 --locale=C.UTF-8 \
    >"$dir/initdb.log" 2>&1 || { cat "$dir/initdb.log" >&2; exit 1; }
  # Started straight from here (no shell in between), so $! is the server itself.
  local server=("$PG_BIN/postgres" -D "$dir/data" -k "$dir" -c listen_addresses=''
    -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=200)
  if [ "$(id -u)" -eq 0 ]; then
    setpriv --reuid="$RUN_AS" --regid="$RUN_AS" --init-groups -- "${server[@]}" >"$dir/server.log" 2>&1 &
  else
    "${server[@]}" >"$dir/server.log" 2>&1 &
  fi
  echo $! >"$dir/postgres.pid"
  for _ in $(seq 1 100); do
    if "$PG_BIN/pg_isready" -q -h "$dir" -U korva; then
      "$PG_BIN/psql" -q -h "$dir" -U korva -d postgres -v ON_ERROR_STOP=1 \
        -c "CREATE DATABASE \"$database\"" >/dev/null
      echo "PostgreSQL running on $dir (database $database)"
      return 0
    fi
    kill -0 "$(cat "$dir/postgres.pid")" 2>/dev/null || break
    sleep 0.2
  done
  cat "$dir/server.log" >&2
  stop "$dir"
  exit 1
}

stop() {
  local dir="$1"
  if [ -f "$dir/postgres.pid" ]; then
    local pid
    pid="$(cat "$dir/postgres.pid")"
    # Fast shutdown: open sessions are ended, the server exits.
    kill -INT "$pid" 2>/dev/null || true
    for _ in $(seq 1 100); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
  fi
  rm -rf "$dir"
}

case "${1:-}" in
  start) start "${2:?folder}" "${3:-}" ;;
  stop) stop "${2:?folder}" ;;
  *) echo "usage: $0 start DIR [DATABASE] | stop DIR" >&2; exit 2 ;;
esac
