// Fuzzes the composite audio reader: the input loaded as a composite audio
// file, then every recording of its index (at most eight) read whole and
// as a few units, with and without extra samples.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "base/fuzzing/fuzz_support.h"
#include "speech/sonel/engine/ling_arch/linguistic_item.h"
#include "speech/sonel/engine/unit_selection/audio/composite_audio.h"

namespace {

using speech::sonel::AudioCollection;
using speech::sonel::CompositeAudio;
using speech::sonel::LinguisticItem;
using speech::sonel::Track;
using speech::sonel::UnitAudio;
using speech::sonel::WaveData;
using speech::sonel::WaveIO;

void ReadAll(const CompositeAudio& caf) {
  std::unique_ptr<AudioCollection> collection(caf.NewAudioCollection());
  WaveIO io;
  const int n = std::min(caf.size(), 8);
  for (int i = 0; i <= n; ++i) {
    caf.IndexToName(static_cast<uint16_t>(i));
    std::unique_ptr<WaveData> wave(caf.GetWave(i));
    std::unique_ptr<Track> track(caf.GetTrack(i));
    caf.GetPitchmark(i, 0);
    caf.GetPitchmark(i, 3);
    for (int start_pm : {0, 1, 3}) {
      for (int extras : {0, 160}) {
        LinguisticItem item;
        item.set("filename_id", i);
        item.set("start_pm", start_pm);
        item.set("num_pm_to_end", 2);
        item.set("num_pm_to_mid", 1);
        UnitAudio unit;
        unit.SetSpec(&item, "");
        unit.leading_extra_samples.resize(extras);
        unit.trailing_extra_samples.resize(extras);
        collection->ReadSamplesAndPitchmarks(&unit, &io);
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzing::SilenceLogs();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::ForEachResource(data, size, [](speech::tts::FileResource* file) {
    CompositeAudio caf;
    if (caf.LoadIndex(file)) ReadAll(caf);
  });
  return 0;
}
