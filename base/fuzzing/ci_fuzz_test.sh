#!/bin/sh
# Tests the two modes of .ci/fuzz:
#
#   ci_fuzz_test.sh <source dir> [fuzzing build dir]
#
# With stand-in harnesses (scripts that record their arguments and pass or
# fail as their name says): CI's mode gives each harness the fixed seed and
# its runs of .ci/fuzz-runs and nothing time-based, an empty scratch corpus
# of its own beside its kept seeds on every run, and fails the run, naming
# the input, when a harness fails; exploration gives the time asked, no
# fixed seed, and says how to keep a find as a seed. With a fuzzing build,
# a real harness (bit_vector_fuzzer's) runs twice in CI's mode to the same
# executions and the same corpus, and explores for two seconds.
set -eu
SOURCE=$(cd "$1" && pwd)
FUZZ_BUILD=${2:-}
WORK=$(mktemp -d "${TMPDIR:-/tmp}/ci_fuzz_test.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
failures=0
check() {  # check <what> <command>...
  what=$1
  shift
  if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; failures=$((failures + 1)); fi
}
has() { grep -q -e "$2" "$1"; }
lacks() { ! grep -q -e "$2" "$1"; }

# A fake fuzzing build: bit_vector_fuzzer (listed in .ci/fuzz-runs) passes,
# fake_crash_fuzzer (not listed) reports a sanitizer error and its input.
FUZZ=$WORK/build/fuzz
mkdir -p "$FUZZ"
for name in bit_vector_fuzzer fake_crash_fuzzer; do
  mkdir -p "$FUZZ/${name}_seeds"
  echo seed >"$FUZZ/${name}_seeds/one"
  cat >"$FUZZ/$name" <<'EOF'
#!/bin/sh
me=$(basename "$0")
dir=$(dirname "$0")
corpus=
prefix=
for arg in "$@"; do
  case $arg in
    -artifact_prefix=*) prefix=${arg#-artifact_prefix=} ;;
    -*) ;;
    *) [ -n "$corpus" ] || corpus=$arg ;;
  esac
done
echo "$*" >>"$dir/$me.args"
ls -A "$corpus" | wc -l >>"$dir/$me.corpus_at_start"
echo found >"$corpus/new_unit"
echo "INFO: Seed: 1"
echo "stat::number_of_executed_units: 7"
case $me in
  *crash*)
    echo "==1==ERROR: AddressSanitizer: heap-buffer-overflow"
    echo crash >"${prefix}crash-abc"
    echo "artifact_prefix='$prefix'; Test unit written to ${prefix}crash-abc"
    exit 1 ;;
esac
echo "Done 7 runs in 0 second(s)"
EOF
  chmod +x "$FUZZ/$name"
done
printf 'bit_vector_fuzzer\nfake_crash_fuzzer\n' >"$FUZZ/harnesses.txt"

status=0
sh "$SOURCE/.ci/fuzz" "$WORK/build" 2 >"$WORK/ci1.out" 2>&1 || status=$?
sh "$SOURCE/.ci/fuzz" "$WORK/build" 2 >"$WORK/ci2.out" 2>&1 || true
check "CI's mode fails when a harness fails" [ "$status" -eq 1 ]
check "CI's mode reports the passing harness" has "$WORK/ci1.out" \
  "fuzz: bit_vector_fuzzer: 7 executions from seed 1 in [0-9]* s, nothing found"
check "CI's mode names the failing harness and its input" has "$WORK/ci1.out" \
  "fake_crash_fuzzer FAILED (status 1).*fuzz/runs/fake_crash_fuzzer.log"
check "CI's mode shows the sanitizer's line" has "$WORK/ci1.out" "ERROR: AddressSanitizer"
check "CI's mode tells how to reproduce" has "$WORK/ci1.out" \
  "reproduce it with $FUZZ/fake_crash_fuzzer $FUZZ/runs/fake_crash_fuzzer.crash-abc"
check "the failing input stays" [ -f "$FUZZ/runs/fake_crash_fuzzer.crash-abc" ]
args=$FUZZ/bit_vector_fuzzer.args
listed=$(sed -n 's/^bit_vector_fuzzer  *\([0-9]*\).*/\1/p' "$SOURCE/.ci/fuzz-runs")
check "CI's mode: the fixed seed, the listed runs, no reloading" \
  has "$args" "-seed=1 -runs=$listed -reload=0 "
check "CI's mode: an unlisted harness runs 2000 times" has "$FUZZ/fake_crash_fuzzer.args" "-runs=2000 "
check "CI's mode: nothing time-based, no parallel jobs" lacks "$args" "max_total_time\|-jobs\|-workers\|-fork"
check "CI's mode: the safety nets stay" has "$args" "-timeout=25 -rss_limit_mb=2560"
check "CI's mode: a scratch corpus of the harness's own, then its seeds" has "$args" \
  "$FUZZ/runs/bit_vector_fuzzer.corpus $FUZZ/bit_vector_fuzzer_seeds\$"
check "CI's mode: the scratch corpus starts empty on every run" \
  [ "$(cat "$FUZZ/bit_vector_fuzzer.corpus_at_start" | tr -d ' \n')" = "00" ]
for i in 1 2; do sed 's/ in [0-9]* s,/ in T s,/' "$WORK/ci$i.out" >"$WORK/ci$i.verdict"; done
check "the same report twice (times aside)" cmp -s "$WORK/ci1.verdict" "$WORK/ci2.verdict"

rm -f "$FUZZ"/*.args
status=0
sh "$SOURCE/.ci/fuzz" --explore 3 "$WORK/build" 2 fake_crash_fuzzer >"$WORK/explore.out" 2>&1 ||
  status=$?
check "exploring fails when a harness finds something" [ "$status" -eq 1 ]
check "exploring runs only the harnesses named" [ ! -f "$FUZZ/bit_vector_fuzzer.args" ]
check "exploring: the time asked, no fixed seed" has "$FUZZ/fake_crash_fuzzer.args" "^-max_total_time=3 "
check "exploring: no fixed seed" lacks "$FUZZ/fake_crash_fuzzer.args" "-seed=\|-runs="
check "exploring keeps its runs apart from CI's" [ -f "$FUZZ/explore/fake_crash_fuzzer.crash-abc" ]
check "exploring says how to keep a find as a seed beside the harness" has "$WORK/explore.out" \
  "keep it, with its fix, as a seed beside the harness"

# A real harness, when there is a fuzzing build: bit_vector_fuzzer under a
# name .ci/fuzz-runs does not list, so that it runs 2,000 times.
if [ -n "$FUZZ_BUILD" ]; then
  REAL=$WORK/real
  mkdir -p "$REAL/fuzz"
  cp "$FUZZ_BUILD/fuzz/bit_vector_fuzzer" "$REAL/fuzz/copied_bit_vector_fuzzer"
  cp -r "$FUZZ_BUILD/fuzz/bit_vector_fuzzer_seeds" "$REAL/fuzz/copied_bit_vector_fuzzer_seeds"
  echo copied_bit_vector_fuzzer >"$REAL/fuzz/harnesses.txt"
  for i in 1 2; do
    sh "$SOURCE/.ci/fuzz" "$REAL" 1 >"$WORK/real$i.out" 2>&1 || echo "run $i failed"
    sed -n 's/^stat::\(number_of_executed_units\|new_units_added\): *//p' \
      "$REAL/fuzz/runs/copied_bit_vector_fuzzer.log" >"$WORK/real$i.stats"
    (cd "$REAL/fuzz/runs/copied_bit_vector_fuzzer.corpus" && ls | sort) >"$WORK/real$i.corpus"
  done
  check "a real harness passes in CI's mode" has "$WORK/real1.out" \
    "copied_bit_vector_fuzzer: 2000 executions from seed 1 in .* s, nothing found"
  check "a real harness twice: the same executions and new units" \
    cmp -s "$WORK/real1.stats" "$WORK/real2.stats"
  check "a real harness twice: the same corpus" cmp -s "$WORK/real1.corpus" "$WORK/real2.corpus"
  check "the corpus grew" [ "$(wc -l <"$WORK/real1.corpus")" -gt 3 ]
  sh "$SOURCE/.ci/fuzz" --explore 2 "$REAL" 1 >"$WORK/real-explore.out" 2>&1 || true
  check "a real harness explores for the time asked" has "$WORK/real-explore.out" \
    "copied_bit_vector_fuzzer: [0-9]* executions from seed [0-9]* in [2-9] s, nothing found"
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures checks failed"
  exit 1
fi
