/*
 * Turns network output columns into vocoder parameters for the acoustic frames of an utterance.
 * Run and RunBatch cover the whole output and RunFrames a part of it; all three end in RunRange,
 * which walks the specifications to build one input column per frame, runs the network and writes
 * the results back. RunOneStep handles a single frame on a network the caller keeps between steps.
 * LayoutOf is the one source for how a column is divided, shared by the size check in Init and by
 * StoreVocoderParam.
 */
#include "speech/tts/engine/neural_network/lstm_predict_speech_params.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "speech/portable/compat/logging.h"
#include "speech/tts/engine/utterance/acoustic_frame_helper.h"
#include "speech/tts/engine/utterance/specification_helper.h"

namespace speech {
namespace tts {
namespace {

// Values of a block in an output column (a negative dimensionality counts 0).
int BlockSize(bool present, const SpeechParamSpec& spec) {
  return present ? std::max(0, spec.dimensionality()) : 0;
}

// The members stand in the row order of an output column, which StoreVocoderParam follows.
struct Layout {
  int amplitude, aperiodicity, log_f0, voicing;
  int total() const { return amplitude + aperiodicity + log_f0 + voicing; }
};

Layout LayoutOf(const AcousticFrameConfig& f) {
  // Voicing takes one row whenever its spec is set, whatever that spec contains. Amplitude 40,
  // aperiodicity 5, log F0 1 and voicing make a total of 47.
  return {BlockSize(f.has_amplitude_spec(), f.amplitude_spec()),
          BlockSize(f.has_aperiodicity_spec(), f.aperiodicity_spec()),
          BlockSize(f.has_log_f0_spec(), f.log_f0_spec()), f.has_voicing_spec() ? 1 : 0};
}

}  // namespace

int ExpectedOutputSize(const AcousticFrameConfig& frame_config) {
  return LayoutOf(frame_config).total();
}

// The layout is computed anew from the kept pointer at each use, so the configuration should not
// change once Init has matched it to the model.
template <typename Base>
SpeechParamsPredictor<Base>::SpeechParamsPredictor(const typename Base::Model* model,
                                                   const AcousticFrameConfig& frame_config,
                                                   bool apply_voicemod,
                                                   int frame_position_code_length)
    : Base(model, frame_config, apply_voicemod, frame_position_code_length),
      frame_config_(&frame_config) {}

template <typename Base>
bool SpeechParamsPredictor<Base>::Init() const {
  SOFT_CHECK(this->CheckMeansStdDevs(), false);
  const Layout layout = LayoutOf(*frame_config_);
  // Equality is required here. The later >= checks only keep StoreVocoderParam from reading past
  // the end of a column.
  if (layout.total() != this->output_size_) {
    // The message prints the dimensionalities as configured, so a negative one shows up even
    // though the total counts it as 0.
    LOG(ERROR) << "Inconsistent output size: output_means=" << this->output_size_
               << " frame_config=" << layout.total() << " (amplitude="
               << (frame_config_->has_amplitude_spec()
                       ? frame_config_->amplitude_spec().dimensionality()
                       : 0)
               << ", ap="
               << (frame_config_->has_aperiodicity_spec()
                       ? frame_config_->aperiodicity_spec().dimensionality()
                       : 0)
               << ", f0="
               << (frame_config_->has_log_f0_spec() ? frame_config_->log_f0_spec().dimensionality()
                                                     : 0)
               << ", voicing=" << layout.voicing << ")";
    compat::BreakpointOnError();
    return false;
  }
  SOFT_CHECK(this->CheckNetwork(), false);
  Eigen::MatrixXf trial;
  SOFT_CHECK(TrialFrame(*this, &trial), false);
  if (!this->OutputsInRange(trial, Base::kMaxTrialStdDevs)) {
    LOG(ERROR) << "The acoustic model fails its trial frame of mean inputs";
    return false;
  }
  return true;
}

template <typename Base>
bool SpeechParamsPredictor<Base>::StoreVocoderParam(
    const Eigen::Ref<const Eigen::VectorXf>& column, VocoderParam* param) const {
  const Layout layout = LayoutOf(*frame_config_);
  SOFT_CHECK_GE(column.size(), layout.total(), false);
  int row = 0;
  // Both lists are filled by appending, so without the clearing a second run would double them.
  param->clear_amplitude();
  for (int i = 0; i < layout.amplitude; ++i) param->add_amplitude(column(row++));
  param->clear_aperiodicity();
  for (int i = 0; i < layout.aperiodicity; ++i) param->add_aperiodicity(column(row++));
  // log_f0 is a single field, so each pass overwrites the one before, while row still moves past
  // the whole block to reach voicing. With sizes 3, 2 and 1 the blocks take rows 0-2, 3-4 and 5,
  // and voicing is read from row 6.
  for (int i = 0; i < layout.log_f0; ++i) param->set_log_f0(column(row++));
  if (layout.voicing > 0) param->set_voiced(this->utils_.IsVoiced(column(row)));
  return true;
}

template <typename Base>
bool SpeechParamsPredictor<Base>::Run(Utterance* utterance) const {
  SOFT_CHECK(utterance != nullptr, false);
  // This has to precede the next line, which indexes the output list.
  SOFT_CHECK_GT(utterance->parametric_synthesis_data().output_size(), 0, false);
  if (utterance->parametric_synthesis_data().output(output_index_).frame_size() == 0) {
    return true;
  }
  std::unique_ptr<Network> neural_network = this->NewNetwork();
  SOFT_CHECK(neural_network != nullptr, false);
  if (!RunBatch(neural_network.get(), utterance)) {
    LOG(ERROR) << "Error: !(" << Base::RunBatchText() << ")";
    compat::BreakpointOnError();
    return false;
  }
  return true;
}

template <typename Base>
bool SpeechParamsPredictor<Base>::RunBatch(Network* neural_network, Utterance* utterance) const {
  // The count of -1 asks RunRange for everything and selects its whole-sequence path.
  return RunRange(neural_network, utterance, 0, -1);
}

template <typename Base>
bool SpeechParamsPredictor<Base>::RunsInChunks() const {
  return this->ContinuesSequences();
}

template <typename Base>
bool SpeechParamsPredictor<Base>::RunFrames(Network* neural_network, Utterance* utterance,
                                            int first, int count) const {
  SOFT_CHECK_GE(first, 0, false);
  // Besides refusing empty requests, this keeps a negative count from reaching RunRange, where it
  // would mean the whole output.
  SOFT_CHECK_GT(count, 0, false);
  // A start at 0 is allowed on any network; RunRange then insists that the range reaches the last
  // frame if the network cannot run in chunks.
  SOFT_CHECK(first == 0 || RunsInChunks(), false);
  return RunRange(neural_network, utterance, first, count);
}

template <typename Base>
bool SpeechParamsPredictor<Base>::RunRange(Network* neural_network, Utterance* utterance,
                                           int first, int count) const {
  SOFT_CHECK_NE(utterance, nullptr, false);
  SOFT_CHECK_NE(neural_network, nullptr, false);
  SOFT_CHECK_GT(utterance->parametric_synthesis_data().output_size(), 0, false);
  AcousticFrameHelper frame_helper(utterance, output_index_);
  const int num_frames_in_utterance = frame_helper.Size();
  // Remembered before count is replaced, because it later decides how the network is started.
  const bool whole = count < 0;
  if (whole) count = num_frames_in_utterance - first;
  if (count == 0) return true;
  SOFT_CHECK_LE(first + count, num_frames_in_utterance, false);
  // A chunk that ends short of the utterance needs a network that carries
  // its state to the next one.
  SOFT_CHECK(first + count == num_frames_in_utterance || RunsInChunks(), false);
  SOFT_CHECK_GE(this->output_size_, LayoutOf(*frame_config_).total(), false);
  const int end = first + count;
  Eigen::MatrixXf input = Eigen::MatrixXf::Zero(this->input_size_, count);
  Eigen::MatrixXf output = Eigen::MatrixXf::Zero(this->output_size_, count);
  std::vector<float> extra_features(this->nn_utils_.ExtraFeatureSize(), 0.0f);
  const SpecificationHelper spec_helper(*utterance, Specification::PARAMETRIC_SYNTHESIS);
  int frame_index = 0;
  for (int s = 0; s < spec_helper.Size() && frame_index < end; ++s) {
    const Specification& spec = spec_helper.Get(s);
    // A specification without durations means the duration step has not run for it, so its frames
    // cannot be counted.
    SOFT_CHECK_GT(spec.durations_size(), 0, false);
    // The frames ParametricSynthesisUtils::AddFrame made: those of every
    // duration, one run over their total.
    int num_frames_in_spec = 0;
    float duration = 0;
    for (float d : spec.durations()) {
      num_frames_in_spec += this->utils_.NumFrames(d);
      duration += d;
    }
    // Specifications that end before the range are skipped by count alone. With first = 100 and
    // frame_index = 60, one of 40 frames ends at 100 and is skipped, while one of 41 frames is
    // entered and supplies frame 100 at j = 40.
    if (frame_index + num_frames_in_spec <= first) {
      frame_index += num_frames_in_spec;
      continue;
    }
    for (int j = 0; j < num_frames_in_spec; ++j, ++frame_index) {
      // Fails when the durations account for more frames than the output holds, which means the
      // two are out of step.
      SOFT_CHECK_LT(frame_index, num_frames_in_utterance, false);
      // Frames before the range still advance j, so the first frame used gets its true position
      // within the specification.
      if (frame_index < first) continue;
      // frame_index is left at end, which also stops the outer loop.
      if (frame_index >= end) break;
      SOFT_CHECK(this->nn_utils_.SetExtraFeatures(duration, num_frames_in_spec, j,
                                                  &extra_features),
                 false);
      // Columns count from the start of the range: with first = 64, frame 67 fills column 3.
      SOFT_CHECK(this->nn_utils_.FeatureToFrame(spec.feature_data(), extra_features,
                                                frame_index - first, &input),
                 false);
    }
  }
  // A RunFrames call that covers every frame does not come this way; it starts a sequence below
  // and runs with batch false.
  if (whole && first == 0) {
    Base::ResetForSequence(neural_network, count);
    this->Inference(/*batch=*/true, neural_network, input, output);
  } else {
    // Only the range at frame 0 starts the sequence. A later one relies on the same network having
    // just run the frames before it, which is not checked here.
    if (first == 0) {
      Base::StartSequence(neural_network, count);
    } else {
      Base::ContinueSequence(neural_network, count);
    }
    this->Inference(/*batch=*/false, neural_network, input, output);
  }
  // Frames no vocoder could render fail the utterance, none is written.
  if (!this->OutputsInRange(output)) return false;
  for (int t = 0; t < count; ++t) {
    SOFT_CHECK(StoreVocoderParam(output.col(t), frame_helper.GetMutableVocoderParam(first + t)),
               false);
  }
  return true;
}

// Only durations(0) counts here, unlike in RunRange, which sums them all; with a single duration
// both give the same extra inputs. As the network carries its state, frames must be requested in
// order.
template <typename Base>
bool SpeechParamsPredictor<Base>::RunOneStep(const Specification& spec, int t,
                                             Network* neural_network, AcousticFrame* frame,
                                             typename Base::StepBuffers* buffers) const {
  SOFT_CHECK_NE(frame, nullptr, false);
  SOFT_CHECK_NE(neural_network, nullptr, false);
  SOFT_CHECK_GT(spec.durations_size(), 0, false);
  SOFT_CHECK(Base::kSteps, false);
  SOFT_CHECK_GE(this->output_size_, LayoutOf(*frame_config_).total(), false);
  typename Base::StepBuffers local;
  // The fallback buffers last for this call only; a caller that steps through many frames passes
  // its own to avoid building them each time.
  if (buffers == nullptr) buffers = &local;
  this->PrepareStep(buffers);
  const int num_frames = this->utils_.NumFrames(spec.durations(0));
  SOFT_CHECK(this->nn_utils_.SetExtraFeatures(spec.durations(0), num_frames, t,
                                              &buffers->extra_features),
             false);
  SOFT_CHECK(this->nn_utils_.FeatureToFrame(spec.feature_data(), buffers->extra_features, 0,
                                            &buffers->input),
             false);
  this->Inference(/*batch=*/false, neural_network, buffers->input, buffers->output);
  // Checked before the store, so a rejected step leaves the frame as it was, though the network
  // has already moved on.
  if (!this->OutputsInRange(buffers->output)) return false;
  SOFT_CHECK(StoreVocoderParam(buffers->output.col(0), frame->mutable_vocoder_param()), false);
  return true;
}

// These match the extern declarations in the header, which keep other sources from instantiating
// the template themselves.
template class SpeechParamsPredictor<LstmPredictBase>;
template class SpeechParamsPredictor<PortableLstmPredictBase>;

}  // namespace tts
}  // namespace speech
