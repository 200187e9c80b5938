// Fuzzes the two voice readers: the input read as the four blocks of a
// flexible voice (without composite audio, so recorded units stop the
// unit block), and as the mapped file of a D and of a DI voice, whose
// records are then walked.
#include <cstddef>
#include <cstdint>

#include "base/fuzzing/fuzz_support.h"
#include "speech/sonel/engine/unit_selection/cost_functions/unit_selection_voices.h"

namespace {

using speech::sonel::DIVoiceTraits;
using speech::sonel::DVoiceTraits;
using speech::sonel::FastUnitSelectionVoice;
using speech::sonel::FlexibleUnitSelectionVoice;

template <typename Traits>
void LoadMapped(speech::tts::FileResource* file) {
  if (!file->is_memory_mapped() || !file->Seek(speech::tts::FileResource::FROM_START, 0)) return;
  FastUnitSelectionVoice<Traits> voice;
  if (!voice.LoadMemoryMapped(file)) return;
  const auto& records = voice.records();
  for (uint32_t b = 0; b < records.base_types().size(); ++b) records.models_of(b);
  for (uint32_t m = 0; m < records.models().size(); ++m) {
    const auto& head = records.models().at(m).head;
    for (int u = 0; u < head.unit_count; ++u) {
      (void)records.units().at(head.first_unit_id + u).f.f0_mid;
    }
  }
  voice.GetUnitsInFile(0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzing::SilenceLogs();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::ForEachResource(data, size, [](speech::tts::FileResource* file) {
    FlexibleUnitSelectionVoice flexible;
    flexible.LoadStreamed(file);
    LoadMapped<DVoiceTraits>(file);
    LoadMapped<DIVoiceTraits>(file);
  });
  return 0;
}
