// Test helper: a small standard HMM voice made in memory (voice type 0,
// five states, mel-cepstra of order 5, one question per stream of the form
// *text*, windows and GV models), for the tests of the voice classes and of
// what loads them, and for the tiny voice tool that seeds the voice fuzzer.
#ifndef SPEECH_SONEL_ENGINE_HMM_SYNTHESIZER_VOICE_TEST_UTIL_H_
#define SPEECH_SONEL_ENGINE_HMM_SYNTHESIZER_VOICE_TEST_UTIL_H_

#include <memory>
#include <string>
#include <vector>

#include "speech/sonel/engine/common/core/core_test_util.h"
#include "speech/sonel/engine/hmm/synthesizer/specialized_hmm_voice.h"

namespace speech {
namespace sonel {
namespace hmm {
namespace testing_util {

// The TREES section of the fixture: in every stream, the tree of state 0
// asks whether the centre phone is "a" (yes: pdf 2, no: pdf 1); the other
// states' trees are one leaf naming pdf 1. `patterns` replaces the
// question's pattern list.
inline std::string FixtureTrees(const std::string& patterns = "\"*-a+*\"") {
  std::string text = "<TREES>\n";
  for (const char* name : {"mcp", "lf0", "dur"}) {
    const std::string n = name;
    text += "<" + n + ">\nQS C-a { " + patterns + " }\n";
    text += "{*}[2]\n{\n   0 C-a \"" + n + "_s2_1\" \"" + n + "_s2_2\"\n}\n";
    if (n != "dur") {
      for (int s = 3; s <= 6; ++s) {
        text += "{*}[" + std::to_string(s) + "]\n\"" + n + "_s" + std::to_string(s) + "_1\"\n";
      }
    }
    text += "</" + n + ">\n";
  }
  return text + "</TREES>\n";
}

// Fills `voice` (a fresh standard voice) with the fixture; false when a
// part fails.
inline bool BuildFixtureVoice(const file::ScratchDir& dir, StandardHmmVoice* voice,
                              const std::string& trees = FixtureTrees()) {
  voice->set_voice_type(0);
  voice->set_sample_rate(16000);
  voice->set_frame_period(80);
  voice->set_frequency_warping(0.42f);
  voice->set_checksum(4242);
  voice->InitModelTypes();
  std::unique_ptr<tts::FileResource> file =
      sonel::testing_util::OpenText(dir, "trees.txt", trees, true);
  if (file == nullptr || !voice->mutable_trees()->Load(file.get(), voice->model_types())) {
    return false;
  }
  const uint32_t kStates = 5;
  StandardPdfPools* pools = voice->mutable_pools();
  auto* duration = pools->mutable_duration()->mutable_states();
  duration->assign(kStates, StandardPdfPool::States::value_type(2, {OneDimPdf()}));
  for (uint32_t s = 0; s < kStates; ++s) {
    for (int p = 0; p < 2; ++p) (*duration)[s][p][0] = {1.5f + s + 10 * p, 0.25f + p};
  }
  pools->mutable_duration()->set_dimension(1);
  const uint32_t kDimension = 6;
  auto* cepstra = pools->mutable_cepstra()->mutable_states();
  auto* f0 = pools->mutable_f0()->mutable_states();
  cepstra->assign(kStates, {});
  f0->assign(kStates, {});
  for (uint32_t s = 0; s < kStates; ++s) {
    const int pdfs = s == 0 ? 2 : 1;
    for (int p = 0; p < pdfs; ++p) {
      std::vector<OneDimPdf> pdf(kDimension);
      for (uint32_t d = 0; d < kDimension; ++d) pdf[d] = {0.1f * d + s - p, 0.01f * (d + 1)};
      (*cepstra)[s].push_back(pdf);
      F0Pdf f0_pdf;
      f0_pdf.dimensions.assign(3, {5.0f + 0.1f * s + p, 0.02f});
      f0_pdf.voiced = p == 0;
      f0_pdf.voiced_weight = p == 0 ? 1.0f : 0.0f;
      (*f0)[s].push_back(f0_pdf);
    }
  }
  pools->mutable_cepstra()->set_dimension(kDimension);
  pools->mutable_f0()->set_dimension(3);
  pools->UpdateDimensions(kStates, false);
  for (ModelType type : {kModelMcp, kModelLf0}) {
    voice->SetDynamicWindow(type, DynamicWindow::FromString("1 1\n3 -0.5 0 0.5\n3 1 -2 1"));
    const uint32_t size = type == kModelMcp ? 2 : 1;
    gv::Model* model = new gv::Model(size);
    for (uint32_t i = 0; i < size; ++i) {
      model->mutable_mean()[i] = 0.5 + i;
      model->mutable_variance()[i] = 2.0 + i;
    }
    voice->SetGvModel(type, model);
  }
  return voice->CheckModels();
}

// The fixture with mel-cepstra of order 12 (the vocoders need more than the
// fixture's order 1): static means falling with the order, the two pdfs of
// state 0 differing in level, flat deltas (of log F0 as well), and a GV
// model of the new order. Call CheckModels afterwards.
inline void WidenFixtureCepstra(StandardHmmVoice* voice) {
  const uint32_t kStatic = 13;
  StandardPdfPools* pools = voice->mutable_pools();
  auto* cepstra = pools->mutable_cepstra()->mutable_states();
  for (auto& state : *cepstra) {
    for (size_t p = 0; p < state.size(); ++p) {
      std::vector<OneDimPdf> pdf(3 * kStatic);
      for (uint32_t j = 0; j < pdf.size(); ++j) {
        const uint32_t m = j % kStatic;
        const float mean = j < kStatic ? (m == 0 ? 1.0f + 0.5f * p : 0.3f / (m + 1)) : 0.0f;
        pdf[j] = {mean, 0.01f};
      }
      state[p] = pdf;
    }
  }
  for (auto& state : *pools->mutable_f0()->mutable_states()) {
    for (F0Pdf& pdf : state) pdf.dimensions[1].mean = pdf.dimensions[2].mean = 0.0f;
  }
  pools->mutable_cepstra()->set_dimension(3 * kStatic);
  pools->UpdateDimensions(pools->num_states(), false);
  gv::Model* gv = new gv::Model(kStatic);
  for (uint32_t i = 0; i < kStatic; ++i) {
    gv->mutable_mean()[i] = 0.01f;
    gv->mutable_variance()[i] = 1.0f;
  }
  voice->SetGvModel(kModelMcp, gv);
}

// Damages one static mel-cepstral mean of the fixture (state 2, which
// every unit uses): 21348, far outside what any synthesis filter renders.
inline void DamageFixtureCepstrum(StandardHmmVoice* voice) {
  (*voice->mutable_pools()->mutable_cepstra()->mutable_states())[2][0][1].mean = 21348.0f;
}

}  // namespace testing_util
}  // namespace hmm
}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_HMM_SYNTHESIZER_VOICE_TEST_UTIL_H_
