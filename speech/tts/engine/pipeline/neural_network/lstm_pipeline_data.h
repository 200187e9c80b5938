// Test and benchmark data of the LSTM stages: a 16 kHz frame configuration
// (40 mel-cepstra, 5 band aperiodicities, log F0 and voicing: 47 outputs),
// a feature set of kFeatures values per specification, the resources every
// LSTM definition starts with, model chains sized for them, and utterances.
#ifndef SPEECH_TTS_ENGINE_PIPELINE_NEURAL_NETWORK_LSTM_PIPELINE_DATA_H_
#define SPEECH_TTS_ENGINE_PIPELINE_NEURAL_NETWORK_LSTM_PIPELINE_DATA_H_

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "speech/tts/engine/neural_network/testing/lstm_chain_model.h"
#include "speech/tts/engine/utterance/audio_buffer.pb.h"
#include "speech/tts/engine/utterance/features/features_for_test.h"

namespace speech {
namespace tts {
namespace testing {

constexpr int kFeatures = 6;  // two bools, four ints per specification
constexpr int kCode = 3;      // the default frame-position code length
constexpr int kAcousticInputs = kFeatures + kCode + 1;
constexpr int kMcep = 40;
constexpr int kBands = 5;
constexpr int kAcousticOutputs = kMcep + kBands + 2;

constexpr char kLstmFrameConfig[] = R"pb(
  sample_rate: 16000
  frame_shift: 0.005
  frequency_warping: 0.42
  dsp_type: PROC_TYPE_SWOP_APR_MGC_LF0_D_A
  amplitude_spec {
    dimensionality: 40
    windows {}
  }
  aperiodicity_spec {
    dimensionality: 5
    windows {}
  }
  log_f0_spec {
    dimensionality: 1
    windows {}
  }
  voicing_spec {
    dimensionality: 1
    windows {}
  }
)pb";

constexpr char kLstmFeatureSet[] =
    "nf { stream: 'phoneme' feature: 'vowel' } nf { stream: 'phoneme' feature: 'voiced' } "
    "nf { stream: 'phoneme' feature: 'num_preceding_phonemes_in_syllable' } "
    "nf { stream: 'syllable' feature: 'stress' } nf { stream: 'word' feature: 'num_syllables' } "
    "custom: 'num_words_in_sentence'";

// The resources every LSTM definition starts with.
constexpr char kLstmBaseResources[] = R"pb(
  resource {
    name: "phonology"
    classname: "Phonology"
    params {
      [speech.tts.DataSourceParams.id] { path: "phonology.txt" }
    }
  }
  resource {
    name: "frame_config"
    classname: "AcousticFrameConfig"
    params {
      [speech.tts.DataSourceParams.id] { path: "frame_config.txt" }
    }
  }
  resource {
    name: "vocoding"
    classname: "Vocoding"
    params {
      [speech.tts.VocodingResourceParams.id] {
        acoustic_frame_config_ref: "frame_config"
        corvane_params { path: "corvane.txt" }
      }
    }
  }
  resource {
    name: "spec"
    classname: "AddSpecificationResource"
    params {
      [speech.tts.AddSpecificationResourceParams.id] {
        phonology_ref: "phonology"
        data_source { path: "features.txt" }
        feature_set_type: REGULAR
        specification_type: PARAMETRIC_SYNTHESIS
      }
    }
  }
)pb";

// A model resource entry of `classname` named `name` over `file`.
inline std::string LstmResource(const std::string& name, const std::string& classname,
                                const std::string& file, const std::string& extra = "") {
  return "resource { name: '" + name + "' classname: '" + classname +
         "' params { [speech.tts.LstmModelResourceParams.id] { "
         "acoustic_frame_config_ref: 'frame_config' " +
         (file.empty() ? "" : "lstm_model { path: '" + file + "' } ") + extra + "} } }\n";
}

// A duration chain predicting about `mean` seconds.
inline LstmChainModel DurationChain(int cells, float scale, uint32_t seed, float mean = 0.04f) {
  LstmChainModel chain = RandomLstmChain(kFeatures, cells, 1, scale, seed, mean);
  chain.output_std_devs[0] = 0.01f;
  return chain;
}

// An acoustic chain (of `inputs` inputs) whose output means are a plausible voiced frame at
// 150 Hz, with small deviations around it.
inline LstmChainModel AcousticChain(int cells, float scale, uint32_t seed,
                                    int inputs = kAcousticInputs) {
  LstmChainModel chain = RandomLstmChain(inputs, cells, kAcousticOutputs, scale, seed);
  for (int k = 0; k < kMcep; ++k) {
    chain.output_means[k] = k == 0 ? 5.0f : 0.9f * std::pow(-0.6f, k) / k;
    chain.output_std_devs[k] = k == 0 ? 0.3f : 0.05f;
  }
  for (int b = 0; b < kBands; ++b) {
    chain.output_means[kMcep + b] = -30.0f + 6 * b;
    chain.output_std_devs[kMcep + b] = 2.0f;
  }
  chain.output_means[kMcep + kBands] = std::log(150.0f);
  chain.output_std_devs[kMcep + kBands] = 0.1f;
  chain.output_means[kMcep + kBands + 1] = 1.0f;
  chain.output_std_devs[kMcep + kBands + 1] = 0.5f;
  return chain;
}

// sil | hi: h i (1) | kalo: k a (1) . l o (0) | sil
inline Utterance LstmTestUtterance() {
  return MakeUtterance(
      {Sil(), {"hi", {{1, {"h", "i"}}}}, {"kalo", {{1, {"k", "a"}}, {0, {"l", "o"}}}}, Sil()});
}

inline std::vector<int16_t> Samples(const AudioBuffer& audio) {
  std::vector<int16_t> samples(audio.samples().size() / 2);
  if (!samples.empty()) std::memcpy(samples.data(), audio.samples().data(), samples.size() * 2);
  return samples;
}

}  // namespace testing
}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_PIPELINE_NEURAL_NETWORK_LSTM_PIPELINE_DATA_H_
