#!/usr/bin/env bash
# Times the duplicate finder, the space map, the junk scan and the large-file scan beside their peer tools on generated trees,
# on 1, 2 and all of the CPUs it may use (taskset), warm cache, the tool that goes first in a round taking
# turns. Both sides are timed as whole processes, and the ratio of those is the headline; Sorvane's work is
# also timed inside its driver, shown beside it (the driver loads libraries a peer does not). Prints the
# medians, the ratios, the load average over the run, and whether the duplicate groups agree with jdupes
# and fdupes. Not part of the test run.
#
#   bench/peers.sh [BUILD_DIR]      (default: build)
#   SORVANE_BENCH_TREES  where the trees are written once and kept (default /tmp/sorvane-bench-trees)
#   ROUNDS               rounds per figure (default 11)
#   CPUS                 the CPUs to run on, as taskset lists them ("4-7", "2,3,6"); default: the ones this
#                        process may use
#   CORES                core counts, each at most the number of those CPUs (default "1 2" and all of them)
#   ONLY                 duplicates, space-map, junk or large-files to run one of them
#   LOAD                 busy processes kept running beside the rounds, for the figures on a busy machine
#                        (default 0)
set -euo pipefail

cd "$(dirname "$0")/.."
build=${1:-build}
driver=$build/bench/bench_peers
trees=${SORVANE_BENCH_TREES:-/tmp/sorvane-bench-trees}
rounds=${ROUNDS:-11}
only=${ONLY:-}

# The CPUs given, one number a line, from a list such as "0-3,6".
expand() {
  tr ',' '\n' <<<"$1" | while IFS=- read -r first last; do
    [ -n "$first" ] && seq "$first" "${last:-$first}"
  done
}
cpus=()
mapfile -t cpus < <(expand "${CPUS:-$(sed -n 's/^Cpus_allowed_list:[[:space:]]*//p' /proc/self/status)}")
((${#cpus[@]})) || { echo "no CPUs to run on" >&2; exit 1; }
cores=${CORES:-$(printf '%s\n' 1 2 "${#cpus[@]}" | awk -v n="${#cpus[@]}" '$1 <= n && !seen[$1]++' | xargs)}
for count in $cores; do
  ((count >= 1 && count <= ${#cpus[@]})) || { echo "$count cores: only ${#cpus[@]} CPUs given" >&2; exit 1; }
done

missing=()
for tool in jdupes fdupes gdu; do command -v "$tool" >/dev/null || missing+=("$tool"); done
if ((${#missing[@]})); then
  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
[ -x "$driver" ] || { echo "build $driver first (bench/ with -DSORVANE_BENCH=ON)" >&2; exit 1; }

echo "writing the trees under $trees (once)"
"$driver" trees "$trees"
dupes=$trees/duplicates/tree
space=$trees/space
home=$trees/home
large=$trees/large
mapfile -t ruleRoots < <("$driver" rule-roots "$home")
work=$(mktemp -d)
spinners=()
cleanup() {
  ((${#spinners[@]} == 0)) || kill "${spinners[@]}" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
for ((i = 0; i < ${LOAD:-0}; i++)); do
  while :; do :; done &
  spinners+=($!)
done

# The wall time of one run of a command, in seconds; its output goes to $work/out.
seconds() {
  local start end
  start=$(date +%s%N)
  "$@" >"$work/out" 2>/dev/null || { echo "failed: $*" >&2; exit 1; }
  end=$(date +%s%N)
  awk -v s="$start" -v e="$end" 'BEGIN { printf "%.4f\n", (e - s) / 1e9 }'
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# The last COUNT of the CPUs given, so that a run beside other work on the first ones measures quiet ones.
cpuList() {
  printf '%s\n' "${cpus[@]: -$1}" | paste -sd,
}

loads=()
# compare NAME CORES -- OURS... -- PEER...: rounds in which the two take turns going first; one table row.
compare() {
  local name=$1 count=$2 list
  shift 2
  local ours=() peer=()
  [ "$1" = -- ] && shift
  while [ "$1" != -- ]; do ours+=("$1"); shift; done
  shift
  peer=("$@")
  list=$(cpuList "$count")
  : >"$work/ours" && : >"$work/process" && : >"$work/peer"
  taskset -c "$list" "${ours[@]}" >/dev/null 2>&1 && taskset -c "$list" "${peer[@]}" >/dev/null 2>&1 # warm
  for ((r = 0; r < rounds; r++)); do
    ((r % 2 == 0)) || seconds taskset -c "$list" "${peer[@]}" >>"$work/peer"
    seconds taskset -c "$list" "${ours[@]}" >>"$work/process"
    tail -1 "$work/out" >>"$work/ours"
    ((r % 2 == 1)) || seconds taskset -c "$list" "${peer[@]}" >>"$work/peer"
    loads+=("$(cut -d' ' -f1 /proc/loadavg)")
  done
  local a p b
  a=$(median <"$work/ours")
  p=$(median <"$work/process")
  b=$(median <"$work/peer")
  printf '| %s | %d (%s) | %.3f s | %s %.3f s | **%.2f×** | %.3f s | %.2f× | %s |\n' "$name" "$count" "$list" \
    "$p" "$(basename "${peer[0]}")" "$b" "$(awk -v a="$p" -v b="$b" 'BEGIN { print a / b }')" \
    "$a" "$(awk -v a="$a" -v b="$b" 'BEGIN { print a / b }')" "$(cut -d' ' -f1-3 /proc/loadavg)"
}

echo
echo "CPUs: $(printf '%s\n' "${cpus[@]}" | paste -sd,); rounds: $rounds; ratios are Sorvane's time over the peer's"
echo "| work | cores (CPUs) | Sorvane | peer | ratio | Sorvane, in-process | ratio, in-process | load average after |"
echo "|---|---|---|---|---|---|---|---|"
for count in $cores; do
  if [ -z "$only" ] || [ "$only" = duplicates ]; then
    compare "duplicates" "$count" -- "$driver" duplicates "$dupes" -- jdupes -r -X size+=:1000000 "$dupes"
  fi
  if [ -z "$only" ] || [ "$only" = space-map ]; then
    compare "space map, 300k files" "$count" -- "$driver" space-map "$space" -- gdu -n -p -c -x "$space"
  fi
  if [ -z "$only" ] || [ "$only" = junk ]; then
    compare "junk scan" "$count" -- "$driver" junk "$home" -- du -s -x -c -B1 "${ruleRoots[@]}"
  fi
  if [ -z "$only" ] || [ "$only" = large-files ]; then
    # The same 60,001 files both ways: every file with content holds at least one 4 KiB block on disk.
    compare "large files, 60,001 found" "$count" -- "$driver" large-files "$large" 4096 -- \
      find "$large" -xdev -type f -size +0c
  fi
done
printf 'load average (1 min) over the rounds: min %s, median %s, max %s\n' \
  "$(printf '%s\n' "${loads[@]}" | sort -g | head -1)" "$(printf '%s\n' "${loads[@]}" | median)" \
  "$(printf '%s\n' "${loads[@]}" | sort -g | tail -1)"

if [ -z "$only" ] || [ "$only" = duplicates ]; then
  "$driver" duplicates "$dupes" "$work/ours.groups" >/dev/null
  for peer in jdupes fdupes; do
    "$peer" -r -q "$dupes" >"$work/$peer.raw" 2>/dev/null
    # The peers have no lower bound in bytes of their own that matches; smaller files are left out here.
    "$driver" canonical "$work/$peer.raw" "$work/$peer.all"
    while IFS= read -r line; do
      first=${line%%$'\t'*}
      [ "$(stat -c %s "$first")" -ge 1000000 ] && printf '%s\n' "$line"
    done <"$work/$peer.all" >"$work/$peer.groups"
    if cmp -s "$work/ours.groups" "$work/$peer.groups"; then
      echo "groups agree with $peer ($(wc -l <"$work/ours.groups") groups)"
    else
      echo "groups DIFFER from $peer:"
      diff "$work/ours.groups" "$work/$peer.groups" | head -20
    fi
  done
fi
