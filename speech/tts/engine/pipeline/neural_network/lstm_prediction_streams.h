// The layer-graph LSTM stages, between "AddSpecificationStream" and a
// "VocodingStream", durations first:
//
//   "LstmPredictDurationsStream"     lstm_dur_model_ref     LstmPredictDurationsResource
//   "LstmPredictSpeechParamsStream"  lstm_speech_model_ref  LstmPredictSpeechParamsResource
//
// Each reads one utterance, runs its resource's predictor on a copy
// (durations and the acoustic frames, or the frames' vocoder parameters)
// and hands the copy on. Init fails with the resource lookup's status
// (RESOURCE_NOT_DEFINED, or RESOURCE_TYPE_MISMATCH for a resource of the
// CPU-chain path); a failed prediction logs "Failed to predict durations by
// LSTM" or "Failed to predict speech parameters by LSTM" and fails the read
// ("<name>: Failed to process proto!"); a request cancelled inside the
// duration network's chunks (mirel::Cancelled) stops quietly and the read
// gives STREAM_CANCELED. The shipped road puts "LstmVocodingStream"
// (lstm_vocoding_stream.h) after the durations instead of the last two.
#ifndef SPEECH_TTS_ENGINE_PIPELINE_NEURAL_NETWORK_LSTM_PREDICTION_STREAMS_H_
#define SPEECH_TTS_ENGINE_PIPELINE_NEURAL_NETWORK_LSTM_PREDICTION_STREAMS_H_

#include <string>

#include "base/res.h"
#include "speech/tts/engine/pipeline/core/utterance_updating_stream.h"
#include "speech/tts/engine/pipeline/neural_network/lstm_model_resource.h"
#include "speech/tts/engine/pipeline/resources/resource_reference_params.pb.h"

namespace speech {
namespace tts {

// `Stage` names the resource type, its reference field and the failure text.
template <typename Stage>
class LstmPredictStream : public UtteranceUpdatingStream {
 public:
  Res InitFromResources(const ResourceReferenceParams& references) override;
  bool ModifyUtterance(Utterance* utterance) const override;

 private:
  const typename Stage::Resource* resource_ = nullptr;  // the manager's
};

struct DurationsStage {
  using Resource = LstmPredictDurationsResource;
  static const std::string& Reference(const ResourceReferenceParams& r) {
    return r.lstm_dur_model_ref();
  }
  static constexpr char kFailure[] = "Failed to predict durations by LSTM";
};

struct SpeechParamsStage {
  using Resource = LstmPredictSpeechParamsResource;
  static const std::string& Reference(const ResourceReferenceParams& r) {
    return r.lstm_speech_model_ref();
  }
  static constexpr char kFailure[] = "Failed to predict speech parameters by LSTM";
};

class LstmPredictDurationsStream : public LstmPredictStream<DurationsStage> {};
class LstmPredictSpeechParamsStream : public LstmPredictStream<SpeechParamsStage> {};

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_PIPELINE_NEURAL_NETWORK_LSTM_PREDICTION_STREAMS_H_
