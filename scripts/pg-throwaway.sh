# A PostgreSQL cluster that lives in one folder and is gone when the folder is. Sourced by test.sh.
# pg_start DIR sets PG_URL; pg_stop stops the cluster started last.
pg_bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)

_pg_as_owner() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

pg_start() {
  PG_DIR=$1
  rm -rf "$PG_DIR"
  if [ "$(id -u)" -eq 0 ]; then
    install -d -o postgres -g postgres -m 700 "$PG_DIR"
  else
    install -d -m 700 "$PG_DIR"
  fi
  PG_PORT=$(( 20000 + RANDOM % 20000 ))
  _pg_as_owner "$pg_bin/initdb" -D "$PG_DIR/data" -U postgres --auth=trust -E UTF8 --locale=C.UTF-8 >/dev/null
  _pg_as_owner "$pg_bin/pg_ctl" -D "$PG_DIR/data" -l "$PG_DIR/log" -w \
    -o "-p $PG_PORT -k $PG_DIR -c listen_addresses=127.0.0.1" start >/dev/null
  PG_URL="postgresql://postgres@127.0.0.1:$PG_PORT/postgres"
  export PG_URL
}

pg_stop() {
  [ -n "${PG_DIR:-}" ] && _pg_as_owner "$pg_bin/pg_ctl" -D "$PG_DIR/data" -m fast -w stop >/dev/null 2>&1 || true
}
