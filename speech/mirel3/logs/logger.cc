/*
 * Keeps log entries in a mutex-guarded queue that drops its oldest entry when full.
 */
#include "speech/mirel3/logs/logger.h"

#include "base/commandlineflags.h"

namespace mirel {

BASE_DEFINE_int32(default_mirel_log_buffer_capacity, 1000,
                  "Maximum number of Loggable events permitted in the Logger, "
                  "or -1 to permit an unbounded number of events.");

Logger::Logger() : Logger(FLAGS_default_mirel_log_buffer_capacity) {}

Logger::Logger(int capacity) : capacity_(capacity) {}

Logger::~Logger() = default;

Res Logger::Init(const Params& /*params*/) { return Res(0); }

void Logger::Log(const Loggable& entry) {
  MutexLock lock(&mutex_);
  // Without this return a capacity of 0 would grow without limit, because the line below evicts
  // only for positive capacities.
  if (capacity_ == 0) return;
  if (capacity_ > 0 && static_cast<int>(entries_.size()) >= capacity_) entries_.pop_front();
  entries_.push_back(entry);
}

// Copying under the lock lets the caller iterate while others log.
std::deque<Loggable> Logger::GetLoggedData() const {
  MutexLock lock(&mutex_);
  return entries_;
}

}  // namespace mirel
