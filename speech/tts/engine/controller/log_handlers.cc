/*
 * Adapts two logging callbacks to the Android log. Engine-core messages are written directly with
 * a translated priority, while protobuf messages are rebuilt as text and sent through
 * compat::LogMessage. Neither takes effect until InstallLogHandlers has run.
 */
#include "speech/tts/engine/controller/log_handlers.h"

#include <android/log.h>

#include "speech/portable/compat/logging.h"

namespace speech {
namespace tts {

int AndroidPriority(sonel::LogLevel level) {
  // The switch is on int, so a number that is no enumerator is handled too, by the default.
  switch (static_cast<int>(level)) {
    case sonel::LOG_LEVEL_VERBATIM:
      return ANDROID_LOG_VERBOSE;
    case sonel::LOG_LEVEL_DEBUG:
      return ANDROID_LOG_DEBUG;
    case sonel::LOG_LEVEL_INFO:
      return ANDROID_LOG_INFO;
    case sonel::LOG_LEVEL_WARN:
      return ANDROID_LOG_WARN;
    case sonel::LOG_LEVEL_ERROR:
      return ANDROID_LOG_ERROR;
    case sonel::LOG_LEVEL_FATAL:
      return ANDROID_LOG_FATAL;
    default:
      return ANDROID_LOG_DEBUG;
  }
}

void SonelLogHandler(sonel::LogLevel level, const char* tag, const char* text) {
  __android_log_write(AndroidPriority(level), tag, text);
}

void ProtobufLogHandler(google::protobuf::LogLevel level, const char* filename, int line,
                        const std::string& message) {
  // These defaults serve LOGLEVEL_ERROR and any unlisted level, neither of which ends the process.
  const char* severity = "ERROR";
  bool fatal = false;
  switch (level) {
    case google::protobuf::LOGLEVEL_INFO:
      severity = "INFO";
      break;
    case google::protobuf::LOGLEVEL_WARNING:
      severity = "WARNING";
      break;
    case google::protobuf::LOGLEVEL_FATAL:
      severity = "FATAL";
      fatal = true;
      break;
    default:
      break;
  }
  // The temporary lives to the end of the statement, so the whole line is streamed in before it is
  // destroyed.
  compat::LogMessage(severity, fatal).stream() << filename << ":" << line << " - " << message;
}

void InstallLogHandlers() {
  sonel::Logger::SetCallback(&SonelLogHandler);
  google::protobuf::SetLogHandler(&ProtobufLogHandler);
}

}  // namespace tts
}  // namespace speech
