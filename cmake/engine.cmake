# Build helpers. Each directory's CMakeLists.txt makes one library target,
# named after the directory ("speech/mirel3/core" becomes speech_mirel3_core),
# and at most one test binary beside it:
#
#   engine_library(SRCS res.cc DEPS speech/mirel3/core LIBS PkgConfig::RE2)
#   engine_test(SRCS res_test.cc DEPS speech/tts/testing)
#
# DEPS name other engine directories (or "protos", the schema library); LIBS
# name third-party targets. Engine libraries are linked whole, so that the
# registrations at load time of every object file survive: into
# libttsengine.so (what a host loads), into the development library
# libttsengine_dev.so (every engine library, test stages included) that
# tests, benchmarks, fuzz harnesses and whole-engine tools link, and into
# the data tools, which link just their own closure so that the data steps
# start before the rest of the engine is compiled.

set(ENGINE_GEN_DIR ${CMAKE_BINARY_DIR}/gen)

# Engine code includes by path from the repository root; generated schema
# headers sit under the same paths in the build tree. The host stand-ins of
# the Android platform headers (<android/log.h>, ...) take the NDK's place.
include_directories(${CMAKE_SOURCE_DIR} ${ENGINE_GEN_DIR}
                    ${CMAKE_SOURCE_DIR}/platform/android/include)

function(engine_target_for_dir out dir)
  string(REPLACE "/" "_" name "${dir}")
  set(${out} ${name} PARENT_SCOPE)
endfunction()

function(engine_current_target out)
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  engine_target_for_dir(name "${rel}")
  set(${out} ${name} PARENT_SCOPE)
endfunction()

# Engine libraries do not link each other: each records the directories it
# depends on, and every final target (libttsengine.so, a test, a tool) links
# the whole closure once, each library whole. Third-party LIBS propagate as
# ordinary usage requirements.
function(engine_record_deps target)
  set(dep_targets)
  foreach(dep IN LISTS ARGN)
    engine_target_for_dir(dep_target "${dep}")
    list(APPEND dep_targets ${dep_target})
  endforeach()
  set_property(TARGET ${target} APPEND PROPERTY ENGINE_DEPS ${dep_targets})
endfunction()

# A consumer links the closure of its engine dependencies as whole archives.
function(engine_add_consumer target)
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR} ${ENGINE_GEN_DIR})
  set_property(GLOBAL APPEND PROPERTY ENGINE_CONSUMERS ${target})
endfunction()

# A development consumer (a test, benchmark, fuzz harness or whole-engine
# tool) links libttsengine_dev.so and takes the usage requirements of its
# recorded dependencies (third-party libraries, include directories,
# definitions), so that its own binary holds only its own code.
function(engine_add_dev_consumer target)
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR} ${ENGINE_GEN_DIR})
  set_property(GLOBAL APPEND PROPERTY ENGINE_DEV_CONSUMERS ${target})
endfunction()

# engine_library(SRCS ... [DEPS dir ...] [LIBS target ...] [TESTONLY])
# TESTONLY libraries (test stages, fixtures) stay out of libttsengine.so.
function(engine_library)
  cmake_parse_arguments(ARG "TESTONLY" "" "SRCS;DEPS;LIBS" ${ARGN})
  engine_current_target(name)
  add_library(${name} STATIC ${ARG_SRCS})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR} ${ENGINE_GEN_DIR})
  set_property(TARGET ${name} PROPERTY ENGINE_DEPS "")
  engine_record_deps(${name} ${ARG_DEPS})
  if(ARG_LIBS)
    target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  endif()
  set_property(GLOBAL APPEND PROPERTY ENGINE_ALL_LIBRARIES ${name})
  if(NOT ARG_TESTONLY)
    set_property(GLOBAL APPEND PROPERTY ENGINE_LIBRARIES ${name})
  endif()
endfunction()

# engine_test(SRCS ... [DEPS dir ...] [LIBS target ...] [SHARDS n] [COST s])
# One test binary per directory, linked with the directory's own library
# when there is one; run by ctest under the directory's target name.
function(engine_test)
  cmake_parse_arguments(ARG "" "SHARDS;COST" "SRCS;DEPS;LIBS" ${ARGN})
  engine_current_target(name)
  add_executable(${name}_test ${ARG_SRCS})
  if(TARGET ${name})
    set_property(TARGET ${name}_test APPEND PROPERTY ENGINE_DEPS ${name})
  endif()
  engine_record_deps(${name}_test ${ARG_DEPS})
  target_link_libraries(${name}_test PRIVATE ${ARG_LIBS} GTest::gmock GTest::gtest_main Threads::Threads)
  engine_add_dev_consumer(${name}_test)
  # SHARDS n: the binary's tests run as n ctest tests (GoogleTest's shards,
  # "<name>" and "<name>_shard2" ...), so that a binary of long tests does
  # not hold up a parallel run, above all under the emulator.
  if(NOT ARG_SHARDS)
    set(ARG_SHARDS 1)
  endif()
  math(EXPR last_shard "${ARG_SHARDS} - 1")
  foreach(shard RANGE ${last_shard})
    set(test ${name})
    set(environment "ENGINE_SOURCE_DIR=${CMAKE_SOURCE_DIR};ENGINE_BINARY_DIR=${CMAKE_BINARY_DIR}")
    if(ARG_SHARDS GREATER 1)
      if(shard GREATER 0)
        math(EXPR number "${shard} + 1")
        set(test ${name}_shard${number})
      endif()
      list(APPEND environment "GTEST_TOTAL_SHARDS=${ARG_SHARDS}" "GTEST_SHARD_INDEX=${shard}")
    endif()
    add_test(NAME ${test} COMMAND ${name}_test WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
    set_tests_properties(${test} PROPERTIES ENVIRONMENT "${environment}" LABELS unit)
    # COST s: about the seconds of its longest shard in the slowest run (the
    # cross build's, under the emulator). A parallel ctest starts the
    # costliest tests first, also in a fresh build that has no timings of
    # its own yet, so that a long test does not start last and hold up the
    # end of the run.
    if(ARG_COST)
      set_tests_properties(${test} PROPERTIES COST ${ARG_COST})
    endif()
    # A cross build's tests start its tools (and themselves) through the
    # emulator (file/testing/build_program.h).
    if(CMAKE_CROSSCOMPILING)
      set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT
                   "ENGINE_TEST_EMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR}")
    endif()
  endforeach()
endfunction()

# engine_benchmark(NAME foo_benchmark SRCS ... [DEPS ...] [LIBS ...])
# Google Benchmarks; each one measures its baseline in the same binary.
function(engine_benchmark)
  if(NOT ENGINE_BENCHMARKS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "NAME" "SRCS;DEPS;LIBS" ${ARGN})
  engine_current_target(dir_target)
  add_executable(${ARG_NAME} ${ARG_SRCS})
  if(TARGET ${dir_target})
    set_property(TARGET ${ARG_NAME} APPEND PROPERTY ENGINE_DEPS ${dir_target})
  endif()
  engine_record_deps(${ARG_NAME} ${ARG_DEPS})
  target_link_libraries(${ARG_NAME} PRIVATE ${ARG_LIBS} benchmark::benchmark_main)
  engine_add_dev_consumer(${ARG_NAME})
  set_property(GLOBAL APPEND PROPERTY ENGINE_BENCHMARK_TARGETS ${ARG_NAME})
endfunction()

# engine_binary(NAME tool SRCS ... [DEPS ...] [LIBS ...] [ALL_LIBRARIES |
# ALL_LIBRARIES_LINKED_IN]): a command-line tool; with ALL_LIBRARIES it links
# the development library, so that it knows every registered stage and
# resource. ALL_LIBRARIES_LINKED_IN links the libraries of libttsengine.so
# (no test stages or fixtures) whole into the
# tool itself: the dynamic loader then binds none of the engine's own
# symbols at start (thousands of vtables and type descriptions the
# development library exports), for a tool whose single runs are measured
# (tts_cli). Without either the tool links the closure of its DEPS, whole:
# the build's data tools, which must not wait for the whole engine (in a
# build that makes no data of its own, see ENGINE_HOST_BUILD_DIR below,
# every such tool links the development library).
function(engine_binary)
  cmake_parse_arguments(ARG "ALL_LIBRARIES;ALL_LIBRARIES_LINKED_IN" "NAME" "SRCS;DEPS;LIBS" ${ARGN})
  add_executable(${ARG_NAME} ${ARG_SRCS})
  engine_record_deps(${ARG_NAME} ${ARG_DEPS})
  if(ARG_LIBS)
    target_link_libraries(${ARG_NAME} PRIVATE ${ARG_LIBS})
  endif()
  if(ARG_ALL_LIBRARIES_LINKED_IN)
    target_include_directories(${ARG_NAME} PRIVATE ${CMAKE_SOURCE_DIR} ${ENGINE_GEN_DIR})
    set_property(GLOBAL APPEND PROPERTY ENGINE_LINKED_IN_CONSUMERS ${ARG_NAME})
  elseif(ARG_ALL_LIBRARIES OR ENGINE_DATA_FROM_HOST)
    engine_add_dev_consumer(${ARG_NAME})
  else()
    engine_add_consumer(${ARG_NAME})
  endif()
  set_target_properties(${ARG_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
endfunction()

# The closure of the recorded engine dependencies of `target`, in `out`.
function(engine_closure out target)
  get_property(pending TARGET ${target} PROPERTY ENGINE_DEPS)
  set(closure)
  while(pending)
    list(POP_FRONT pending lib)
    if(lib IN_LIST closure)
      continue()
    endif()
    if(NOT TARGET ${lib})
      message(FATAL_ERROR "${target} depends on ${lib}, which no directory defines")
    endif()
    list(APPEND closure ${lib})
    get_property(more TARGET ${lib} PROPERTY ENGINE_DEPS)
    list(APPEND pending ${more})
  endwhile()
  set(${out} ${closure} PARENT_SCOPE)
endfunction()

# Links `target` with the closure of its recorded engine dependencies.
function(engine_link_closure target)
  engine_closure(closure ${target})
  foreach(lib IN LISTS closure)
    target_link_libraries(${target} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${lib}>")
  endforeach()
endfunction()

# Links `target` with the development library and gives it the usage
# requirements of the closure of its recorded engine dependencies without
# their objects.
function(engine_link_dev target)
  engine_closure(closure ${target})
  target_link_libraries(${target} PRIVATE ttsengine_dev)
  foreach(lib IN LISTS closure)
    foreach(kind INCLUDE_DIRECTORIES SYSTEM_INCLUDE_DIRECTORIES COMPILE_DEFINITIONS
                 COMPILE_OPTIONS LINK_LIBRARIES)
      get_target_property(value ${lib} INTERFACE_${kind})
      if(NOT value)
        continue()
      endif()
      if(kind STREQUAL "INCLUDE_DIRECTORIES")
        target_include_directories(${target} PRIVATE ${value})
      elseif(kind STREQUAL "SYSTEM_INCLUDE_DIRECTORIES")
        target_include_directories(${target} SYSTEM PRIVATE ${value})
      elseif(kind STREQUAL "COMPILE_DEFINITIONS")
        target_compile_definitions(${target} PRIVATE ${value})
      elseif(kind STREQUAL "COMPILE_OPTIONS")
        target_compile_options(${target} PRIVATE ${value})
      else()
        target_link_libraries(${target} PRIVATE ${value})
      endif()
    endforeach()
  endforeach()
endfunction()

# Called once, after every directory: libttsengine.so (every non-test engine
# library, linked whole) and the links of every test, tool and benchmark.
# Both libraries bind the calls of their own functions at link time
# (-Bsymbolic-functions): the dynamic loader no longer looks up about 12,000
# symbols at start, so a process starts sooner. In the development library
# data (typeinfo, statics of inline functions and templates) still binds at
# load, one copy per process; libttsengine.so exports its API alone and binds
# the rest at link time.
function(engine_shared_library)
  get_property(libs GLOBAL PROPERTY ENGINE_LIBRARIES)
  add_library(ttsengine SHARED ${CMAKE_SOURCE_DIR}/cmake/ttsengine.cc)
  set_property(TARGET ttsengine PROPERTY ENGINE_DEPS ${libs})
  engine_link_closure(ttsengine)
  target_link_options(ttsengine PRIVATE -Wl,--no-undefined -Wl,-Bsymbolic-functions)
  # It exports its API alone (api/ttsengine.map): the rest binds inside the
  # library at link time and is hidden from the host. The tools and tests that
  # use the engine's insides link the static libraries or libttsengine_dev.so.
  set(version_script ${CMAKE_SOURCE_DIR}/api/ttsengine.map)
  target_link_options(ttsengine PRIVATE -Wl,--version-script=${version_script})
  set_property(TARGET ttsengine APPEND PROPERTY LINK_DEPENDS ${version_script})
  # A versioned SONAME (libttsengine.so.<major>); libttsengine.so links to it,
  # so hosts that load the library by name still find it.
  set_target_properties(ttsengine PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib
                        VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR})
  install(TARGETS ttsengine LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})

  # libttsengine_dev.so: every engine library, test stages and fixtures
  # included, linked whole. It leaves undefined what the executables that
  # load it provide (the fuzzing runtime of the harnesses).
  get_property(all_libs GLOBAL PROPERTY ENGINE_ALL_LIBRARIES)
  add_library(ttsengine_dev SHARED ${CMAKE_SOURCE_DIR}/cmake/ttsengine.cc)
  set_property(TARGET ttsengine_dev PROPERTY ENGINE_DEPS ${libs} ${all_libs})
  engine_link_closure(ttsengine_dev)
  target_link_options(ttsengine_dev PRIVATE -Wl,-Bsymbolic-functions)
  set_target_properties(ttsengine_dev PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib)

  get_property(consumers GLOBAL PROPERTY ENGINE_CONSUMERS)
  foreach(consumer IN LISTS consumers)
    engine_link_closure(${consumer})
  endforeach()
  get_property(dev_consumers GLOBAL PROPERTY ENGINE_DEV_CONSUMERS)
  foreach(consumer IN LISTS dev_consumers)
    engine_link_dev(${consumer})
  endforeach()
  get_property(linked_in_consumers GLOBAL PROPERTY ENGINE_LINKED_IN_CONSUMERS)
  foreach(consumer IN LISTS linked_in_consumers)
    set_property(TARGET ${consumer} APPEND PROPERTY ENGINE_DEPS ${libs})
    engine_link_closure(${consumer})
  endforeach()

  # Generated schema headers come before any engine source compiles.
  if(TARGET protos)
    foreach(lib IN LISTS all_libs)
      add_dependencies(${lib} protos)
    endforeach()
  endif()

  get_property(benchmarks GLOBAL PROPERTY ENGINE_BENCHMARK_TARGETS)
  if(benchmarks)
    add_custom_target(benchmarks DEPENDS ${benchmarks})
  endif()
endfunction()

# Data are made once per tree: a build given ENGINE_HOST_BUILD_DIR (a native
# build of the same tree) makes no data of its own. Its `data` directory is a
# link to the host build's, and its data targets only check that the host
# build has made their files. The cross build reads the bytes every device
# gets (the trie library leaves other bytes in unused slots of its images
# when built for 32 bits, and the native tools are faster than the cross ones
# under the emulator); the sanitizer build does not run the data steps with
# its slow tools; the stored files read the same in every build.
set(ENGINE_HOST_BUILD_DIR "" CACHE PATH
    "A native build of this tree whose data this build reads instead of making its own")
set(ENGINE_DATA_FROM_HOST OFF)
if(ENGINE_HOST_BUILD_DIR)
  get_filename_component(engine_host_dir ${ENGINE_HOST_BUILD_DIR} ABSOLUTE)
  if(NOT engine_host_dir STREQUAL CMAKE_BINARY_DIR)
    set(ENGINE_DATA_FROM_HOST ON)
    file(MAKE_DIRECTORY ${engine_host_dir}/data)
    if(EXISTS ${CMAKE_BINARY_DIR}/data AND NOT IS_SYMLINK ${CMAKE_BINARY_DIR}/data)
      message(FATAL_ERROR "${CMAKE_BINARY_DIR}/data was made by this build; remove it to read "
                          "the data of ${engine_host_dir}")
    endif()
    file(CREATE_LINK ${engine_host_dir}/data ${CMAKE_BINARY_DIR}/data SYMBOLIC)
  endif()
endif()

# engine_data_target(name DEPENDS file ...): the target that makes the given
# data files (outputs of custom commands of the same directory). In a build
# that reads its host build's data it makes nothing and fails when a file is
# missing there.
function(engine_data_target name)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  if(ENGINE_DATA_FROM_HOST)
    set(checks)
    foreach(file IN LISTS ARG_DEPENDS)
      list(APPEND checks COMMAND test -e ${file})
    endforeach()
    add_custom_target(${name} ${checks}
                      COMMENT "Reading ${name} from ${ENGINE_HOST_BUILD_DIR}" VERBATIM)
  else()
    add_custom_target(${name} ALL DEPENDS ${ARG_DEPENDS})
  endif()
endfunction()

# engine_data_copy(source destination): a source-tree file copied into the
# build's data directory at configure time (in a build that makes its data).
function(engine_data_copy source destination)
  if(NOT ENGINE_DATA_FROM_HOST)
    configure_file(${source} ${destination} COPYONLY)
  endif()
endfunction()

# engine_data_tool(out tool): the command that runs the data tool `tool`.
function(engine_data_tool out tool)
  set(${out} ${tool} PARENT_SCOPE)
endfunction()
