// Fuzzes the grapheme-to-phoneme model loader with the English phonology:
// the input is the model file (an FST with both symbol tables), loaded as
// the G2P resource loads it and, when it loads, asked for the words of a
// few spellings (decoding, syllabification and stress).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/fuzzing/fuzz_support.h"
#include "file/file.h"
#include "speech/tts/engine/phonology/analysis/g2p_fst.h"
#include "speech/tts/engine/phonology/base/phonology.h"

namespace {

speech::tts::Phonology* phonology = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzing::SilenceLogs();
  std::string text;
  phonology = new speech::tts::Phonology;
  if (!file::ReadFileToString(fuzzing::DataPath("phonology.textproto"), &text) ||
      !phonology->Setup(text)) {
    std::abort();
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::ForEachResource(data, size, [](speech::tts::FileResource* file) {
    speech::tts::G2pFst g2p;
    if (!g2p.Setup(phonology->definitions()) || !g2p.Load(file, *phonology)) return;
    speech::tts::LexicalWord word;
    for (const char* spelling : {"hello", "a", "", "strengths", "x\xc3\xa9y"}) {
      g2p.CreateWord(spelling, &word);
    }
    g2p.CreateWordFromSpellingWithStress("record", "re'cord", &word);
  });
  return 0;
}
