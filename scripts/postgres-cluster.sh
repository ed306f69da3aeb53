#!/usr/bin/env bash
# A private PostgreSQL server for tests and demonstrations.
#
#   postgres-cluster.sh create DIR [DATABASE]  initdb in DIR (a new or empty folder), start it, create DATABASE
#   postgres-cluster.sh start DIR              start the server of DIR again (its data as it was)
#   postgres-cluster.sh stop DIR               stop the server of DIR (its data stays)
#   postgres-cluster.sh remove DIR             stop it and delete DIR (only a folder made by create)
#
# Starting and stopping never delete data; only remove does, and create
# never writes over a folder that holds anything.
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

# The server of DIR, started from here (no shell in between, so $! is the
# server itself); waits until it takes connections.
run_server() {
  local dir="$1"
  local server=("$PG_BIN/postgres" -D "$dir/data" -k "$dir" -c listen_addresses=''
    -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=200)
  local -a extra; read -ra extra <<<"${PG_SERVER_OPTIONS:-}"; server+=("${extra[@]}") # more settings: PG_SERVER_OPTIONS="-c name=value ..."
  if [ "$(id -u)" -eq 0 ]; then
    setpriv --reuid="$RUN_AS" --regid="$RUN_AS" --init-groups -- "${server[@]}" >>"$dir/server.log" 2>&1 &
  else
    "${server[@]}" >>"$dir/server.log" 2>&1 &
  fi
  echo $! >"$dir/postgres.pid"
  for _ in $(seq 1 100); do
    "$PG_BIN/pg_isready" -q -h "$dir" -U korva && return 0
    kill -0 "$(cat "$dir/postgres.pid")" 2>/dev/null || break
    sleep 0.2
  done
  tail -20 "$dir/server.log" >&2
  stop "$dir"
  return 1
}

running() {
  local dir="$1"
  [ -f "$dir/postgres.pid" ] && kill -0 "$(cat "$dir/postgres.pid")" 2>/dev/null
}

require_cluster() {
  local dir="$1"
  [ -f "$dir/data/PG_VERSION" ] || { echo "$dir holds no cluster made by create" >&2; exit 1; }
}

create() {
  local dir="$1" database="${2:-korva}"
  [ -x "$PG_BIN/postgres" ] || { echo "PostgreSQL not installed (no $PG_BIN/postgres)" >&2; exit 1; }
  if [ -e "$dir" ] && [ -n "$(ls -A "$dir" 2>/dev/null)" ]; then
    echo "$dir is not empty: not written over (remove it first with: $0 remove $dir)" >&2
    exit 1
  fi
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
  run_server "$dir" || exit 1
  "$PG_BIN/psql" -q -h "$dir" -U korva -d postgres -v ON_ERROR_STOP=1 \
    -c "CREATE DATABASE \"$database\"" >/dev/null
  echo "PostgreSQL running on $dir (database $database)"
}

start() {
  local dir="$1"
  [ -x "$PG_BIN/postgres" ] || { echo "PostgreSQL not installed (no $PG_BIN/postgres)" >&2; exit 1; }
  require_cluster "$dir"
  if running "$dir"; then
    echo "PostgreSQL already running on $dir"
    return 0
  fi
  run_server "$dir" || exit 1
  echo "PostgreSQL running on $dir"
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
    rm -f "$dir/postgres.pid"
  fi
}

remove() {
  local dir="$1"
  [ -e "$dir" ] || return 0
  # A folder create made, finished or not.
  [ -f "$dir/data/PG_VERSION" ] || [ -f "$dir/initdb.log" ] \
    || { echo "$dir holds no cluster made by create: not removed" >&2; exit 1; }
  stop "$dir"
  rm -rf "$dir"
}

case "${1:-}" in
  create) create "${2:?folder}" "${3:-}" ;;
  start) start "${2:?folder}" ;;
  stop) stop "${2:?folder}" ;;
  remove) remove "${2:?folder}" ;;
  *) echo "usage: $0 create DIR [DATABASE] | start DIR | stop DIR | remove DIR" >&2; exit 2 ;;
esac
