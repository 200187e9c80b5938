#include "file/testing/build_program.h"

#include <stdlib.h>

namespace file {

std::string BuildProgramPrefix() {
  const char* emulator = getenv("ENGINE_TEST_EMULATOR");
  if (emulator == nullptr || *emulator == '\0') return "";
  return std::string(emulator) + " ";
}

std::string BuildToolCommand(const std::string& name) {
  const char* dir = getenv("ENGINE_BINARY_DIR");
  return BuildProgramPrefix() + (dir != nullptr ? dir : ".") + "/bin/" + name;
}

}  // namespace file
