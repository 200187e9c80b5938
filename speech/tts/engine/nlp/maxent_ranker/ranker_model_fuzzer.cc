// Fuzzes the letter-sequence ranker's model files (a CompactRankerModel, read
// as its resource reads it: binary, else text; plain and mapped): a model
// that loads tags a few words, over an "ABSTRACTIFY" rule made here that
// writes every lower-case letter as c.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "base/fuzzing/fuzz_support.h"
#include "grammar/manager/grm_manager.h"
#include "grammar/manager/testing/grammar_fixtures.h"
#include "speech/tts/engine/nlp/maxent_ranker/linear_lseq_ranker.h"
#include "speech/tts/engine/nlp/maxent_ranker/ranker_model.pb.h"
#include "speech/tts/engine/pipeline/resources/proto_data_file.h"

namespace {

speech::tts::GrmManager* grammar = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzing::SilenceLogs();
  std::vector<std::pair<char, char>> changes;
  for (char c = 'a'; c <= 'z'; ++c) changes.push_back({c, 'c'});
  const std::string archive = speech::tts::grammar_testing::STTableBytes(
      {{"ABSTRACTIFY",
        speech::tts::grammar_testing::FstBytes(speech::tts::grammar_testing::ByteRule(changes))}});
  grammar = new speech::tts::GrmManager;
  bool loaded = false;
  fuzzing::ForEachResource(reinterpret_cast<const uint8_t*>(archive.data()), archive.size(),
                           [&loaded](speech::tts::FileResource* file) {
                             if (!loaded) loaded = grammar->LoadArchive(file);
                           });
  if (!loaded) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::ForEachResource(data, size, [](speech::tts::FileResource* file) {
    speech::tts::CompactRankerModel model;
    if (!speech::tts::ReadProtoFromFileResource(file, &model)) return;
    speech::tts::LinearLseqRanker ranker("ABSTRACTIFY");
    if (!ranker.Setup(grammar, nullptr) || !ranker.LoadModel(model)) return;
    std::string best;
    for (const char* word : {"a", "abc", "hello", "xyzzyq", "\xc3\xa9t\xc3\xa9"}) {
      ranker.PredictTagging(word, &best);
    }
  });
  return 0;
}
