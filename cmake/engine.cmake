# Build helpers. Each directory's CMakeLists.txt makes one library target,
# named after the directory ("speech/mirel3/core" becomes speech_mirel3_core),
# and at most one test binary beside it:
#
#   engine_library(SRCS res.cc DEPS speech/mirel3/core LIBS PkgConfig::RE2)
#   engine_test(SRCS res_test.cc DEPS speech/tts/testing)
#
# DEPS name other engine directories (or "protos", the schema library); LIBS
# name third-party targets. Engine libraries are linked whole into every final
# target, so the registrations at load time of every object file survive into
# tests, tools and libttsengine.so.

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

function(engine_add_consumer target)
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR} ${ENGINE_GEN_DIR})
  set_property(GLOBAL APPEND PROPERTY ENGINE_CONSUMERS ${target})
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

# engine_test(SRCS ... [DEPS dir ...] [LIBS target ...])
# One test binary per directory, linked with the directory's own library
# when there is one; run by ctest under the directory's target name.
function(engine_test)
  cmake_parse_arguments(ARG "" "" "SRCS;DEPS;LIBS" ${ARGN})
  engine_current_target(name)
  add_executable(${name}_test ${ARG_SRCS})
  if(TARGET ${name})
    set_property(TARGET ${name}_test APPEND PROPERTY ENGINE_DEPS ${name})
  endif()
  engine_record_deps(${name}_test ${ARG_DEPS})
  target_link_libraries(${name}_test PRIVATE ${ARG_LIBS} GTest::gmock GTest::gtest_main Threads::Threads)
  engine_add_consumer(${name}_test)
  add_test(NAME ${name} COMMAND ${name}_test WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "ENGINE_SOURCE_DIR=${CMAKE_SOURCE_DIR};ENGINE_BINARY_DIR=${CMAKE_BINARY_DIR}"
    LABELS unit)
  # A cross build's tests start its tools (and themselves) through the
  # emulator (file/testing/build_program.h).
  if(CMAKE_CROSSCOMPILING)
    set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT
                 "ENGINE_TEST_EMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR}")
  endif()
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
  engine_add_consumer(${ARG_NAME})
  set_property(GLOBAL APPEND PROPERTY ENGINE_BENCHMARK_TARGETS ${ARG_NAME})
endfunction()

# engine_binary(NAME tool SRCS ... [DEPS ...] [LIBS ...] [ALL_LIBRARIES]): a
# command-line tool; with ALL_LIBRARIES it also links every library of
# libttsengine.so, so that it knows every registered stage and resource.
function(engine_binary)
  cmake_parse_arguments(ARG "ALL_LIBRARIES" "NAME" "SRCS;DEPS;LIBS" ${ARGN})
  add_executable(${ARG_NAME} ${ARG_SRCS})
  if(ARG_ALL_LIBRARIES)
    set_property(GLOBAL APPEND PROPERTY ENGINE_ALL_LIBRARY_CONSUMERS ${ARG_NAME})
  endif()
  engine_record_deps(${ARG_NAME} ${ARG_DEPS})
  if(ARG_LIBS)
    target_link_libraries(${ARG_NAME} PRIVATE ${ARG_LIBS})
  endif()
  engine_add_consumer(${ARG_NAME})
  set_target_properties(${ARG_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
endfunction()

# engine_test_shared_library(NAME lib DEPS dir ...): libttsengine.so's
# libraries plus the given TESTONLY ones (test stages), as a shared library
# in ${CMAKE_BINARY_DIR}/lib for hosts that load the engine in tests (the
# Java tests). The shipped library never holds test stages.
function(engine_test_shared_library)
  cmake_parse_arguments(ARG "" "NAME" "DEPS" ${ARGN})
  add_library(${ARG_NAME} SHARED ${CMAKE_SOURCE_DIR}/cmake/ttsengine.cc)
  engine_record_deps(${ARG_NAME} ${ARG_DEPS})
  target_link_options(${ARG_NAME} PRIVATE -Wl,--no-undefined)
  set_target_properties(${ARG_NAME} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib)
  set_property(GLOBAL APPEND PROPERTY ENGINE_TEST_SHARED_LIBRARIES ${ARG_NAME})
endfunction()

# Links `target` with the closure of its recorded engine dependencies.
function(engine_link_closure target)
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
  foreach(lib IN LISTS closure)
    target_link_libraries(${target} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${lib}>")
  endforeach()
endfunction()

# Called once, after every directory: libttsengine.so (every non-test engine
# library, linked whole) and the links of every test, tool and benchmark.
function(engine_shared_library)
  get_property(libs GLOBAL PROPERTY ENGINE_LIBRARIES)
  add_library(ttsengine SHARED ${CMAKE_SOURCE_DIR}/cmake/ttsengine.cc)
  set_property(TARGET ttsengine PROPERTY ENGINE_DEPS ${libs})
  engine_link_closure(ttsengine)
  target_link_options(ttsengine PRIVATE -Wl,--no-undefined)
  set_target_properties(ttsengine PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib)

  get_property(test_libraries GLOBAL PROPERTY ENGINE_TEST_SHARED_LIBRARIES)
  foreach(test_library IN LISTS test_libraries)
    set_property(TARGET ${test_library} APPEND PROPERTY ENGINE_DEPS ${libs})
    engine_link_closure(${test_library})
  endforeach()

  get_property(whole_engine GLOBAL PROPERTY ENGINE_ALL_LIBRARY_CONSUMERS)
  foreach(consumer IN LISTS whole_engine)
    set_property(TARGET ${consumer} APPEND PROPERTY ENGINE_DEPS ${libs})
  endforeach()

  get_property(consumers GLOBAL PROPERTY ENGINE_CONSUMERS)
  foreach(consumer IN LISTS consumers)
    engine_link_closure(${consumer})
  endforeach()

  # Generated schema headers come before any engine source compiles.
  if(TARGET protos)
    get_property(all_libs GLOBAL PROPERTY ENGINE_ALL_LIBRARIES)
    foreach(lib IN LISTS all_libs)
      add_dependencies(${lib} protos)
    endforeach()
  endif()

  get_property(benchmarks GLOBAL PROPERTY ENGINE_BENCHMARK_TARGETS)
  if(benchmarks)
    add_custom_target(benchmarks DEPENDS ${benchmarks})
  endif()
endfunction()

# A cross build makes its data (lexicons, grammar archives, voices) with the
# tools of a native build of the same tree, given in ENGINE_HOST_BUILD_DIR:
# those are the bytes every device gets (the trie library leaves other bytes
# in unused slots of its images when built for 32 bits), and the native
# tools are faster than the cross ones under the emulator. Without it, the
# cross build's own tools run under the emulator.
set(ENGINE_HOST_BUILD_DIR "" CACHE PATH
    "A native build of this tree whose tools make a cross build's data")

# engine_data_tool(out tool): the command that runs the data tool `tool`.
function(engine_data_tool out tool)
  if(CMAKE_CROSSCOMPILING AND ENGINE_HOST_BUILD_DIR)
    set(${out} ${ENGINE_HOST_BUILD_DIR}/bin/${tool} PARENT_SCOPE)
  else()
    set(${out} ${tool} PARENT_SCOPE)
  endif()
endfunction()
