# Third-party libraries, all from Debian packages (see ./setup).
find_package(Threads REQUIRED)
find_package(Protobuf REQUIRED)
find_package(GTest REQUIRED)
if(NOT DEFINED ENV{JAVA_HOME} AND EXISTS /usr/lib/jvm/java-17-openjdk-amd64)
  set(JAVA_HOME /usr/lib/jvm/java-17-openjdk-amd64)
endif()
# The headless JDK has no AWT; the engine needs only jni.h and libjvm.
find_package(JNI REQUIRED COMPONENTS JVM)
find_package(Java REQUIRED COMPONENTS Development)
include(UseJava)
if(ENGINE_BENCHMARKS)
  find_package(benchmark REQUIRED)
endif()
find_package(PkgConfig REQUIRED)
pkg_check_modules(RE2 REQUIRED IMPORTED_TARGET re2)
pkg_check_modules(OPUS REQUIRED IMPORTED_TARGET opus)
pkg_check_modules(ICU REQUIRED IMPORTED_TARGET icu-uc)
# SSML input (speech/tts/engine/ssml).
find_package(EXPAT REQUIRED)
find_path(EIGEN3_INCLUDE_DIR Eigen/Core PATH_SUFFIXES eigen3 REQUIRED)

# OpenFst 1.7.9 ships no CMake or pkg-config files.
find_path(OPENFST_INCLUDE_DIR fst/fst.h REQUIRED)
find_library(OPENFST_LIBRARY fst REQUIRED)
find_library(OPENFST_FAR_LIBRARY fstfar REQUIRED)
add_library(openfst INTERFACE)
target_include_directories(openfst SYSTEM INTERFACE ${OPENFST_INCLUDE_DIR})
target_link_libraries(openfst INTERFACE ${OPENFST_FAR_LIBRARY} ${OPENFST_LIBRARY} ${CMAKE_DL_LIBS})

find_library(MARISA_LIBRARY marisa REQUIRED)
add_library(marisa INTERFACE)
target_link_libraries(marisa INTERFACE ${MARISA_LIBRARY})

find_library(FARMHASH_LIBRARY farmhash REQUIRED)
add_library(farmhash INTERFACE)
target_link_libraries(farmhash INTERFACE ${FARMHASH_LIBRARY})

add_library(eigen INTERFACE)
target_include_directories(eigen SYSTEM INTERFACE ${EIGEN3_INCLUDE_DIR})

find_file(PROTOBUF_JAVA_JAR protobuf.jar PATHS /usr/share/java REQUIRED)

# Baselines of the signal-processing benchmarks only; no engine library links them.
if(ENGINE_BENCHMARKS)
  pkg_check_modules(FFTW3F REQUIRED IMPORTED_TARGET fftw3f)
  pkg_check_modules(FFTW3 REQUIRED IMPORTED_TARGET fftw3)
  pkg_check_modules(SOXR REQUIRED IMPORTED_TARGET soxr)
endif()

# Debian's language and voice data packages, unpacked by ./setup (never
# installed). The build converts what it needs into ${CMAKE_BINARY_DIR}/data.
set(ENGINE_DEBIAN_DATA /var/lib/ttsengine/debian-data CACHE PATH
    "Directory where ./setup unpacked Debian's language and voice data packages")
