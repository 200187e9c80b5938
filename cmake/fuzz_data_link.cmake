# fuzz_data_link(<target> <link>): makes <link> a symbolic link to <target>,
# for seed scripts (cmake -P, see fuzz.cmake) that give a harness's data
# directory a view of a seed build's or the source tree's files. Several
# seed targets may make the same link at once in a parallel build: a link
# that is already there and names the same target is taken as made; one
# that names another target, or a file in its place, is an error.
function(fuzz_data_link target link)
  get_filename_component(parent ${link} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  if(NOT IS_SYMLINK ${link})
    file(CREATE_LINK ${target} ${link} RESULT status SYMBOLIC)
    if(status EQUAL 0)
      return()
    endif()
  endif()
  if(IS_SYMLINK ${link})
    file(READ_SYMLINK ${link} existing)
    if(existing STREQUAL target)
      return()
    endif()
    message(FATAL_ERROR "${link} links to ${existing}, not to ${target}")
  endif()
  message(FATAL_ERROR "cannot link ${link} to ${target}: ${status}")
endfunction()
