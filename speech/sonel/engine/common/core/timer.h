// speech::sonel::Timer: a wall-clock stopwatch that adds up the whole
// milliseconds of its start-stop periods.
#ifndef SPEECH_SONEL_ENGINE_COMMON_CORE_TIMER_H_
#define SPEECH_SONEL_ENGINE_COMMON_CORE_TIMER_H_

#include <sys/time.h>

namespace speech {
namespace sonel {

class Timer {
 public:
  Timer();

  // Starts a period; nothing when already running.
  void Start();
  // Ends the running period and adds its length; nothing when not running.
  void Stop();
  bool running() const { return running_; }
  // Milliseconds of all finished periods.
  double elapsed() const { return elapsed_; }

 private:
  bool running_;
  double elapsed_;
  struct timeval start_;
};

}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_COMMON_CORE_TIMER_H_
