// Protobuf data files: a message stored in the binary wire format or in
// protobuf text format, read through a FileResource, and the text rendering
// of messages for logs and diagnostics.
#ifndef SPEECH_TTS_ENGINE_PIPELINE_RESOURCES_PROTO_DATA_FILE_H_
#define SPEECH_TTS_ENGINE_PIPELINE_RESOURCES_PROTO_DATA_FILE_H_

#include <cstddef>
#include <string>

#include "base/res.h"
#include "google/protobuf/message.h"
#include "speech/tts/engine/pipeline/core/data_source_params.pb.h"
#include "speech/tts/engine/pipeline/resources/file_resource.h"

namespace speech {
namespace tts {

// The largest protobuf data file read: a resource that yields more is
// refused, so endless data cannot exhaust memory.
inline constexpr size_t kMaxProtoDataFileBytes = size_t{64} << 20;

// Fills `message` from the whole resource (from byte 0): the binary form
// first, then, from scratch, the text form. False after "Failed to read
// contents of file!" (after "Proto data file is larger than <n> bytes" for
// more than kMaxProtoDataFileBytes) or "Failed parsing proto - not binary
// or text!".
bool ReadProtoFromFileResource(FileResource* resource,
                               google::protobuf::Message* message);

// Opens the data source with DataSource::Create, reads it as above and
// closes it. TTS_INITIALIZATION_ERROR "Failed to open proto data source"
// when it cannot be opened, "Failed to process "<path>"" when it holds no
// such message.
Res ReadProtoFromFile(const std::string& search_path,
                      const DataSourceParams& params,
                      google::protobuf::Message* message);

// The text form of `message`, on one line or several, with repeated
// numbers in short form or one per field; printable UTF-8 text stays
// readable. Log lines use PrintToString(message, true, false).
std::string PrintToString(const google::protobuf::Message& message,
                          bool single_line, bool short_repeated_primitives);

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_PIPELINE_RESOURCES_PROTO_DATA_FILE_H_
