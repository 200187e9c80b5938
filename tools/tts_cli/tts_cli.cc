// tts_cli: runs one synthesis request through the engine from the command
// line. Until the controller lands it only checks that the engine's base
// library loads and logs, and echoes the request.
#include <iostream>
#include <string>

#include "speech/portable/compat/logging.h"

int main(int argc, char** argv) {
  std::string text;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) text += ' ';
    text += argv[i];
  }
  if (text.empty()) {
    std::cerr << "usage: tts_cli <text>\n";
    return 2;
  }
  LOG(INFO) << "request: " << text;
  std::cout << "No pipeline is available yet; request was: " << text << "\n";
  return 0;
}
