/*
 * Predicts the vocoder parameters of an utterance's frames with an LSTM network and leaves the
 * vocoding to the base stream. Both modes go through PredictNextChunk, which fills the frames of
 * output_ from predicted_ on and moves that mark forward. Run loops over it until all frames are
 * predicted and then vocodes once, while in buffered mode BeforeFrame calls it only when vocoding
 * reaches a frame without parameters. Init must succeed first, since it supplies the network and
 * decides whether chunks are allowed.
 */
#include "speech/tts/engine/pipeline/neural_network/lstm_vocoding_stream.h"

#include <algorithm>

#include "speech/mirel3/core/object_registry.h"
#include "speech/mirel3/core/status_codes.h"
#include "speech/mirel3/resource/resource_manager.h"
#include "speech/portable/compat/logging.h"
#include "speech/tts/engine/pipeline/resources/resource_reference_params.pb.h"

namespace speech {
namespace tts {
namespace {

constexpr char kFailure[] = "Failed to predict speech parameters by LSTM";

int NumFrames(const Utterance& utterance) {
  return utterance.parametric_synthesis_data().output_size() > 0
             ? utterance.parametric_synthesis_data().output(0).frame_size()
             : 0;
}

}  // namespace

LstmVocodingStream::LstmVocodingStream() = default;

LstmVocodingStream::~LstmVocodingStream() = default;

Res LstmVocodingStream::Init(const mirel::Params& params) {
  if (!params.HasExtension(ResourceReferenceParams::id)) {
    return Res(TTS_RUNTIME_ERROR, "This stream expects resource reference params!");
  }
  if (resource_manager() == nullptr) {
    return Res(TTS_INITIALIZATION_ERROR, name() + ": no resources");
  }
  Res res = resource_manager()->Get<LstmPredictSpeechParamsResource>(
      params.GetExtension(ResourceReferenceParams::id).lstm_speech_model_ref(), &resource_);
  if (!res.ok()) return res;
  network_ = resource_->algo()->NewNetwork();
  if (network_ == nullptr) {
    return Res(TTS_INITIALIZATION_ERROR, "Failed to initialize the LSTM network.");
  }
  chunks_ = resource_->algo()->RunsInChunks();
  return VocodingStream::Init(params);
}

bool LstmVocodingStream::Run() {
  // The chunks of buffered mode, so that both modes give the same samples.
  const int num_frames = NumFrames(*output_);
  if (output_->parametric_synthesis_data().output_size() == 0) {
    LOG(ERROR) << "condition failed: the utterance has parametric synthesis outputs";
    LOG(ERROR) << kFailure;
    return false;
  }
  frame_index_ = 0;
  // PredictNextChunk advances predicted_, so the loop has no step of its own. With zero frames
  // nothing is predicted and the vocoder still runs.
  for (predicted_ = 0; predicted_ < num_frames;) {
    if (!PredictNextChunk(num_frames)) return false;
  }
  return algo_.Run(output_.get());
}

// For 50 frames a chunked network gets 8, then 32, then the 10 that are left. Otherwise the count
// is num_frames, which is right only because predicted_ is then 0.
bool LstmVocodingStream::PredictNextChunk(int num_frames) {
  const int count =
      chunks_ ? std::min(num_frames - predicted_,
                         predicted_ == 0 ? kFirstChunkFrames : kChunkFrames)
              : num_frames;
  if (!resource_->algo()->RunFrames(network_.get(), output_.get(), predicted_, count)) {
    LOG(ERROR) << kFailure;
    compat::BreakpointOnError();
    // The utterance ends with the audio made so far.
    predicted_ = frame_index_ = num_frames;
    return false;
  }
  predicted_ += count;
  return true;
}

bool LstmVocodingStream::FillBuffer(bool* done) {
  if (output_->parametric_synthesis_data().output_size() == 0) {
    *done = false;
    LOG(ERROR) << "condition failed: the utterance has parametric synthesis outputs";
    LOG(ERROR) << kFailure;
    return false;
  }
  return VocodingStream::FillBuffer(done);
}

bool LstmVocodingStream::BeforeFrame(int frame) {
  // A new utterance: no frame predicted yet.
  if (frame == 0) predicted_ = 0;
  // Frame 0 predicts frames 0 to 7, frames 1 to 7 pass straight through, and frame 8 predicts up
  // to frame 39. False means that the prediction failed.
  return frame < predicted_ || PredictNextChunk(NumFrames(*output_));
}

REGISTER_CLASS(LstmVocodingStream);

}  // namespace tts
}  // namespace speech
