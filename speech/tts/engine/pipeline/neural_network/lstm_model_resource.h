// The LSTM model resources: a model file loaded once at engine
// initialisation with a ready predictor for the LSTM stages, from
// LstmModelResourceParams (the AcousticFrameConfig resource named by
// acoustic_frame_config_ref, which must stand earlier in the definition;
// the model file lstm_model; apply_voicemod and frame_position_code_length
// for the predictor).
//
//   "LstmPredictDurationsResource"             LstmModelResource<LstmPredictDurations>
//   "LstmPredictSpeechParamsResource"          LstmModelResource<LstmPredictSpeechParams>
//   "PortableLstmPredictDurationsResource"     PortableLstmModelResource<
//                                                  PortableLstmPredictDurations>
//   "PortableLstmPredictSpeechParamsResource"  PortableLstmModelResource<
//                                                  PortableLstmPredictSpeechParams>
//
// LstmModelResource keeps a layer-graph parameter store built from an
// `lstm_portable` model file; PortableLstmModelResource keeps the parsed
// `lstm` model file, from which the streaming stage builds its networks.
//
// Everything is checked here, so that no request meets a model it cannot
// run: the statistics, the network's build (over the constant store, which
// one build then completes with what a network adds, so that the builds of
// requests only read it; the checking walk of the CPU chain), the network's
// input and output counts against the statistics, and for acoustic models
// the output count against the frame configuration. Failures, each after its
// ERROR lines: the frame configuration lookup's status;
// TTS_INITIALIZATION_ERROR "Failed to read serialized LSTM model." (no file,
// or neither binary nor text), "Failed to load LSTM model." (a store or a
// network that does not build), "Failed to initialize LstmModelResourece"
// (the predictor's checks).
#ifndef SPEECH_TTS_ENGINE_PIPELINE_NEURAL_NETWORK_LSTM_MODEL_RESOURCE_H_
#define SPEECH_TTS_ENGINE_PIPELINE_NEURAL_NETWORK_LSTM_MODEL_RESOURCE_H_

#include <memory>
#include <string>

#include "base/res.h"
#include "speech/lstm/model.pb.h"
#include "speech/mirel3/core/params.pb.h"
#include "speech/mirel3/resource/resource_manager.h"
#include "speech/tts/engine/neural_network/lstm_portable/model.h"
#include "speech/tts/engine/neural_network/lstm_predict_durations.h"
#include "speech/tts/engine/neural_network/lstm_predict_speech_params.h"
#include "speech/tts/engine/pipeline/neural_network/lstm_model_resource_params.pb.h"
#include "speech/tts/engine/pipeline/resources/compound_resource.h"
#include "speech/tts/engine/utterance/acoustic_frame_config.pb.h"

namespace speech {
namespace tts {

template <typename T>
class LstmModelResource
    : public CompoundResource<LstmModelResource<T>, LstmModelResourceParams,
                              LstmModelResource<T>> {
 public:
  Res Init(const mirel::Params& params, const LstmModelResourceParams& lstm_params,
           const mirel::ResourceManager& manager, const std::string& search_path,
           std::unique_ptr<LstmModelResource>* out) const override;

  const T* algo() const { return algo_.get(); }
  const AcousticFrameConfig& frame_config() const { return frame_config_; }
  const lstm_portable::Model& model() const { return *model_; }

 private:
  AcousticFrameConfig frame_config_;
  std::unique_ptr<lstm_portable::Model> model_;
  std::unique_ptr<T> algo_;  // destroyed before the model it reads
};

template <typename T>
class PortableLstmModelResource
    : public CompoundResource<PortableLstmModelResource<T>, LstmModelResourceParams,
                              PortableLstmModelResource<T>> {
 public:
  Res Init(const mirel::Params& params, const LstmModelResourceParams& lstm_params,
           const mirel::ResourceManager& manager, const std::string& search_path,
           std::unique_ptr<PortableLstmModelResource>* out) const override;

  const T* algo() const { return algo_.get(); }
  const AcousticFrameConfig& frame_config() const { return frame_config_; }
  const lstm::SerializedModel& serialized_model() const { return *serialized_model_; }

 private:
  AcousticFrameConfig frame_config_;
  std::unique_ptr<lstm::SerializedModel> serialized_model_;
  std::unique_ptr<T> algo_;
};

using LstmPredictDurationsResource = LstmModelResource<LstmPredictDurations>;
using LstmPredictSpeechParamsResource = LstmModelResource<LstmPredictSpeechParams>;
using PortableLstmPredictDurationsResource =
    PortableLstmModelResource<PortableLstmPredictDurations>;
using PortableLstmPredictSpeechParamsResource =
    PortableLstmModelResource<PortableLstmPredictSpeechParams>;

extern template class LstmModelResource<LstmPredictDurations>;
extern template class LstmModelResource<LstmPredictSpeechParams>;
extern template class PortableLstmModelResource<PortableLstmPredictDurations>;
extern template class PortableLstmModelResource<PortableLstmPredictSpeechParams>;

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_PIPELINE_NEURAL_NETWORK_LSTM_MODEL_RESOURCE_H_
