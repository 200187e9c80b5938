// mirel::Logger: the structured, in-memory event log of one request.
//
// The pipeline runner makes one per pipeline and the pipeline builder stores
// it in the session resources under the name "logger"
// (std::shared_ptr<mirel::Logger>), so any stream or session resource of the
// pipeline can reach it. Entries are mirel::Loggable messages, each carrying
// its component's own message as an extension. A logger keeps at most
// `capacity` entries (any number for -1), dropping the oldest first. Safe to
// share between the threads of a pipeline.
#ifndef SPEECH_MIREL3_LOGS_LOGGER_H_
#define SPEECH_MIREL3_LOGS_LOGGER_H_

#include <cstdint>
#include <deque>

#include "base/res.h"
#include "speech/mirel3/core/loggable.pb.h"
#include "speech/mirel3/core/mutex.h"

namespace mirel {

class Params;

// "Maximum number of Loggable events permitted in the Logger, or -1 to
// permit an unbounded number of events." Default 1000.
extern int32_t FLAGS_default_mirel_log_buffer_capacity;

class Logger {
 public:
  // Capacity from FLAGS_default_mirel_log_buffer_capacity.
  Logger();
  explicit Logger(int capacity);
  virtual ~Logger();
  Logger(const Logger&) = delete;
  Logger& operator=(const Logger&) = delete;

  // Accepts any parameters; success.
  virtual Res Init(const Params& params);

  // Appends `entry`, dropping the oldest entry when the logger is full.
  void Log(const Loggable& entry);
  // A copy of the entries, oldest first.
  std::deque<Loggable> GetLoggedData() const;
  int capacity() const { return capacity_; }

 private:
  const int capacity_;
  mutable Mutex mutex_;
  std::deque<Loggable> entries_;
};

}  // namespace mirel

#endif  // SPEECH_MIREL3_LOGS_LOGGER_H_
