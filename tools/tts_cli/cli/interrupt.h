// The end of tts_cli on a signal: SIGINT, SIGTERM, SIGHUP and SIGPIPE (the
// reader of a pipe went away) end the process as the signal would, with
// the status the shell reports for it, after removing the one unfinished
// file registered here, so that an interrupted run leaves no temporary
// behind and the file it was to replace as it was.
//
//   InstallInterruptHandlers();
//   {
//     SignalsHeld held;  // no signal between making the file and registering it
//     if (file.Open(path)) RemoveOnInterrupt(file.temporary());
//   }
#ifndef TOOLS_TTS_CLI_CLI_INTERRUPT_H_
#define TOOLS_TTS_CLI_CLI_INTERRUPT_H_

#include <signal.h>

#include <string>

namespace speech {
namespace tts {

// Installs the handlers, except for a signal the process ignores, which
// stays ignored.
void InstallInterruptHandlers();

// The file a signal removes before the process ends, replacing the one
// registered before; false (nothing registered) for a name longer than
// PATH_MAX. The empty name forgets it.
bool RemoveOnInterrupt(const std::string& path);

// Holds the signals above for its lifetime (they come when it ends).
class SignalsHeld {
 public:
  SignalsHeld();
  ~SignalsHeld();
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t previous_;
};

}  // namespace tts
}  // namespace speech

#endif  // TOOLS_TTS_CLI_CLI_INTERRUPT_H_
