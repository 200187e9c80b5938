#!/bin/sh
# Runs an armhf program under qemu-arm with the armhf libraries (Debian's
# multiarch ones and those ./setup --armhf unpacked). Programs the tests
# start (tools, the test binary itself) run through ENGINE_TEST_EMULATOR,
# which ctest sets to this script in the armhf build.
SYSROOT=${ENGINE_ARMHF_SYSROOT:-/var/lib/ttsengine/armhf-sysroot}
# The loader is the multiarch one of libc6:armhf (/lib/ld-linux-armhf.so.3),
# not the cross toolchain's (-L /usr/arm-linux-gnueabihf): that one's older
# libc beside the multiarch libraries crashes forked children at exit.
exec qemu-arm \
  -E LD_LIBRARY_PATH="$SYSROOT/usr/lib/arm-linux-gnueabihf:/usr/lib/arm-linux-gnueabihf:/lib/arm-linux-gnueabihf" \
  "$@"
