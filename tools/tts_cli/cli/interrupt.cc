#include "tools/tts_cli/cli/interrupt.h"

#include <limits.h>
#include <unistd.h>

#include <cstring>

namespace speech {
namespace tts {
namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

// The registered file; written only with the signals held, read by the
// handler.
char removed_path[PATH_MAX + 1];

void EndOnSignal(int signal_number) {
  if (removed_path[0] != '\0') unlink(removed_path);
  // The default action, once this handler returns: the process ends as
  // killed by the signal.
  struct sigaction action;
  std::memset(&action, 0, sizeof(action));
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal_number, &action, nullptr);
  raise(signal_number);
}

sigset_t HandledSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal_number : kSignals) sigaddset(&set, signal_number);
  return set;
}

}  // namespace

void InstallInterruptHandlers() {
  struct sigaction action;
  std::memset(&action, 0, sizeof(action));
  action.sa_handler = EndOnSignal;
  action.sa_mask = HandledSignals();
  for (int signal_number : kSignals) {
    // A signal the caller ignores stays ignored (a background job's SIGINT;
    // an ignored SIGPIPE makes writes fail with EPIPE instead).
    struct sigaction previous;
    if (sigaction(signal_number, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) {
      continue;
    }
    sigaction(signal_number, &action, nullptr);
  }
}

bool RemoveOnInterrupt(const std::string& path) {
  SignalsHeld held;
  removed_path[0] = '\0';
  if (path.size() > PATH_MAX) return false;
  std::memcpy(removed_path, path.c_str(), path.size() + 1);
  return true;
}

SignalsHeld::SignalsHeld() {
  const sigset_t set = HandledSignals();
  sigprocmask(SIG_BLOCK, &set, &previous_);
}

SignalsHeld::~SignalsHeld() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }

}  // namespace tts
}  // namespace speech
