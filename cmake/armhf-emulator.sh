#!/bin/sh
# Runs an armhf program under qemu-arm with the armhf libraries (Debian's
# multiarch ones and those ./setup --armhf unpacked). Programs the tests
# start (tools, the test binary itself) run through ENGINE_TEST_EMULATOR,
# which ctest sets to this script in the armhf build.
SYSROOT=${ENGINE_ARMHF_SYSROOT:-/var/lib/ttsengine/armhf-sysroot}
exec qemu-arm -L /usr/arm-linux-gnueabihf \
  -E LD_LIBRARY_PATH="$SYSROOT/usr/lib/arm-linux-gnueabihf:/usr/lib/arm-linux-gnueabihf:/lib/arm-linux-gnueabihf" \
  "$@"
