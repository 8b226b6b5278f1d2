#!/usr/bin/env bash
# scripts/install-check.sh <build-dir>: stages an install of the build into a temporary prefix
# and runs the installed LXOrvane against the local management server over a temporary data
# root, until the server has its registration and PC report (at most 30 s), then stops it with
# SIGTERM. Fails when a library or run path is missing (the program does not start), when the
# agent does not register and report, or when it does not exit with 0.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
. "$top/scripts/local-run.sh"
build=${1:-$top/build}

root=$(mktemp -d "${TMPDIR:-/tmp}/lx-install-XXXXXX")
trap 'lx_end_run "$root"' EXIT
fail() {
  echo "install-check: $*" >&2
  for f in "$root/agent.out" "$root/server.log" "${LX_DATA:-$root}/log/lx_orvane.log"; do
    [ -f "$f" ] && { echo "--- $f" >&2; tail -n 40 "$f" >&2; }
  done
  exit 1
}

prefix="$root/prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null
[ -x "$prefix/bin/LXOrvane" ] || fail "no bin/LXOrvane in the installed tree"

# The installed program must take every library of ours from the installed tree.
if ldd "$prefix/bin/LXOrvane" | grep -E "not found|$build" >&2; then
  fail "the installed LXOrvane does not load only from $prefix"
fi

lx_data_root "$root/data"
lx_start_server "$build/out/bin/lx_local_server" "$root" --polling-interval 2 || fail "no local server"
lx_write_connection "$LX_SERVER_PORT" INSTALL-CHECK Install
cat > "$root/monitors.xml" <<'XML'
<LxSim>
  <Monitor preset="SelfCalibrationG5" serial="10000001" product="PX3301"/>
  <Screen monitorSerial="10000001" monitorProduct="PX3301" x="0" y="0" width="1920" height="1080"/>
</LxSim>
XML

lx_start_agent "$prefix/bin/LXOrvane" "$root/data" "$root/monitors.xml"
for _ in $(seq 1 300); do
  grep -q "ClientReport Type=PCInfo" "$root/server.log" 2>/dev/null && break
  kill -0 "$LX_AGENT_PID" 2>/dev/null || break
  sleep 0.1
done
grep -q " RegisterPC" "$root/server.log" 2>/dev/null || fail "the installed LXOrvane did not register"
grep -q "ClientReport Type=PCInfo" "$root/server.log" || fail "the installed LXOrvane sent no PC report"
lx_stop "$LX_AGENT_PID"
LX_AGENT_PID=""
[ "$LX_STOP_RC" = 0 ] || fail "the installed LXOrvane exited with $LX_STOP_RC"
echo "install-check: the installed LXOrvane registered, reported and stopped (prefix $prefix)"
