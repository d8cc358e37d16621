#!/bin/sh
# Wall time of velmora-cli batch over synthetic sets, for each program given:
# the median of RUNS runs with the fastest and the slowest beside it, and a
# note when a program's first panorama differs from the first program's.
#   bench/batch_timing.sh [-s SETS] [-z WxH] [-j JOBS] [-r RUNS] CLI [CLI...]
# Run it on a quiet core set, e.g. taskset -c 0-12 bench/batch_timing.sh build/velmora-cli
set -eu
sets=20 size=2048x1536 jobs=13 runs=5
while getopts s:z:j:r: option; do
    case $option in
    s) sets=$OPTARG ;;
    z) size=$OPTARG ;;
    j) jobs=$OPTARG ;;
    r) runs=$OPTARG ;;
    *) exit 2 ;;
    esac
done
shift $((OPTIND - 1))
[ $# -ge 1 ] || { echo "usage: $0 [-s SETS] [-z WxH] [-j JOBS] [-r RUNS] CLI [CLI...]" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
i=0
while [ $i -lt "$sets" ]; do
    "$1" synth --size "$size" --supersampling 1 --no-truth --out "$work/in" \
        --name "$(printf 'set%02d' $i)0001.jpg" --exposure "0.$((i % 10))" >/dev/null
    i=$((i + 1))
done

echo "$sets sets of $size, --jobs $jobs, $runs runs, $(nproc) cores"
# The programs take turns, so that a change in the machine's load falls on all.
run=0
while [ $run -lt "$runs" ]; do
    n=0
    for cli in "$@"; do
        start=$(date +%s.%N)
        "$cli" batch "$work/in" -o "$work/out$n" --overwrite --jobs "$jobs" >/dev/null
        end=$(date +%s.%N)
        awk -v a="$start" -v b="$end" 'BEGIN { print b - a }' >>"$work/times$n"
        n=$((n + 1))
    done
    run=$((run + 1))
done
n=0
for cli in "$@"; do
    [ $n -eq 0 ] || cmp -s "$work/out0/set000001.jpg" "$work/out$n/set000001.jpg" || echo "$cli: other bytes than $1"
    sort -n "$work/times$n" | awk -v cli="$cli" '
        { t[NR] = $1 }
        END { printf "%s: median %.3f s, fastest %.3f s, slowest %.3f s\n", cli, t[int((NR + 1) / 2)], t[1], t[NR] }'
    n=$((n + 1))
done
