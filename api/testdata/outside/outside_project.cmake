# Another project that uses the installed engine from C++ (copied as
# CMakeLists.txt into a scratch directory by api/install_test.sh).
cmake_minimum_required(VERSION 3.16)
project(ttsengine_outside LANGUAGES CXX)
find_package(ttsengine 1 REQUIRED)
add_executable(outside outside.cc)
target_link_libraries(outside PRIVATE ttsengine::ttsengine)
