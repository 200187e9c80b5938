# Every schema file of the engine (*.proto anywhere in the tree) becomes part
# of one library, "protos": C++ classes generated with the repository root as
# import path, so "speech/tts/public/sentence.proto" is imported by that path
# and registers under it. The same files become one jar for the Java host.

file(GLOB_RECURSE ENGINE_PROTO_FILES RELATIVE ${CMAKE_SOURCE_DIR}
     CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/*.proto)
list(FILTER ENGINE_PROTO_FILES EXCLUDE REGEX "^(build|\\.)")
list(SORT ENGINE_PROTO_FILES)

set(ENGINE_PROTO_SRCS)
set(ENGINE_PROTO_HDRS)
set(ENGINE_PROTO_ABS)
foreach(proto IN LISTS ENGINE_PROTO_FILES)
  string(REGEX REPLACE "\\.proto$" "" stem ${proto})
  list(APPEND ENGINE_PROTO_SRCS ${ENGINE_GEN_DIR}/${stem}.pb.cc)
  list(APPEND ENGINE_PROTO_HDRS ${ENGINE_GEN_DIR}/${stem}.pb.h)
  list(APPEND ENGINE_PROTO_ABS ${CMAKE_SOURCE_DIR}/${proto})
endforeach()

if(ENGINE_PROTO_FILES)
  add_custom_command(
    OUTPUT ${ENGINE_PROTO_SRCS} ${ENGINE_PROTO_HDRS}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${ENGINE_GEN_DIR}
    COMMAND protobuf::protoc --proto_path=${CMAKE_SOURCE_DIR}
            --cpp_out=${ENGINE_GEN_DIR} ${ENGINE_PROTO_FILES}
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
    DEPENDS ${ENGINE_PROTO_ABS} protobuf::protoc
    COMMENT "Generating C++ for the schema files"
    VERBATIM)
  add_library(protos STATIC ${ENGINE_PROTO_SRCS})
  # Generated code is not ours to warn about.
  target_compile_options(protos PRIVATE -w)

  set(ENGINE_PROTO_JAVA_DIR ${CMAKE_BINARY_DIR}/gen-java)
  set(ENGINE_PROTO_JAVA_STAMP ${CMAKE_BINARY_DIR}/gen-java.stamp)
  add_custom_command(
    OUTPUT ${ENGINE_PROTO_JAVA_STAMP}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${ENGINE_PROTO_JAVA_DIR}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${ENGINE_PROTO_JAVA_DIR}/src ${ENGINE_PROTO_JAVA_DIR}/classes ${CMAKE_BINARY_DIR}/lib
    COMMAND protobuf::protoc --proto_path=${CMAKE_SOURCE_DIR}
            --java_out=${ENGINE_PROTO_JAVA_DIR}/src ${ENGINE_PROTO_FILES}
    COMMAND sh -c "find '${ENGINE_PROTO_JAVA_DIR}/src' -name '*.java' > '${ENGINE_PROTO_JAVA_DIR}/sources.txt'"
    COMMAND ${Java_JAVAC_EXECUTABLE} -nowarn -encoding UTF-8 -cp ${PROTOBUF_JAVA_JAR}
            -d ${ENGINE_PROTO_JAVA_DIR}/classes @${ENGINE_PROTO_JAVA_DIR}/sources.txt
    COMMAND ${Java_JAR_EXECUTABLE} cf ${CMAKE_BINARY_DIR}/lib/engine-protos.jar
            -C ${ENGINE_PROTO_JAVA_DIR}/classes .
    COMMAND ${CMAKE_COMMAND} -E touch ${ENGINE_PROTO_JAVA_STAMP}
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
    DEPENDS ${ENGINE_PROTO_ABS} protobuf::protoc
    COMMENT "Generating and compiling Java for the schema files"
    VERBATIM)
  add_custom_target(protos_java ALL DEPENDS ${ENGINE_PROTO_JAVA_STAMP})
  set(ENGINE_PROTOS_JAR ${CMAKE_BINARY_DIR}/lib/engine-protos.jar)
  target_include_directories(protos PUBLIC ${ENGINE_GEN_DIR})
  target_link_libraries(protos PUBLIC protobuf::libprotobuf)
  set_property(TARGET protos PROPERTY ENGINE_DEPS "")
  set_property(GLOBAL APPEND PROPERTY ENGINE_LIBRARIES protos)
endif()
