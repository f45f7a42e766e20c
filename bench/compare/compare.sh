#!/usr/bin/env bash
# Byte-for-byte comparison of what the agent does in one long mixed scenario
# (examples/mixed-scenario.json: every module kind of examples/modules and a
# choice of the captures, removals and swaps, QSFP-to-SFP adapters in QSFP and
# OSFP cages, an SFP in an SFP-DD cage, CFP2 and CFPX modules, a mid-board
# module of two names, injected bus failures, modules that stop answering,
# command-line changes, slow data paths, PHYs held not ready, an agent restart
# and a hitless restart) against the stored outputs in
# bench/compare/golden/ (FILE.golden, a name no reader of the repository's
# texts takes up): the bus log, the status JSON, the system log, the level-9
# trace and the host's stderr. The scenario runs a second time without the
# trace: work that is left out while tracing is off (a step skipped because
# its result is already there, a text not built) must leave the bus log, the
# status JSON, the system log and stderr exactly as the traced run has them.
#
#   bench/compare/compare.sh [--host BINARY]           compare (exit 1 on a difference)
#   bench/compare/compare.sh --update [--host BINARY]  store the outputs as the new golden ones
#   ./run compare [--update]                           the same, after building the host
#
# Work that must change nothing (speed work above all) leaves every file as
# it is. A change that is meant to alter what the agent sends, publishes,
# logs or traces regenerates the files with --update and commits them with
# the change, so that the diff of the golden files shows what it altered.
#
# The only thing made independent of the machine is where the repository
# lies: its path is written as <repo>. Everything else (virtual time, bytes,
# texts) is compared as the host writes it.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
host="$repo/build/release/vantrel-host"
update=0
while (($#)); do
   case "$1" in
      --update) update=1 ;;
      --host) host=$2; shift ;;
      *) echo "usage: $0 [--update] [--host BINARY]" >&2; exit 2 ;;
   esac
   shift
done
[[ -x "$host" ]] || { echo "compare: no host binary at $host (build it first, or ./run compare)" >&2; exit 2; }

golden="$here/golden"
out=$(mktemp -d "${TMPDIR:-/tmp}/vantrel-compare.XXXXXX")
trap 'rm -rf "$out"' EXIT

# The scenario's virtual time: every event and the polls after the last one.
# scenario DIR [host options...]: its outputs in DIR, the exit status last.
scenario() {
   local dir=$1 rc=0
   shift
   "$host" --switch "$repo/examples/mixed-scenario.json" --run-for 120 --status json \
      --bus-log "$dir/bus.log" --syslog "$dir/syslog.txt" "$@" >"$dir/status.json" 2>"$dir/stderr.txt" || rc=$?
   echo "exit $rc" >>"$dir/stderr.txt"
}
scenario "$out" --trace "$out/trace.txt" --trace-level 9
mkdir "$out/untraced"
scenario "$out/untraced"

files=(bus.log status.json syslog.txt trace.txt stderr.txt)
untraced=(bus.log status.json syslog.txt stderr.txt)
for f in "${files[@]}" "${untraced[@]/#/untraced/}"; do
   # The repository's path, wherever it lies ('|' cannot occur in it here).
   sed -i "s|$repo|<repo>|g" "$out/$f"
done

for f in "${untraced[@]}"; do
   if ! cmp -s "$out/$f" "$out/untraced/$f"; then
      echo "compare: $f without the trace differs from the traced run's (first differences):"
      diff -u --label "traced/$f" --label "untraced/$f" "$out/$f" "$out/untraced/$f" | head -40 || true
      exit 1
   fi
done

if ((update)); then
   mkdir -p "$golden"
   for f in "${files[@]}"; do cp "$out/$f" "$golden/$f.golden"; done
   echo "compare: golden outputs stored in $golden"
   exit 0
fi

failed=0
for f in "${files[@]}"; do
   if [[ ! -f "$golden/$f.golden" ]]; then
      echo "compare: $f: no golden file (run with --update to store one)"
      failed=1
   elif ! cmp -s "$golden/$f.golden" "$out/$f"; then
      echo "compare: $f differs from the golden output (first differences):"
      diff -u --label "golden/$f" --label "now/$f" "$golden/$f.golden" "$out/$f" | head -40 || true
      failed=1
   fi
done
if ((failed)); then
   echo "compare: outputs differ; if the change is intended: bench/compare/compare.sh --update (or ./run compare --update)"
   exit 1
fi
echo "compare: bus log, status JSON, system log, level-9 trace and stderr match the golden outputs, with and without the trace"
