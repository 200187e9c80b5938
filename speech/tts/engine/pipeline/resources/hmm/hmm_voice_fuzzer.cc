// Fuzzes the HMM voice files as the voice resource loads them: the input
// opened through a data source (plain or mapped) as a full voice or as an
// embedded one. A voice of a megabyte takes a sanitized load a good part of
// a second, so each input is loaded once, the way its size picks (size mod
// 4: plain full, mapped full, plain embedded, mapped embedded; mutations
// change the size often).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "base/fuzzing/fuzz_support.h"
#include "speech/sonel/engine/common/core/tree_map.h"
#include "speech/tts/engine/pipeline/resources/hmm/hmm_voice_resource.h"

namespace {

// The configurations of a full and of an embedded voice.
speech::sonel::TreeMap* configs[2];

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzing::SilenceLogs();
  configs[0] = new speech::sonel::TreeMap;
  configs[1] = new speech::sonel::TreeMap;
  const std::string embedded = "synthesis_method \"embedded_hmm\" ;\n";
  fuzzing::ForEachResource(reinterpret_cast<const uint8_t*>(embedded.data()), embedded.size(),
                           [](speech::tts::FileResource* file) {
                             if (!configs[1]->contains("synthesis_method")) configs[1]->Load(file);
                           });
  if (!speech::tts::HmmVoiceResource::IsEmbedded(*configs[1])) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::InputFile input(data, size);
  const std::string& path = input.path();
  const size_t slash = path.rfind('/');
  speech::tts::DataSourceParams source;
  source.set_path(path.substr(slash + 1));
  source.set_type(size % 2 == 0 ? speech::tts::DataSourceParams::FILE
                                : speech::tts::DataSourceParams::MEMORY);
  std::unique_ptr<speech::tts::HmmVoiceResource> voice;
  speech::tts::HmmVoiceResource::Load(*configs[size / 2 % 2], path.substr(0, slash), source,
                                      &voice);
  return 0;
}
