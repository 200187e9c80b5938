# Writes the engine's version header: the project version, with the source
# revision when the tree is a git checkout ("1.0.0 (git 1a2b3c4)"). Run at
# every build; the header is rewritten only when its text changes.
#   cmake -DSOURCE=<tree> -DVERSION=<x.y.z> -DOUT=<header> -P version.cmake
set(version "${VERSION}")
find_program(GIT git)
if(GIT)
  execute_process(COMMAND ${GIT} -C ${SOURCE} rev-parse --short=7 HEAD
                  OUTPUT_VARIABLE revision OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE status ERROR_QUIET)
  if(status EQUAL 0 AND revision)
    set(version "${version} (git ${revision})")
  endif()
endif()
set(text "// Made by api/version.cmake.\n#define TTSENGINE_VERSION_STRING \"${version}\"\n")
if(EXISTS ${OUT})
  file(READ ${OUT} old)
endif()
if(NOT old STREQUAL text)
  file(WRITE ${OUT} "${text}")
endif()
