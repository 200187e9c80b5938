// Routes the engine-core logger and the protobuf library's own messages
// into the Android log: the engine-core lines keep their tag, at the Android
// priority of their level; protobuf messages become the engine's "decoder"
// lines ("<SEVERITY>: <file>:<line> - <message>"), a FATAL one ending the
// process as every FATAL line does.
#ifndef SPEECH_TTS_ENGINE_CONTROLLER_LOG_HANDLERS_H_
#define SPEECH_TTS_ENGINE_CONTROLLER_LOG_HANDLERS_H_

#include <string>

#include "google/protobuf/stubs/logging.h"
#include "speech/sonel/engine/common/core/logger.h"

namespace speech {
namespace tts {

// The Android priority of an engine-core level: 0 to 5 give 2 to 7, any
// other level 3.
int AndroidPriority(sonel::LogLevel level);

// Callback of speech::sonel::Logger: writes `text` under `tag`.
void SonelLogHandler(sonel::LogLevel level, const char* tag, const char* text);

// Log handler of the protobuf library.
void ProtobufLogHandler(google::protobuf::LogLevel level, const char* filename, int line,
                        const std::string& message);

// Installs both handlers (process-wide).
void InstallLogHandlers();

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_CONTROLLER_LOG_HANDLERS_H_
