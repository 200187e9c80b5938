// The English grapheme-to-phoneme model: words of 5 to 15 letters through
// G2pFst::CreateWord (decoding under the phonotactic acceptor,
// syllabification, check, stress) beside plain OpenFst composition and
// shortest path of the same words with the model FST alone; and the load,
// including the phonotactic compile, of the model as the build stores it (a
// const FST mapped in place) beside the same model stored as a vector FST
// (read, then converted). Reads build/data/en-US/ (ENGINE_BINARY_DIR
// overrides the build directory).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <sstream>

#include "file/file.h"
#include "speech/tts/engine/phonology/analysis/g2p_fst.h"

namespace speech {
namespace tts {
namespace {

using nlp_fst::StdArc;

std::string DataDir() {
  const char* dir = getenv("ENGINE_BINARY_DIR");
  return std::string(dir != nullptr ? dir : ENGINE_BINARY_DIR_DEFAULT) + "/data/en-US/";
}

struct English {
  Phonology phonology;
  G2pFst g2p;
  std::unique_ptr<nlp_fst::StdFst> model;
  std::vector<std::string> words;  // held-out spellings of 5 to 15 letters
  std::string vector_path;         // the model as a vector FST
  bool ok = false;

  English() {
    std::string definitions, heldout;
    if (!file::GetContents(DataDir() + "phonology.textproto", &definitions, file::Defaults()) ||
        !file::GetContents(DataDir() + "g2p.heldout", &heldout, file::Defaults())) {
      return;
    }
    if (!phonology.Setup(definitions) || !g2p.Setup(phonology.definitions()) ||
        !g2p.Load(DataDir() + "g2p.fst", phonology)) {
      return;
    }
    model.reset(nlp_fst::StdFst::Read(DataDir() + "g2p.fst"));
    std::istringstream lines(heldout);
    std::string line;
    while (std::getline(lines, line)) {
      const std::string spelling = line.substr(0, line.find('\t'));
      if (spelling.size() >= 5 && spelling.size() <= 15 &&
          (words.empty() || words.back() != spelling)) {
        words.push_back(spelling);
      }
    }
    char vector_template[] = "/tmp/g2p_vector_XXXXXX";
    const int fd = mkstemp(vector_template);
    if (fd >= 0) {
      close(fd);
      vector_path = vector_template;
    }
    ok = model != nullptr && !words.empty() && !vector_path.empty() &&
         nlp_fst::VectorFst<StdArc>(*model).Write(vector_path);
  }
  ~English() {
    if (!vector_path.empty()) unlink(vector_path.c_str());
  }
};

English& Data() {
  static English* english = new English;
  return *english;
}

void BM_CreateWord(benchmark::State& state) {
  English& english = Data();
  if (!english.ok) {
    state.SkipWithError("no English G2P data");
    return;
  }
  size_t i = 0;
  for (auto _ : state) {
    LexicalWord word(&english.phonology.legal_vowels());
    benchmark::DoNotOptimize(english.g2p.CreateWord(english.words[i++ % english.words.size()],
                                                    &word));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CreateWord);

// Baseline: eager composition of the spelling's chain with the model and
// one shortest path, no acceptor, no syllabification.
void BM_ComposeShortestPathBaseline(benchmark::State& state) {
  English& english = Data();
  if (!english.ok) {
    state.SkipWithError("no English G2P data");
    return;
  }
  const nlp_fst::SymbolTable* graphemes = english.model->InputSymbols();
  size_t i = 0;
  for (auto _ : state) {
    const std::string& spelling = english.words[i++ % english.words.size()];
    nlp_fst::VectorFst<StdArc> input;
    input.AddState();
    input.SetStart(0);
    for (char c : spelling) {
      const int next = input.AddState();
      const int64_t label = graphemes->Find(std::string(1, c));
      input.AddArc(next - 1, StdArc(label, label, 0, next));
    }
    input.SetFinal(input.NumStates() - 1, 0);
    nlp_fst::VectorFst<StdArc> composed, path;
    nlp_fst::Compose(input, *english.model, &composed);
    nlp_fst::ShortestPath(composed, &path);
    benchmark::DoNotOptimize(path.NumStates());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ComposeShortestPathBaseline);

void Load(benchmark::State& state, const std::string& path) {
  English& english = Data();
  if (!english.ok) {
    state.SkipWithError("no English G2P data");
    return;
  }
  for (auto _ : state) {
    G2pFst g2p;
    if (!g2p.Setup(english.phonology.definitions()) || !g2p.Load(path, english.phonology)) {
      state.SkipWithError("the model does not load");
      return;
    }
  }
}
void BM_Load(benchmark::State& state) { Load(state, DataDir() + "g2p.fst"); }
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond);
void BM_LoadVectorFormBaseline(benchmark::State& state) { Load(state, Data().vector_path); }
BENCHMARK(BM_LoadVectorFormBaseline)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tts
}  // namespace speech
