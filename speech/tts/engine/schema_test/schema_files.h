// The engine's schema files, for the checks of the schema library.

#ifndef SPEECH_TTS_ENGINE_SCHEMA_TEST_SCHEMA_FILES_H_
#define SPEECH_TTS_ENGINE_SCHEMA_TEST_SCHEMA_FILES_H_

#include <string>
#include <vector>

#include "google/protobuf/descriptor.h"

namespace speech {
namespace tts {

// Paths (with ".proto") of all 106 schema files, in registration order.
const std::vector<std::string>& SchemaFiles();

// The descriptors of those files found in the generated pool, in the same
// order; building them also registers their extensions with the pool's
// lookups. Files missing from the pool are left out.
std::vector<const google::protobuf::FileDescriptor*> LoadSchemaFiles();

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_SCHEMA_TEST_SCHEMA_FILES_H_
