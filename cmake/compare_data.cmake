# Compares two builds' data trees (lexicons, grammar archives, voices) file
# by file: the same names, and the same SHA-256 of each. The armhf build runs
# it against a native build, so the files its own tools made under the
# emulator, which its tests read, are byte for byte those of the x86 tools.
# Run as: cmake -DDATA=<dir> -DHOST_DATA=<dir> -P compare_data.cmake
file(GLOB_RECURSE files RELATIVE ${DATA} LIST_DIRECTORIES false ${DATA}/*)
file(GLOB_RECURSE host_files RELATIVE ${HOST_DATA} LIST_DIRECTORIES false ${HOST_DATA}/*)
list(SORT files)
list(SORT host_files)
if(NOT files)
  message(FATAL_ERROR "${DATA} holds no data files")
endif()
if(NOT files STREQUAL host_files)
  message(FATAL_ERROR "the data files differ:\n  ${DATA}: ${files}\n  ${HOST_DATA}: ${host_files}")
endif()
set(differing)
foreach(name IN LISTS files)
  file(SHA256 ${DATA}/${name} sum)
  file(SHA256 ${HOST_DATA}/${name} host_sum)
  if(sum STREQUAL host_sum)
    message(STATUS "same ${sum} ${name}")
  else()
    list(APPEND differing ${name})
  endif()
endforeach()
if(differing)
  message(FATAL_ERROR "these data files differ from ${HOST_DATA}: ${differing}")
endif()
