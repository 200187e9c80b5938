// Fuzzes the accent model as the Japanese roads load it: the input is the
// CRF model file, set up by the accent labeller with the ruzen features
// (its template must be theirs) and, when it loads, run over a short
// sentence of words with and without readings, accents and parts of speech.
// The seed is the model the build trains.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/fuzzing/fuzz_support.h"
#include "speech/tts/engine/textnorm/japanese/crf_accent_labeler.h"

namespace {

using speech::tts::japanese::ALFeaturesSeed;
using speech::tts::japanese::CRFAccentLabeler;

const std::vector<ALFeaturesSeed>& Seeds() {
  static const auto* seeds = new std::vector<ALFeaturesSeed>{
      {"今日", "きょー", "1", "名詞,副詞可能,*,*"},
      {"は", "わ", "0", "助詞,係助詞,*,*"},
      {"*", "*", "*", "*"},
      {"三本", "さんぼん", "0", "名詞,数,*,*"},
      {"天気", "てんき", "1", "名詞,一般,*,*,*,*,天気,テンキ,テンキ"},
      {"、", "*", "*", "記号,読点,*,*"},
  };
  return *seeds;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzing::SilenceLogs();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::ForEachResource(data, size, [](speech::tts::FileResource* file) {
    CRFAccentLabeler labeler;
    if (!labeler.SetUp(CRFAccentLabeler::kRuzenFeatures, file)) return;
    std::vector<std::string> labels;
    labeler.Run(Seeds(), &labels);
    labeler.Run({Seeds()[0]}, &labels);
  });
  return 0;
}
