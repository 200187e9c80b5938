/*
 * Turns an utterance into audio either in whole-utterance passes (Run) or frame by frame
 * (FillBuffer), with networks owned by the stream for the second way. Init resolves the resources,
 * loads both networks and then hands over to the VocodingStream base. FillBuffer is a resumable
 * loop: spec_index_, dur_index_ and num_frames_ keep its place between calls, while the networks
 * keep their recurrent state, so position and state must be reset together, as ResetStream does.
 */
#include "speech/tts/engine/pipeline/neural_network/lstm_synthesizer_stream.h"

#include "speech/mirel3/core/object_registry.h"
#include "speech/mirel3/core/status_codes.h"
#include "speech/mirel3/resource/resource_manager.h"
#include "speech/portable/compat/logging.h"
#include "speech/tts/engine/pipeline/resources/resource_reference_params.pb.h"
#include "speech/tts/engine/utterance/request_bounds.h"
#include "speech/tts/engine/utterance/specification_helper.h"

namespace speech {
namespace tts {
namespace {

constexpr Specification::Type kSpecificationType = Specification::PARAMETRIC_SYNTHESIS;

// The ERROR line of a failed step, and false.
bool Failed(const char* call) {
  LOG(ERROR) << "Error: !(" << call << ")";
  compat::BreakpointOnError();
  return false;
}

}  // namespace

LstmSynthesizerStream::LstmSynthesizerStream() : dur_net_(1, 1), speech_net_(1, 1) {}

LstmSynthesizerStream::~LstmSynthesizerStream() = default;

Res LstmSynthesizerStream::Init(const mirel::Params& params) {
  // Reading an unset extension would give a message with empty references, so its presence is
  // tested first and has its own status.
  if (!params.HasExtension(ResourceReferenceParams::id)) {
    return Res(TTS_RUNTIME_ERROR, "This stream expects resource reference params!");
  }
  if (resource_manager() == nullptr) {
    return Res(TTS_INITIALIZATION_ERROR, name() + ": no resources");
  }
  const ResourceReferenceParams& refs = params.GetExtension(ResourceReferenceParams::id);
  Res res = resource_manager()->Get<AddSpecificationResource>(refs.add_specification_ref(),
                                                              &add_specification_resource_);
  if (!res.ok()) return res;
  res = resource_manager()->Get<PortableLstmPredictDurationsResource>(refs.lstm_dur_model_ref(),
                                                                      &lstm_dur_resource_);
  if (!res.ok()) return res;
  res = resource_manager()->Get<PortableLstmPredictSpeechParamsResource>(
      refs.lstm_speech_model_ref(), &lstm_speech_resource_);
  if (!res.ok()) return res;
  // The resources walked both chains when they were loaded.
  if (!dur_net_.InitChecked(lstm_dur_resource_->serialized_model()) ||
      !speech_net_.InitChecked(lstm_speech_resource_->serialized_model())) {
    return Res(TTS_INITIALIZATION_ERROR, "Failed to initialize the LSTM networks.");
  }
  // Both models count frames of one shift: durations make them, the
  // acoustic model codes the positions in them.
  const float frame_shift = lstm_dur_resource_->frame_config().frame_shift();
  // The comparison is exact, so both configurations must hold the same float. After it a single
  // shift serves for both models in utils_.
  if (frame_shift != lstm_speech_resource_->frame_config().frame_shift()) {
    LOG(ERROR) << "The duration and acoustic models have different frame shifts: "
               << frame_shift << " and " << lstm_speech_resource_->frame_config().frame_shift();
    return Res(TTS_INITIALIZATION_ERROR, "Inconsistent LSTM frame configurations.");
  }
  utils_ = std::make_unique<ParametricSynthesisUtils>(frame_shift);
  // The base comes last, so a failure in the LSTM setup is reported before any of the vocoder's.
  return VocodingStream::Init(params);
}

// These values make FillBuffer open specification 0 next: dur_index_ equals num_frames_, so no
// frame is pending, and spec_index_ is incremented from -1.
void LstmSynthesizerStream::ResetStream() {
  dur_index_ = 0;
  spec_index_ = -1;
  num_frames_ = 0;
  dur_net_.ClearState();
  speech_net_.ClearState();
}

// With 3 specifications and 8 frames in the last, this holds at spec_index_ 2 and dur_index_ 8.
// With none it holds at once (-1 == 0 - 1 and 0 == 0), so FillBuffer goes straight to the flush.
bool LstmSynthesizerStream::AtEnd(int num_specs) const {
  return spec_index_ == num_specs - 1 && dur_index_ == num_frames_;
}

bool LstmSynthesizerStream::Run() {
  ResetStream();
  // The order of the steps is fixed, as each works on what the one before left in output_:
  // specifications, durations, frames, then audio.
  if (!add_specification_resource_->add_specification().Run(output_.get(), kSpecificationType,
                                                            false)) {
    return Failed(
        "add_specification_resource_->algo()->Run( output_.get(), "
        "Specification::PARAMETRIC_SYNTHESIS, false )");
  }
  if (!lstm_dur_resource_->algo()->Run(output_.get())) {
    return Failed("lstm_dur_resource_->algo()->Run(output_.get())");
  }
  if (!lstm_speech_resource_->algo()->Run(output_.get())) {
    return Failed("lstm_speech_resource_->algo()->Run(output_.get())");
  }
  if (!algo_.Run(output_.get())) return Failed("algo_.Run(output_.get())");
  return true;
}

bool LstmSynthesizerStream::FillBuffer(bool* finished) {
  *finished = false;
  const AddSpecification& add_specification = add_specification_resource_->add_specification();
  // Only a call at the start of an utterance can get here; later calls have spec_index_ at 0 or
  // above and keep the layout they began with.
  if (spec_index_ < 0 && dur_index_ == 0 &&
      SpecificationHelper(*output_, kSpecificationType).Empty() &&
      !add_specification.AddSpecificationStream(output_.get(), kSpecificationType, false)) {
    // An utterance whose structure fails its check has no specifications:
    // a failure, not an empty success. A stream already present is used
    // as it is.
    return Failed(
        "add_specification_resource_->algo()->AddSpecificationStream( output_.get(), "
        "kSpecificationType, false)");
  }
  // Made after the layout above, so that Size counts the specifications it added.
  SpecificationHelper helper(output_.get(), kSpecificationType);
  const int num_specs = helper.Size();
  while (!AtEnd(num_specs)) {
    Specification* spec = nullptr;
    if (dur_index_ < num_frames_) {
      spec = helper.GetMutable(spec_index_);
    } else {
      // The finished specification's features are dropped as the next one opens, which keeps a
      // long utterance from piling them up.
      if (spec_index_ >= 0) helper.GetMutable(spec_index_)->clear_feature_data();
      ++spec_index_;
      spec = helper.GetMutable(spec_index_);
      // Features are computed afresh, also for a stream that came with them.
      spec->clear_feature_data();
      if (!add_specification.CalculateFeatures(output_.get(), kSpecificationType, spec_index_)) {
        return Failed(
            "add_specification_resource_->algo()->CalculateFeatures( output_.get(), "
            "kSpecificationType, spec_index_)");
      }
      if (!lstm_dur_resource_->algo()->RunOneStep(&dur_net_, output_.get(), spec,
                                                  &dur_buffers_)) {
        return Failed("lstm_dur_resource_->algo()->RunOneStep( &dur_net_, output_.get(), spec)");
      }
      num_frames_ = utils_->NumFrames(spec->durations(0));
      dur_index_ = 0;
      // The audio that follows lies after this specification's start.
      TimingChanged();
      // The request's audio stays within the bound every road shares.
      if ((static_cast<double>(frame_index_) + num_frames_) * utils_->frame_shift() >
          kMaxRequestSeconds) {
        // The sum covers the frames already made plus this specification's whole length, so an
        // overlong request stops before the specification's first frame. With 1000 frames made,
        // 200 to come and a shift of 0.005 s, 6 s is compared. Adding in double avoids integer
        // overflow.
        return Failed("the request's frames stay within kMaxRequestSeconds");
      }
    }
    // The message is reused from frame to frame; without clearing, the previous frame's values
    // would still be in it.
    frame_.Clear();
    if (!lstm_speech_resource_->algo()->RunOneStep(*spec, dur_index_, &speech_net_, &frame_,
                                                   &speech_buffers_)) {
      return Failed(
          "lstm_speech_resource_->algo()->RunOneStep( *spec, dur_index_, &speech_net_, &frame)");
    }
    if (!algo_.RunOneFrame(*output_, frame_.vocoder_param(), frame_index_, spec_index_,
                           &sample_)) {
      return Failed(
          "algo_.RunOneFrame( *output_, frame.vocoder_param(), frame_index_, spec_index_, "
          "&sample)");
    }
    // Both counters move on before the return below, so the next call resumes with the following
    // frame instead of repeating this one.
    ++frame_index_;
    ++dur_index_;
    // A frame may give no samples yet; the loop then goes on to the next one. `*finished` stays
    // false on this return.
    if (!sample_.empty()) return Vocoding::AppendPcm16(sample_, &samples_);
  }
  // After the last frame, the audio the vocoder still owes.
  if (!algo_.Flush(&sample_)) return Failed("algo_.Flush(&sample)");
  // The tail goes out with `*finished` still false. The next call finds AtEnd still true, flushes
  // again and finishes once the flush gives nothing.
  if (!sample_.empty()) return Vocoding::AppendPcm16(sample_, &samples_);
  *finished = true;
  // Runs only after the empty flush; resetting earlier would make the next call start the same
  // utterance over.
  ResetStream();
  return true;
}

REGISTER_CLASS(LstmSynthesizerStream);

}  // namespace tts
}  // namespace speech
