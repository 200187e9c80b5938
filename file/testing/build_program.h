// Test helper: shell commands that run programs of this build. In a cross
// build (the armhf one) ctest sets ENGINE_TEST_EMULATOR to the emulator the
// build's programs run under; a test that starts a tool or itself again
// goes through it, since the host cannot run them directly.
#ifndef FILE_TESTING_BUILD_PROGRAM_H_
#define FILE_TESTING_BUILD_PROGRAM_H_

#include <string>

namespace file {

// The emulator command followed by a space, or "" on the build's own host.
std::string BuildProgramPrefix();

// The shell words that run the build's tool `name`
// ($ENGINE_BINARY_DIR/bin/name), behind the emulator prefix.
std::string BuildToolCommand(const std::string& name);

// Runs the build's tool `name` with the shell words `arguments`; *output
// receives what it printed (standard output and error). Its exit status, or
// -1 when it did not exit.
int RunBuildTool(const std::string& name, const std::string& arguments, std::string* output);

}  // namespace file

#endif  // FILE_TESTING_BUILD_PROGRAM_H_
