// Fuzzes the grammar loaders: the input as a grammar archive through the
// grammar manager (every rule rewriting a short text) and as one FST file
// (its states and arcs walked). The FST types are those the engine
// registers: OpenFst's own and the engine's compact and look-ahead types.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "base/fuzzing/fuzz_support.h"
#include "grammar/manager/grm_manager.h"
#include "grammar/manager/load_fst.h"
#include "speech/portable/compat/openfst.h"

namespace {

// Visits at most a few thousand states and arcs of `fst`.
void Walk(const nlp_fst::Fst<nlp_fst::StdArc>& fst) {
  const auto start = fst.Start();
  if (start == nlp_fst::kNoStateId) return;
  int budget = 4096;
  for (nlp_fst::StateIterator<nlp_fst::Fst<nlp_fst::StdArc>> states(fst);
       !states.Done() && budget > 0; states.Next()) {
    fst.Final(states.Value());
    for (nlp_fst::ArcIterator<nlp_fst::Fst<nlp_fst::StdArc>> arcs(fst, states.Value());
         !arcs.Done() && --budget > 0; arcs.Next()) {
      arcs.Value();
    }
  }
}

// The manager with its rule table in view.
class Manager : public speech::tts::GrmManager {
 public:
  using GrmManager::GetFstMap;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzing::SilenceLogs();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::ForEachResource(data, size, [](speech::tts::FileResource* file) {
    Manager manager;
    if (manager.LoadArchive(file)) {
      std::string output;
      for (const auto& rule : manager.GetFstMap()) {
        Walk(*rule.second);
        manager.RewriteBytes(rule.first, "Dr. Smith paid $12 at 3:45", &output, "");
      }
    }
    file->Seek(speech::tts::FileResource::FROM_START, 0);
    std::unique_ptr<nlp_fst::Fst<nlp_fst::StdArc>> fst(speech::tts::LoadFst(file));
    if (fst != nullptr) Walk(*fst);
  });
  return 0;
}
