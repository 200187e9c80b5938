/*
 * Loads protobuf messages from data files and renders them as text. ReadProtoFromFile opens the
 * source and passes it to ReadProtoFromFileResource, which reads a bounded string and tries the
 * two formats in turn; the outer function turns a plain false into a status that names the path,
 * while the detailed cause goes to the log.
 */
#include "speech/tts/engine/pipeline/resources/proto_data_file.h"

#include <memory>

#include "google/protobuf/text_format.h"
#include "speech/mirel3/core/status_codes.h"
#include "speech/portable/compat/logging.h"
#include "speech/tts/engine/pipeline/resources/data_source.h"

namespace speech {
namespace tts {

bool ReadProtoFromFileResource(FileResource* resource,
                               google::protobuf::Message* message) {
  std::string content;
  // Asking for one byte over the limit separates a file of exactly 67108864 bytes, which is
  // accepted, from a larger one, which yields 67108865 and is refused.
  const int64_t size =
      resource->ReadToString(&content, static_cast<int64_t>(kMaxProtoDataFileBytes) + 1);
  if (size < 0) {
    LOG(ERROR) << "Failed to read contents of file!";
    return false;
  }
  if (static_cast<uint64_t>(size) > kMaxProtoDataFileBytes) {
    LOG(ERROR) << "Proto data file is larger than " << kMaxProtoDataFileBytes << " bytes";
    LOG(ERROR) << "Failed to read contents of file!";
    return false;
  }
  // Parsing also fails when a required field is unset, so such a file is then tried as text.
  if (message->ParseFromString(content)) return true;
  // TextFormat parsing clears the message first, so nothing of the failed
  // binary parse remains.
  if (google::protobuf::TextFormat::ParseFromString(content, message)) {
    return true;
  }
  LOG(ERROR) << "Failed parsing proto - not binary or text!";
  return false;
}

Res ReadProtoFromFile(const std::string& search_path,
                      const DataSourceParams& params,
                      google::protobuf::Message* message) {
  std::unique_ptr<FileResource> resource(
      DataSource::Create(search_path, params));
  if (resource == nullptr) {
    return Res(TTS_INITIALIZATION_ERROR, "Failed to open proto data source");
  }
  if (!ReadProtoFromFileResource(resource.get(), message)) {
    return Res(TTS_INITIALIZATION_ERROR,
               "Failed to process \"" + params.path() + "\"");
  }
  return Res();
}

std::string PrintToString(const google::protobuf::Message& message,
                          bool single_line, bool short_repeated_primitives) {
  google::protobuf::TextFormat::Printer printer;
  printer.SetSingleLineMode(single_line);
  printer.SetUseShortRepeatedPrimitives(short_repeated_primitives);
  // Without this, non-ASCII text would print as octal escapes.
  printer.SetUseUtf8StringEscaping(true);
  std::string text;
  printer.PrintToString(message, &text);
  return text;
}

}  // namespace tts
}  // namespace speech
