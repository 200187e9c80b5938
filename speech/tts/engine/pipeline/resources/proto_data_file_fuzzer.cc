// Fuzzes the protobuf data files as the resources read them: the input
// opened through a data source (plain and mapped) relative to a search
// path, and read as an engine configuration and as voice parameters, in
// the binary or the text format.
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/fuzzing/fuzz_support.h"
#include "speech/tts/engine/config/engine_config.pb.h"
#include "speech/tts/engine/pipeline/resources/proto_data_file.h"
#include "speech/tts/engine/pipeline/resources/voice_params.pb.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzing::SilenceLogs();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::InputFile input(data, size);
  const std::string& path = input.path();
  const size_t slash = path.rfind('/');
  for (auto type : {speech::tts::DataSourceParams::FILE, speech::tts::DataSourceParams::MEMORY}) {
    speech::tts::DataSourceParams params;
    params.set_path(path.substr(slash + 1));
    params.set_type(type);
    speech::tts::EngineConfig config;
    speech::tts::ReadProtoFromFile(path.substr(0, slash), params, &config);
    speech::tts::VoiceParams voice;
    speech::tts::ReadProtoFromFile(path.substr(0, slash), params, &voice);
  }
  return 0;
}
