#!/bin/sh
# Runs one command of a custom build step and, when it takes a second or
# more, appends its elapsed seconds and the command to the log named first
# (ENGINE_TIME_STEPS in CMakeLists.txt), so that a slow data step is
# visible in CI's output.
log=$1
shift
start=$(date +%s.%N)
status=0
"$@" || status=$?
end=$(date +%s.%N)
awk -v start="$start" -v end="$end" -v status="$status" -v cmd="$*" -v out="$log" 'BEGIN {
  elapsed = end - start
  if (elapsed >= 1) {
    printf "%7.1f s  %s%s\n", elapsed, cmd,
           (status == 0 ? "" : "  (failed, status " status ")") >> out
  }
}'
exit $status
