# scripts/local-run.sh: sourced by the scripts that run the agent on this machine (demo.sh,
# install-check.sh). A temporary data root, the local management server and LXOrvane over it;
# every variable a run needs points below the root, so nothing touches /var/lib or /run/lock.

# lx_data_root <root>: lays out <root> and sets LX_DATA to the agent's data folder below it.
lx_data_root() {
  LX_DATA="$1/DORV/Lumivex Orvane"
  mkdir -p "$LX_DATA" "$1/lock" "$1/icc"
}

# lx_start_server <lx_local_server> <root> [server arguments]: starts the local management server
# with its log in <root>/server.log; sets LX_SERVER_PID and LX_SERVER_PORT. Fails when the server
# gives no port within five seconds.
lx_start_server() {
  local program=$1 root=$2; shift 2
  : > "$root/server.out"
  "$program" --log "$root/server.log" "$@" > "$root/server.out" 2>&1 &
  LX_SERVER_PID=$!
  LX_SERVER_PORT=""
  local _
  for _ in $(seq 1 50); do
    LX_SERVER_PORT=$(head -n 1 "$root/server.out" 2>/dev/null || true)
    [[ "$LX_SERVER_PORT" =~ ^[0-9]+$ ]] && return 0
    sleep 0.1
  done
  echo "the local server did not start" >&2
  cat "$root/server.out" >&2
  return 1
}

# lx_write_connection <port> <connection code> <group>: Connection.xml in LX_DATA, pointing at the
# local server.
lx_write_connection() {
  cat > "$LX_DATA/Connection.xml" <<XML
<?xml version="1.0" encoding="UTF-8" standalone="no"?>
<Connection Version="1">
    <URL>http://127.0.0.1:$1/agent</URL>
    <ConnectionCode>$2</ConnectionCode>
    <GroupName>$3</GroupName>
    <GroupID>1</GroupID>
</Connection>
XML
}

# lx_start_agent <LXOrvane> <root> <monitor set>: LXOrvane in the background, in <root>, with its
# output in <root>/agent.out; sets LX_AGENT_PID.
lx_start_agent() {
  local program root=$2 monitors=$3
  # Absolute, since the program starts in <root>.
  program=$(readlink -f "$1")
  (
    cd "$root"
    LX_PROGRAMDATA="$root" LX_LOCK_DIR="$root/lock" LX_COLOR_DIRECTORY="$root/icc" \
      LX_SIM_CONFIG="$monitors" LX_SIM_TRACE="$root/sim-trace.txt" \
      exec "$program"
  ) > "$root/agent.out" 2>&1 &
  LX_AGENT_PID=$!
}

# lx_stop <pid>: SIGTERM, then waits; sets LX_STOP_RC to the process's exit code.
lx_stop() {
  kill -TERM "$1" 2>/dev/null || true
  LX_STOP_RC=0
  wait "$1" || LX_STOP_RC=$?
}

# lx_end_run <root> [keep]: stops what still runs of the server and the agent and removes <root>,
# unless keep is 1. For an EXIT trap.
lx_end_run() {
  [ -n "${LX_AGENT_PID:-}" ] && kill -TERM "$LX_AGENT_PID" 2>/dev/null || true
  [ -n "${LX_SERVER_PID:-}" ] && kill -TERM "$LX_SERVER_PID" 2>/dev/null || true
  wait 2>/dev/null || true
  if [ "${2:-0}" = 1 ]; then echo "data root kept in $1"; else rm -rf "$1"; fi
}
