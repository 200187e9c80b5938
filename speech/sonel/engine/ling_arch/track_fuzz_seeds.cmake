# Seeds of track_fuzzer (see cmake/fuzz.cmake): small EST track files as
# Track::Save writes them, and one in-memory form. CMake strings hold no NUL
# byte, so every float of the bodies is made of the bytes 1 to 127
# (0x3c010101 is about 0.0079, 0x42010101 about 32.25) and every voicing byte
# is 1 (voiced).
function(track_header frames channels voicing out)
  set(${out} "EST_File Track\nDataType binary2\nNumFrames ${frames}\nNumChannels ${channels}\nFrameShift 0.005000000\nVoicingEnabled ${voicing}\nEST_Header_End\n" PARENT_SCOPE)
endfunction()
# The little-endian bytes of the float 0x<high>010101.
function(float_bytes high out)
  string(ASCII 1 1 1 ${high} bytes)
  set(${out} "${bytes}" PARENT_SCOPE)
endfunction()
function(floats out)
  set(text "")
  foreach(high IN LISTS ARGN)
    float_bytes(${high} bytes)
    string(APPEND text "${bytes}")
  endforeach()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

track_header(0 2 false empty)
file(WRITE ${SEEDS}/empty.track "${empty}")

# Three frames of two channels with voicing: times, voicing bytes, values.
track_header(3 2 true voiced)
floats(times 60 61 62)
string(ASCII 1 1 1 voicing)
floats(values 66 67 66 67 66 67)
file(WRITE ${SEEDS}/voiced.track "${voiced}${times}${voicing}${values}")

# Two frames of one channel without voicing.
track_header(2 1 false plain)
floats(times 60 61)
floats(values 63 64)
file(WRITE ${SEEDS}/plain.track "${plain}${times}${values}")

# The in-memory form (Track::Serialize) of two frames of one channel: the
# whole matrix, time and value per frame.
floats(matrix 60 63 61 64)
file(WRITE ${SEEDS}/serialized.track
     "EST_File Track\nDataType binary2\nNumFrames 2\nNumChannels 1\nFrameShift 0.00500\nVoicing 11\nEST_Header_End\n${matrix}")
