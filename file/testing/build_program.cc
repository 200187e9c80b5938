/*
 * Turns environment settings into a shell command line and runs it, collecting its output through
 * a pipe.
 */
#include "file/testing/build_program.h"

#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>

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

int RunBuildTool(const std::string& name, const std::string& arguments, std::string* output) {
  // The arguments are pasted in as they are, so the caller quotes them for the shell; 2>&1 sends
  // errors down the same pipe.
  const std::string command = BuildToolCommand(name) + " " + arguments + " 2>&1";
  output->clear();
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return -1;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0) output->append(buffer, n);
  // Waits for the command, whose output has been read to its end by now.
  const int status = pclose(pipe);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace file
