# lseq_trainer over a small dictionary (the first lines of the CMU
# dictionary and three spelled entries): a model and its provenance, the
# same bytes from two runs with one seed, and the usage and failure
# statuses.
# Run as: cmake -DTRAINER=<lseq_trainer> [-DEMULATOR=<emulator>] -DGRAMMAR=<textnorm.far>
#               -DCMUDICT=<cmudict-0.4.out> -DWORK=<dir> -P lseq_trainer_test.cmake
function(expect_status name expected)
  execute_process(COMMAND ${EMULATOR} ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE output
                  ERROR_VARIABLE errors)
  if(NOT status EQUAL expected)
    message(FATAL_ERROR "${name}: status ${status} (expected ${expected})\n${output}${errors}")
  endif()
endfunction()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(STRINGS ${CMUDICT} lines LIMIT_COUNT 1500)
list(JOIN lines "\n" text)
string(APPEND text "\n(\"bbc\" nil (((b iy) 1) ((b iy) 0) ((s iy) 1)))"
                   "\n(\"usa\" nil (((y uw) 1) ((eh) 1) ((s ey) 1)))"
                   "\n(\"cd\" nil (((s iy) 1) ((d iy) 1)))\n")
file(WRITE ${WORK}/dict.out "${text}")

foreach(run a b)
  expect_status(train_${run} 0 ${TRAINER} --grammar=${GRAMMAR} --epochs=1 --size=4096 --seed=7
                ${WORK}/dict.out ${WORK}/${run}.model)
endforeach()
file(SHA256 ${WORK}/a.model first)
file(SHA256 ${WORK}/b.model second)
if(NOT first STREQUAL second)
  message(FATAL_ERROR "two runs with one seed wrote different models")
endif()
file(SIZE ${WORK}/a.model size)
if(size LESS 16384)
  message(FATAL_ERROR "the model has ${size} bytes, less than its 4096 weights")
endif()
file(READ ${WORK}/a.model.provenance provenance)
# The three spelled entries added, and any among the dictionary's lines.
string(REGEX MATCH "; spelled: ([0-9]+)\n" spelled "${provenance}")
if(NOT spelled OR CMAKE_MATCH_1 LESS 3)
  message(FATAL_ERROR "provenance counts fewer than 3 spelled entries:\n${provenance}")
endif()
foreach(expected "made by lseq_trainer from ${WORK}/dict.out"
                 "weights: 4096, epochs: 1, seed: 7" "held-out accuracy: ")
  string(FIND "${provenance}" "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "provenance lacks \"${expected}\":\n${provenance}")
  endif()
endforeach()

# Bad usage, a missing dictionary, a grammar without the rule, an
# unwritable output; none of them leaves a model behind.
expect_status(no_grammar 2 ${TRAINER} ${WORK}/dict.out ${WORK}/c.model)
expect_status(bad_epochs 2 ${TRAINER} --grammar=${GRAMMAR} --epochs=0 ${WORK}/dict.out
              ${WORK}/c.model)
expect_status(unknown_flag 2 ${TRAINER} --grammar=${GRAMMAR} --fast ${WORK}/dict.out
              ${WORK}/c.model)
expect_status(missing_dictionary 1 ${TRAINER} --grammar=${GRAMMAR} ${WORK}/none.out
              ${WORK}/c.model)
file(WRITE ${WORK}/empty.out "MNCL\n")
expect_status(empty_dictionary 1 ${TRAINER} --grammar=${GRAMMAR} ${WORK}/empty.out
              ${WORK}/c.model)
expect_status(missing_grammar 1 ${TRAINER} --grammar=${WORK}/none.far ${WORK}/dict.out
              ${WORK}/c.model)
expect_status(unwritable 1 ${TRAINER} --grammar=${GRAMMAR} --epochs=1 --size=4096
              ${WORK}/dict.out ${WORK}/no/such/dir/c.model)
if(EXISTS ${WORK}/c.model)
  message(FATAL_ERROR "a failed run left a model")
endif()
