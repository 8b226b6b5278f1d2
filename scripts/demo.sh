#!/usr/bin/env bash
# scripts/demo.sh: the agent's main job on this machine, end to end. Installs what is missing,
# builds LXOrvane and the local management server (no test programs), starts that server on a
# free loopback port, lays out a temporary data root (Connection.xml pointing at that server,
# three simulated monitors of different classes, each holding a stored monitor-information
# document made by lx_store_document), runs LXOrvane for a short while with a polling
# interval of a few seconds handed out by the server, which answers some monitor reports with
# command sets (demo-commands.xml: a calibration job on the V5 monitor, asset information on the
# G5, an upload on the self-correction monitor), stops it with SIGTERM and prints what the server
# received (the command-set reports with their result records), the profiles made, the asset
# information the last "CommandSetB" report carried, the grey of the calibrated V5 profile (Little
# CMS's transicc) and the agent's log.
#
# LX_DEMO_SECONDS (default 30, what the job needs) sets how long the agent runs; LX_DEMO_KEEP=1 keeps the data root;
# LX_DEMO_BUILD names the build folder (default build-demo); LX_DEMO_NO_BUILD=1 uses it as it is.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
. "$top/scripts/local-run.sh"
build=${LX_DEMO_BUILD:-$top/build-demo}
seconds=${LX_DEMO_SECONDS:-30}

if [ "${LX_DEMO_NO_BUILD:-0}" != 1 ]; then
  "$top/scripts/setup.sh"
  echo "== build ($build): LXOrvane and lx_local_server"
  cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLX_BUILD_BENCH=OFF \
    -DLX_COMPONENTS="data;platform;sim;torve;iccprof;pobra;agent;lxcommon;host" >/dev/null
  # Only the programs and what they link; the test programs are left out.
  cmake --build "$build" -j "${LX_JOBS:-3}" --target LXOrvane lx_local_server lx_store_document
fi

bin=$build/out/bin
for program in LXOrvane lx_local_server lx_store_document; do
  [ -x "$bin/$program" ] || { echo "demo: $bin/$program was not built" >&2; exit 1; }
done

root=$(mktemp -d "${TMPDIR:-/tmp}/lx-demo-XXXXXX")
trap 'lx_end_run "$root" "${LX_DEMO_KEEP:-0}"' EXIT

lx_data_root "$root"
data=$LX_DATA

# The command sets the server hands out. The V5 monitor's calibration job: asset information and
# the pre-process (the job prepared, to run now) answer its first report, its next report gets
# its self-calibration status asked (set A), whose report is answered with the post-process, and a
# later report gets asset information again. Asset information for the G5 monitor, an upload of
# the self-correction monitor's information.
configuration=$(cat "$top/tests/data/exchange/configuration-v5.xml")
now=$(date '+%Y-%m-%d %H:%M:%S')
cat > "$root/demo-commands.xml" <<XML
<Commands>
  <Monitor serial="20000002" product="PX3306">
    <CommandSet type="CommandSetB">
      <Record><Command>2</Command><RemoteIDCode>DEMO-V5-ASSET</RemoteIDCode>
        <AssetInfo Version="1" MinorVersion="0"><Asset1>Grading suite</Asset1></AssetInfo></Record>
      <Record><Command>5</Command><RemoteIDCode>DEMO-V5-PRE</RemoteIDCode>
        <ForceExecutionDate>$now</ForceExecutionDate>
$configuration
      </Record>
    </CommandSet>
    <CommandSet type="CommandSetA"><Record><Command>4</Command><RemoteIDCode>DEMO-V5-STATUS</RemoteIDCode></Record></CommandSet>
    <CommandSet type="CommandSetB" answers="CommandSetA">
      <Record><Command>6</Command><RemoteIDCode>DEMO-V5-POST</RemoteIDCode>
$configuration
      </Record>
    </CommandSet>
    <CommandSet type="CommandSetB">
      <Record><Command>2</Command><RemoteIDCode>DEMO-V5-ASSET-2</RemoteIDCode>
        <AssetInfo Version="1" MinorVersion="0"><Asset1>Grading suite</Asset1><Asset2>Bay 2</Asset2></AssetInfo></Record>
    </CommandSet>
  </Monitor>
  <Monitor serial="10000001" product="PX3301">
    <CommandSet type="CommandSetB">
      <Record><Command>2</Command><RemoteIDCode>DEMO-ASSET</RemoteIDCode>
        <AssetInfo Version="1" MinorVersion="0"><Asset1>Room 4</Asset1><Asset2>Desk 12</Asset2></AssetInfo></Record>
    </CommandSet>
  </Monitor>
  <Monitor serial="30000003" product="PX2701">
    <CommandSet type="CommandSetB"><Record><Command>3</Command><RemoteIDCode>DEMO-UPLOAD</RemoteIDCode></Record></CommandSet>
  </Monitor>
</Commands>
XML

# The local management server; its first line of output is the port it took.
lx_start_server "$bin/lx_local_server" "$root" --polling-interval 4 --commands "$root/demo-commands.xml" || exit 1
port=$LX_SERVER_PORT
echo "== local management server on http://127.0.0.1:$port/agent"
lx_write_connection "$port" DEMO-CODE Demo

# Three monitors of different classes (the end-to-end suite's world), each holding a stored
# monitor-information document, so that the first tick creates and applies their profiles. The
# V5 monitor runs a prepared job by itself a second after its preparation.
{
  echo "<LxSim>"
  for monitor in SelfCalibrationG5:10000001:PX3301 SelfCalibrationV5:20000002:PX3306 SelfCorrectionG5Plus:30000003:PX2701; do
    IFS=: read -r preset serial product <<<"$monitor"
    "$bin/lx_store_document" "$preset" "$serial" "$product" "$root/store-$serial.bin" >/dev/null 2>&1
    job=""
    [ "$preset" = SelfCalibrationV5 ] && job=' selfCalibrationDelay="1"'
    echo "  <Monitor preset=\"$preset\" serial=\"$serial\" product=\"$product\"$job><StoreBlocks file=\"$root/store-$serial.bin\"/></Monitor>"
  done
  grep "<Screen" "$top/tests/data/host/three-monitors.xml"
  echo "</LxSim>"
} > "$root/monitors.xml"

echo "== LXOrvane for $seconds s"
lx_start_agent "$bin/LXOrvane" "$root" "$root/monitors.xml"
sleep "$seconds"
lx_stop "$LX_AGENT_PID"
LX_AGENT_PID=""
echo "== LXOrvane stopped (exit code $LX_STOP_RC)"

lx_stop "$LX_SERVER_PID"
LX_SERVER_PID=""

echo
echo "== what the server received"
cat "$root/server.log"
echo
echo "== the detailed reports' self-calibration result entries (monitor, count)"
grep -a "Type=DetailMonitorInfo" "$root/server.log" | sed 's/^.* Monitor=/  /' || echo "(none)"
echo
echo "== the command-set reports' result records (command/RemoteIDCode=result, entries)"
grep -a "records: " "$root/server.log" | sed 's/^.* Monitor=/  /' || echo "(none)"
echo
echo "== the profiles made in the profile folder ($root/icc)"
ls -1 "$root/icc" 2>/dev/null | sed 's/^/  /' | grep . || echo "  (none)"
echo
echo "== the asset information the last CommandSetB report carried in its MonitorStore"
grep -a "stored AssetInfo:" "$root/server.log" | tail -n 1 | sed 's/^ *stored AssetInfo:/ /' | grep . || echo "  (none)"
echo
# The calibrated V5 mode's tone curve, read by Little CMS: RGB 128,128,128 of the target's gamma 2.2
# is a mid-grey (Y about 22 of 100), where a target gamma in the wrong unit gives a step (Y 0).
calibrated="$root/icc/PX3306(20000002)_LX_CAL1.icc"
grey_y=""
if [ -f "$calibrated" ]; then
  grey_y=$(echo "128 128 128" | transicc -n -i "$calibrated" -o '*XYZ' 2>/dev/null | awk 'NF == 3 { y = $2 } END { print y }' || true)
fi
echo "== the calibrated V5 profile maps RGB 128,128,128 to Y ${grey_y:-(none)} (white 100)"
echo
echo "== config.xml (the registration the agent stored)"
cat "$data/config.xml" 2>/dev/null || echo "(none)"
echo
echo "== the agent's log (debug lines left out)"
grep -av "\[Debug\]" "$data/log/lx_orvane.log" 2>/dev/null || cat "$root/agent.out"

# What a run of the main job must show; any miss makes the demo fail (CI runs it).
misses=()
miss() { misses+=("$1"); }
[ "$LX_STOP_RC" = 0 ] || miss "LXOrvane exited with code $LX_STOP_RC"
grep -aq " RegisterPC$" "$root/server.log" || miss "no registration reached the server"
grep -aq " Type=PCInfo$" "$root/server.log" || miss "no PC report reached the server"
for monitor in "PX3301(10000001)" "PX3306(20000002)" "PX2701(30000003)"; do
  grep -aqF "Type=DetailMonitorInfo Monitor=$monitor " "$root/server.log" || miss "no detailed report of $monitor"
  ls "$root/icc/$monitor"_LX_*.icc >/dev/null 2>&1 || miss "no profile of $monitor was made"
done
for record in 2/DEMO-ASSET 2/DEMO-V5-ASSET 5/DEMO-V5-PRE 3/DEMO-UPLOAD 4/DEMO-V5-STATUS 6/DEMO-V5-POST 2/DEMO-V5-ASSET-2; do
  grep -a "records: " "$root/server.log" | grep -aqE "(: |; )$record=0(;|$)" || miss "no successful result record $record"
done
# The V5 post-process renames a mode: its old name's file goes, whatever its letter case.
case_twins=$(ls -1 "$root/icc" 2>/dev/null | tr 'A-Z' 'a-z' | sort | uniq -d)
[ -z "$case_twins" ] || miss "the profile folder holds names that differ only in case: $(echo $case_twins)"
awk -v y="$grey_y" 'BEGIN { exit !(y != "" && y + 0 > 10 && y + 0 < 60) }' ||
  miss "the calibrated V5 profile maps RGB 128,128,128 to Y ${grey_y:-(none)}, not to a mid-grey"
agent_log=$data/log/lx_orvane.log
if [ ! -s "$agent_log" ]; then
  miss "the agent wrote no log"
else
  grep -aq "\[Error\]" "$agent_log" && miss "the agent's log holds [Error] lines"
  grep -aq "Failed to create profile" "$agent_log" && miss "the agent's log holds \"Failed to create profile\" lines"
fi
echo
if [ ${#misses[@]} -gt 0 ]; then
  echo "== demo check: FAILED"
  printf '  %s\n' "${misses[@]}"
  exit 1
fi
echo "== demo check: passed (registration, PC and detailed reports, every command-set result, profiles, a clean log)"
