// sd_ttsengine: the engine as an output module of speech-dispatcher.
//
//   sd_ttsengine [CONFIG_FILE]      (--help: what it is)
//
// speech-dispatcher starts the module with its configuration file and talks
// to it over standard input and output: commands and their data in, replies
// and events out, one line each ending in LF (log lines go to standard
// error, which the daemon keeps in the module's log file). The engine is
// reached through its C API (ttsengine/ttsengine.h) alone.
//
// Its parts: framing.h (the log, the one locked output, command lines and
// data blocks, the 705 audio encoding), settings.h (SET and its mapping onto
// the engine's voice and controls), names.h (the words of CHAR and KEY),
// message_text.h (a message's text as the engine gets it), module.h (the
// thread that reads the commands and the speaker thread). This file reads
// the configuration and runs the module.
//
// Commands (the replies are those of speech-dispatcher's manual, "Output
// Modules"; the README's "Use with speech-dispatcher" lists them):
//   INIT                      299 (the voice is loaded) or 399 and the reason
//   AUDIO ... .               203, only for audio_output_method=server
//   LOGLEVEL ... .            203 (log_level=N: what goes to standard error)
//   SET ... .                 203, or 303 naming each bad value
//   SPEAK / CHAR / KEY        202, the text up to a line ".", then 200;
//                             events 701, 705 (audio), 700 (marks), then
//                             702 at the end, 703 after STOP or an error, 704
//                             after PAUSE at the next "__spd_" mark
//   SOUND_ICON                202, the name, 200; events 701, 706, 702
//   STOP, PAUSE               no reply
//   LIST VOICES               200-name<TAB>language<TAB>variant ... 200 (the
//                             variant: a space, the gender, a comma and the
//                             voice's description)
//   QUIT                      210, then the module exits
// Errors: 300 unknown command, 301 SPEAK while speaking, 302 a text that is
// not UTF-8 or not one line for CHAR, KEY and SOUND_ICON, 401 speaking
// before INIT.
//
// The configuration file (ttsengine.conf) may set
//   TtsEngineDataDir "DIR"    the engine's data (default: the installed data)
//   TtsEngineDefaultVoice "V" the voice INIT loads: a voice name or a
//                             language tag (default: the catalog's default)

#include <errno.h>
#include <signal.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <map>
#include <string>

#include "tools/sd_ttsengine/framing.h"
#include "tools/sd_ttsengine/module.h"

namespace {

using sd_ttsengine::Log;

// Reads "Name value" lines (value optionally in double quotes; "#" starts a
// comment) of the module's configuration file.
std::map<std::string, std::string> ReadConfig(const char* path) {
  std::map<std::string, std::string> config;
  FILE* file = std::fopen(path, "r");
  if (file == nullptr) {
    Log(2, "configuration %s: %s; using the defaults", path, std::strerror(errno));
    return config;
  }
  char buffer[4096];
  while (std::fgets(buffer, sizeof buffer, file)) {
    std::string line = buffer;
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
    size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] == '#') continue;
    size_t end = line.find_first_of(" \t", start);
    std::string name = line.substr(start, end - start);
    std::string value;
    if (end != std::string::npos) {
      size_t v = line.find_first_not_of(" \t", end);
      if (v != std::string::npos) value = line.substr(v);
    }
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
      value = value.substr(1, value.size() - 2);
    config[name] = value;
  }
  std::fclose(file);
  return config;
}

}  // namespace

int main(int argc, char** argv) {
  // A daemon that went away shows as a write error, not a signal.
  signal(SIGPIPE, SIG_IGN);
  std::ios::sync_with_stdio(false);
  if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::printf(
        "usage: sd_ttsengine [CONFIG_FILE]\n"
        "The engine as an output module of speech-dispatcher: the daemon starts it\n"
        "(an AddModule line of speechd.conf names it and its configuration,\n"
        "ttsengine.conf) and speaks the module protocol of speech-dispatcher's manual\n"
        "(info speech-dispatcher, \"Output Modules\") with it on standard input and\n"
        "output; log lines go to standard error.\n");
    return 0;
  }
  // The engine's messages into the module's log, at speech-dispatcher's
  // levels (errors 1, warnings 2, information 4, debugging 5).
  ttsengine_set_log_callback(
      [](int level, const char* tag, const char* message, void*) {
        static const int kLevels[] = {5, 4, 2, 1};
        Log(kLevels[level], "%s: %s", tag, message);
      },
      nullptr, TTSENGINE_LOG_DEBUG);
  std::map<std::string, std::string> config;
  if (argc > 1 && argv[1][0] != '\0') config = ReadConfig(argv[1]);
  std::string data_dir, default_voice;
  for (const auto& [name, value] : config) {
    if (name == "TtsEngineDataDir") {
      data_dir = value;
    } else if (name == "TtsEngineDefaultVoice") {
      default_voice = value;
    } else {
      Log(3, "configuration: %s is not an option of this module; ignored", name.c_str());
    }
  }
  sd_ttsengine::Module module(std::cin, STDOUT_FILENO, data_dir, default_voice);
  module.Serve();
  return 0;
}
