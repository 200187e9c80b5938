/*
 * Collects a message as text and writes it to the Android log on destruction.
 */
#include "speech/portable/compat/logging.h"

#include <android/log.h>

#include <cstdlib>

namespace compat {

int32_t FLAGS_v = 0;

namespace {
// One priority serves all severities; the text's prefix tells them apart.
constexpr int kLogPriority = ANDROID_LOG_INFO;
constexpr char kLogTag[] = "decoder";
}  // namespace

LogMessage::LogMessage(const char* severity, bool fatal) : fatal_(fatal) {
  text_ << severity << ": ";
}

LogMessage::~LogMessage() {
  __android_log_write(kLogPriority, kLogTag, text_.str().c_str());
  // Comes after the write, so a fatal message is logged before the process ends.
  if (fatal_) exit(1);
}

void BreakpointOnError() {}

}  // namespace compat
