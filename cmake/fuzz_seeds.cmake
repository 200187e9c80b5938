# Fills a harness's seed corpus (see fuzz.cmake). Run as
#   cmake -DSEEDS=<corpus dir> -DFILES=<a;b> -DSEED_BUILD=<build>
#         -DSOURCE_DIR=<tree> -P fuzz_seeds.cmake
# Each entry of FILES is looked up in the seed build, then in the source
# tree; a file is copied, a directory's files are copied. A seed found
# nowhere is reported and skipped: the corpus always holds at least an
# empty seed, so that the harness runs all the same. The corpus is made
# anew each time, so that it holds what the tree says and nothing a
# former build left (the fuzzing verdict depends on every seed).
file(REMOVE_RECURSE ${SEEDS})
file(MAKE_DIRECTORY ${SEEDS})
foreach(entry IN LISTS FILES)
  set(found "")
  foreach(root IN ITEMS ${SEED_BUILD} ${SOURCE_DIR})
    if(EXISTS ${root}/${entry})
      set(found ${root}/${entry})
      break()
    endif()
  endforeach()
  if(found STREQUAL "")
    message(STATUS "fuzz seed ${entry} not found in ${SEED_BUILD} or ${SOURCE_DIR}")
  elseif(IS_DIRECTORY ${found})
    file(GLOB_RECURSE inside LIST_DIRECTORIES false ${found}/*)
    foreach(path IN LISTS inside)
      file(RELATIVE_PATH name ${found} ${path})
      string(REPLACE "/" "_" name "${name}")
      file(COPY_FILE ${path} ${SEEDS}/${name} ONLY_IF_DIFFERENT)
    endforeach()
  else()
    get_filename_component(name ${entry} NAME)
    file(COPY_FILE ${found} ${SEEDS}/${name} ONLY_IF_DIFFERENT)
  endif()
endforeach()
if(NOT EXISTS ${SEEDS}/empty)
  file(WRITE ${SEEDS}/empty "")
endif()
