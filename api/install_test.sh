#!/bin/sh
# The installed tree as a user meets it, in a scratch directory outside the
# source tree: the README's sections "Install" and "Use from C" run as
# written (their indented code blocks; /opt/ttsengine, the README's prefix,
# is the scratch install's), then the checks of each step.
#
#   install_test.sh install <source> <build> <work>
#       the README's `cmake --install build --prefix /opt/ttsengine` with
#       DESTDIR=<work>/destdir: the installed tree is <work>/destdir/opt/ttsengine;
#       prints its size and the time the install took
#   install_test.sh tts_cli <source> <build> <work>
#       the README's other Install commands; then the installed tts_cli:
#       --version, --list-voices lists the 14 voices under its header row, each speaks a sentence
#       at its rate, --voice=ja speaks Japanese, an unknown voice is refused
#   install_test.sh c <source> <build> <work> <cc>
#       the README's C program, compiled and run by its commands; then
#       api/testdata/outside/outside_test.c compiled the same way (C99,
#       -Wall -Werror, pkg-config) and run; then the README's program
#       through a link to the library in another directory, which still
#       finds the installed data
# The installed programs run under strace: opening any file of the source
# or build tree (or of the data directory the build reads) fails the test.
#   install_test.sh symbols <source> <build> <work>
#       the installed library exports its API alone (nm -D): the functions
#       of ttsengine/ttsengine.h and the natives of the Java host (and the
#       registry of FST types it shares with libfst.so)
#   install_test.sh cmake <source> <build> <work>
#       a CMake project with find_package(ttsengine) built from C++ and run
#   install_test.sh clean <source> <build> <work>
set -eu
MODE=$1
SOURCE=$2
BUILD=$3
WORK=$4
PREFIX=$WORK/destdir/opt/ttsengine
unset TTSENGINE_DATA_DIR
SOURCE=$(realpath "$SOURCE")
BUILD=$(realpath "$BUILD")
BUILD_DATA=$(realpath "$BUILD/data")

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

# The indented code block number $2 of the README's section "## $1", its
# indentation removed.
readme_block() {
  awk -v heading="## $1" '$0 == heading { on = 1; next } on && /^## / { exit } on' \
      "$SOURCE/README.md" |
    awk -v n="$2" '
      /^    / { if (!inside) { inside = 1; k++ }
                if (k == n) { sub(/^    /, ""); while (blank > 0) { print ""; blank-- } print }
                next }
      /^$/ { if (inside && k == n) blank++; next }
      { inside = 0; blank = 0 }'
}

# Runs the installed program "$2 ..." with its files opened logged in $1
# (strace), then fails when it opened one of the source or build tree.
traced() {
  log=$1
  shift
  status=0
  strace -f -qq -e trace=openat -e signal=none -o "$log" "$@" || status=$?
  for tree in "$SOURCE" "$BUILD" "$BUILD_DATA"; do
    if grep -F "\"$tree/" "$log" >"$log.tree"; then
      fail "$1 opened files of $tree: $(head -5 "$log.tree")"
    fi
  done
  return $status
}

# Runs the lines of standard input as a shell script in $1, the README's
# prefix replaced by the scratch install's.
run_readme() {
  sed "s#/opt/ttsengine#$PREFIX#g" >"$1/readme.sh"
  echo "running in $1:"
  sed 's/^/  /' "$1/readme.sh"
  (cd "$1" && sh -eu ./readme.sh) || fail "a README command failed"
}

case $MODE in
install)
  rm -rf "$WORK"
  mkdir -p "$WORK"
  command=$(readme_block Install 1 | grep '^cmake --install build ')
  [ -n "$command" ] || fail "the README's Install section has no 'cmake --install build' command"
  start=$(date +%s%N)
  (cd "$BUILD/.." && DESTDIR=$WORK/destdir sh -c "$(echo "$command" | sed "s#^cmake --install build #cmake --install $BUILD #")") \
    >"$WORK/install.log" || fail "$command (see $WORK/install.log)"
  end=$(date +%s%N)
  [ -x "$PREFIX/bin/tts_cli" ] || fail "no $PREFIX/bin/tts_cli"
  echo "installed in $(((end - start) / 1000000)) ms: $(du -sh "$PREFIX" | cut -f1) in all," \
       "data $(du -sh "$PREFIX/share/ttsengine" | cut -f1) ($(find "$PREFIX/share/ttsengine" -type f | wc -l) files)"
  ;;
tts_cli)
  mkdir -p "$WORK/run"
  readme_block Install 1 | grep -v '^cmake --install build ' | run_readme "$WORK/run"
  cd "$WORK/run"
  tts_cli=$PREFIX/bin/tts_cli
  "$tts_cli" --version | grep -Eq '^ttsengine [0-9]+\.[0-9]+\.[0-9]+' || fail "tts_cli --version"
  "$tts_cli" --list-voices >listed.txt
  head -n 1 listed.txt | grep -Eq '^NAME +LANGUAGE +GENDER +METHOD +RATE +DESCRIPTION$' ||
    fail "--list-voices has no header row: $(head -n 1 listed.txt)"
  tail -n +2 listed.txt >voices.txt
  [ "$(wc -l <voices.txt)" -eq 14 ] || fail "--list-voices lists $(wc -l <voices.txt) voices, not 14"
  # Each voice, and "ja" for Japanese: the sentence at the listed rate.
  while read -r name language gender method rate hz rest; do
    sentence="Hello world."
    [ "$language" = ja-JP ] && sentence="今日は良い天気です。"
    traced "$name.openat" "$tts_cli" --voice="$name" --output="$name.wav" "$sentence" >"$name.log" 2>&1 ||
      fail "--voice=$name: $(cat "$name.log")"
    grep -Eq "^audio: (0\.[1-9]|[1-9])[0-9.]* seconds \([0-9]+ samples at $rate Hz\)" "$name.log" ||
      fail "--voice=$name: $(cat "$name.log")"
    echo "ok: --voice=$name: $(cat "$name.log")"
  done <voices.txt
  "$tts_cli" --voice=ja --output=ja.wav "今日は良い天気です。" >ja.log 2>&1 || fail "--voice=ja: $(cat ja.log)"
  grep -q "samples at 48000 Hz" ja.log || fail "--voice=ja: $(cat ja.log)"
  status=0
  "$tts_cli" --voice=xx-nobody "Hello" 2>unknown.log || status=$?
  [ $status -eq 2 ] && grep -q 'unknown voice "xx-nobody".*--list-voices' unknown.log ||
    fail "an unknown voice: status $status, $(cat unknown.log)"
  echo "ok: the installed tts_cli speaks every voice"
  ;;
c)
  CC=$5
  mkdir -p "$WORK/c"
  readme_block "Use from C" 1 >"$WORK/c/hello.c"
  grep -q ttsengine_speak "$WORK/c/hello.c" || fail "the README's first block of \"Use from C\" is no program"
  readme_block "Use from C" 2 | sed "s#^cc #$CC #" | run_readme "$WORK/c"
  [ -s "$WORK/c/hello.raw" ] || fail "the README's program wrote no audio"
  # The outside program, compiled as the README compiles its own.
  cp "$SOURCE/api/testdata/outside/outside_test.c" "$SOURCE/api/testdata/outside/contract.c" \
     "$SOURCE/api/testdata/outside/contract.h" "$WORK/c/"
  compile=$(readme_block "Use from C" 2 | grep '^cc ' | sed "s#^cc #$CC #; s#/opt/ttsengine#$PREFIX#g; s#-o hello hello.c#-o outside_test outside_test.c contract.c -pthread#")
  export PKG_CONFIG_PATH="$PREFIX/lib/pkgconfig"
  (cd "$WORK/c" && sh -c "$compile") || fail "$compile"
  traced "$WORK/c/outside_test.openat" "$WORK/c/outside_test" || fail "outside_test"
  # A link to the library in another directory: the data are found from the
  # library's own file.
  mkdir -p "$WORK/c/link"
  ln -sf "$PREFIX/lib/libttsengine.so.1" "$WORK/c/link/libttsengine.so.1"
  (cd "$WORK/c" && LD_LIBRARY_PATH="$WORK/c/link" traced link.openat ./hello "Hello world." \
     >link.raw 2>link.log) || fail "through a link to the library: $(cat "$WORK/c/link.log")"
  grep -q "\"$WORK/c/link/libttsengine.so.1\"" "$WORK/c/link.openat" ||
    fail "the README's program did not load the library through the link"
  [ -s "$WORK/c/link.raw" ] || fail "through a link to the library: no audio"
  echo "ok: through a link to the library the data are found: $(cat "$WORK/c/link.log")"
  ;;
symbols)
  library=$PREFIX/lib/libttsengine.so.1
  nm -D --defined-only "$library" | awk '{ print $3 }' | sed 's/@.*//' | sort >"$WORK/symbols.txt"
  [ -s "$WORK/symbols.txt" ] || fail "nm -D lists nothing in $library"
  others=$(grep -Ev '^(ttsengine_[a-z_]+|Java_[A-Za-z0-9_]+|JNI_OnLoad|_Z(GV)?ZN3fst15GenericRegister.*E11GetRegisterEvE3reg)$' "$WORK/symbols.txt" || true)
  [ -z "$others" ] || fail "$library exports more than its API: $(echo "$others" | head -20)"
  # Every function the header declares is there.
  for function in $(grep -Eo '^[a-z].*\b(ttsengine_[a-z_]+)\(' "$SOURCE/api/ttsengine/ttsengine.h" |
                    grep -Eo 'ttsengine_[a-z_]+\($' | tr -d '('); do
    grep -qx "$function" "$WORK/symbols.txt" || fail "$library does not export $function"
  done
  echo "ok: $library exports $(wc -l <"$WORK/symbols.txt") symbols, its API alone"
  ;;
cmake)
  rm -rf "$WORK/project"
  mkdir -p "$WORK/project"
  cp "$SOURCE/api/testdata/outside/outside_project.cmake" "$WORK/project/CMakeLists.txt"
  cp "$SOURCE/api/testdata/outside/outside.cc" "$WORK/project/"
  cmake -S "$WORK/project" -B "$WORK/project/build" -DCMAKE_PREFIX_PATH="$PREFIX" \
    >"$WORK/project/configure.log" 2>&1 || fail "configure: $(cat "$WORK/project/configure.log")"
  cmake --build "$WORK/project/build" >"$WORK/project/build.log" 2>&1 ||
    fail "build: $(cat "$WORK/project/build.log")"
  "$WORK/project/build/outside" || fail "outside"
  ;;
clean)
  rm -rf "$WORK"
  ;;
*)
  fail "unknown mode $MODE"
  ;;
esac
