/*
 * Loads LSTM model files into resources that hold an initialised predictor, and registers the four
 * resource classes by name. Both Init methods run the same sequence: look up the frame
 * configuration, parse the model file, prove that a network can be built from it, then construct
 * the predictor and run its own checks. Each fills a local resource and moves it into the output
 * as its last step, so a failure on the way returns a status and leaves the output untouched.
 */
#include "speech/tts/engine/pipeline/neural_network/lstm_model_resource.h"

#include <memory>
#include <string>

#include "speech/mirel3/core/object_registry.h"
#include "speech/mirel3/core/status_codes.h"
#include "speech/portable/compat/logging.h"
#include "speech/tts/engine/neural_network/lstm_portable/neural_network.h"
#include "speech/tts/engine/pipeline/resources/data_source.h"
#include "speech/tts/engine/pipeline/resources/file_resource.h"
#include "speech/tts/engine/pipeline/resources/proto_data_file.h"

namespace speech {
namespace tts {
namespace {

// The model file into `model`, binary first, then text.
Res ReadModel(const std::string& search_path, const LstmModelResourceParams& params,
              google::protobuf::Message* model) {
  // Taking the base Message type lets both model packages share this reader; the concrete type of
  // model decides how the file is parsed.
  std::unique_ptr<FileResource> file(DataSource::Create(search_path, params.lstm_model()));
  if (file == nullptr || !ReadProtoFromFileResource(file.get(), model)) {
    return Res(TTS_INITIALIZATION_ERROR, "Failed to read serialized LSTM model.");
  }
  return Res(0);
}

// Shared by both Init methods. The tests compare this text exactly, so changing it means changing
// them too.
Res PredictorFailed() {
  return Res(TTS_INITIALIZATION_ERROR, "Failed to initialize LstmModelResourece");
}

}  // namespace

template <typename T>
Res LstmModelResource<T>::Init(const mirel::Params& /*params*/,
                               const LstmModelResourceParams& lstm_params,
                               const mirel::ResourceManager& manager,
                               const std::string& search_path,
                               std::unique_ptr<LstmModelResource>* out) const {
  const AcousticFrameConfig* config = nullptr;
  Res res = manager.Get<AcousticFrameConfig>(lstm_params.acoustic_frame_config_ref(), &config);
  if (!res.ok()) return res;
  auto resource = std::make_unique<LstmModelResource>();
  // A copy, so the predictor below is built from the resource's own configuration and not from the
  // manager's.
  resource->frame_config_ = *config;
  {
    // The parsed message lives only in this block: once the store is built it is freed, before the
    // network builds start.
    lstm_portable::SerializedModel serialized;
    res = ReadModel(search_path, lstm_params, &serialized);
    if (!res.ok()) return res;
    resource->model_ = lstm_portable::BuildModelFromSerialized(serialized);
  }
  if (resource->model_ == nullptr) {
    return Res(TTS_INITIALIZATION_ERROR, "Failed to load LSTM model.");
  }
  // A build over the constant store checks the architecture and that every
  // weight is there with its shape; one build over the writable store then
  // adds what networks add (the training step counter), so that the builds
  // of requests, over the constant store, never write to it.
  const lstm_portable::Model* constant = resource->model_.get();
  const lstm_portable::ArchitectureSpec& architecture = constant->architecture_spec();
  // The order of the two builds matters: the writable one starts only if the read-only check has
  // passed. Neither network is kept; what remains is what the second one adds to the store.
  if (lstm_portable::NeuralNetwork::CreateChecked(architecture, constant) == nullptr ||
      lstm_portable::NeuralNetwork::CreateChecked(architecture, resource->model_.get(),
                                                  /*build_flag=*/true) == nullptr) {
    return Res(TTS_INITIALIZATION_ERROR, "Failed to load LSTM model.");
  }
  // The predictor gets a raw pointer to the store that the resource owns. Moving the unique_ptr
  // into the output does not move the resource itself, so the pointer stays valid.
  resource->algo_ = std::make_unique<T>(constant, resource->frame_config_,
                                        lstm_params.apply_voicemod(),
                                        lstm_params.frame_position_code_length());
  // A network that builds can still be refused here, for example when an input deviation is 0.
  if (!resource->algo_->Init()) return PredictorFailed();
  *out = std::move(resource);
  return Res(0);
}

template <typename T>
Res PortableLstmModelResource<T>::Init(const mirel::Params& /*params*/,
                                       const LstmModelResourceParams& lstm_params,
                                       const mirel::ResourceManager& manager,
                                       const std::string& search_path,
                                       std::unique_ptr<PortableLstmModelResource>* out) const {
  const AcousticFrameConfig* config = nullptr;
  Res res = manager.Get<AcousticFrameConfig>(lstm_params.acoustic_frame_config_ref(), &config);
  if (!res.ok()) return res;
  auto resource = std::make_unique<PortableLstmModelResource>();
  resource->frame_config_ = *config;
  // Unlike the layer-graph message above, this one stays for the life of the resource, as the
  // predictor is built on it and serialized_model() hands it out.
  resource->serialized_model_ = std::make_unique<lstm::SerializedModel>();
  res = ReadModel(search_path, lstm_params, resource->serialized_model_.get());
  if (!res.ok()) return res;
  // The checking walk: a chain the CPU network cannot build is refused here
  // rather than at a request.
  {
    // The trial network is dropped at the end of the block; only the result of InitChecked counts,
    // so one batch and one thread are enough.
    portable_lstm::LstmNetworkCpu trial(/*max_batch_size=*/1, /*num_threads=*/1);
    if (!trial.InitChecked(*resource->serialized_model_)) {
      return Res(TTS_INITIALIZATION_ERROR, "Failed to load LSTM model.");
    }
  }
  resource->algo_ = std::make_unique<T>(resource->serialized_model_.get(),
                                        resource->frame_config_, lstm_params.apply_voicemod(),
                                        lstm_params.frame_position_code_length());
  if (!resource->algo_->Init()) return PredictorFailed();
  *out = std::move(resource);
  return Res(0);
}

// The Init bodies are defined in this file and the header declares these instantiations extern, so
// a new predictor type needs a line in both places or its users will not link.
template class LstmModelResource<LstmPredictDurations>;
template class LstmModelResource<LstmPredictSpeechParams>;
template class PortableLstmModelResource<PortableLstmPredictDurations>;
template class PortableLstmModelResource<PortableLstmPredictSpeechParams>;

using LstmPredictDurationsResourceResourceBuilder = LstmPredictDurationsResource;
using LstmPredictSpeechParamsResourceResourceBuilder = LstmPredictSpeechParamsResource;
using PortableLstmPredictDurationsResourceResourceBuilder = PortableLstmPredictDurationsResource;
using PortableLstmPredictSpeechParamsResourceResourceBuilder =
    PortableLstmPredictSpeechParamsResource;
// The name used in a definition is the alias without its trailing ResourceBuilder, here
// LstmPredictDurationsResource.
REGISTER_CLASS(LstmPredictDurationsResourceResourceBuilder);
REGISTER_CLASS(LstmPredictSpeechParamsResourceResourceBuilder);
REGISTER_CLASS(PortableLstmPredictDurationsResourceResourceBuilder);
REGISTER_CLASS(PortableLstmPredictSpeechParamsResourceResourceBuilder);

}  // namespace tts
}  // namespace speech
