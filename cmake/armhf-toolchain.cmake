# Cross build for 32-bit ARM (Debian armhf), the engine's shipping word size:
#   cmake -S . -B build-armhf -DCMAKE_TOOLCHAIN_FILE=cmake/armhf-toolchain.cmake
# `./setup --armhf` installs Debian's cross compiler, qemu-user and the
# libraries of the armhf architecture. Tests, and the build's data tools,
# run under qemu-arm (cmake/armhf-emulator.sh).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_LIBRARY_ARCHITECTURE arm-linux-gnueabihf)
set(CMAKE_C_COMPILER arm-linux-gnueabihf-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabihf-g++)

# The armhf packages whose -dev files cannot sit beside the native ones
# (libfst-dev, libfarmhash-dev) are unpacked into this tree by ./setup.
set(ENGINE_ARMHF_SYSROOT /var/lib/ttsengine/armhf-sysroot CACHE PATH
    "Directory where ./setup --armhf unpacked the armhf libraries that cannot be installed")
list(APPEND CMAKE_PREFIX_PATH ${ENGINE_ARMHF_SYSROOT}/usr)

# Only the armhf libraries' pkg-config files.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/arm-linux-gnueabihf/pkgconfig:/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")

set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/armhf-emulator.sh)
