/*
 * Predicts a duration in seconds for each parametric-synthesis specification and appends it there.
 * Run makes a fresh network, passes it to RunBatch, and only then calls AddFrame, which needs the
 * stored durations. RunOneStep predicts for a single specification on a network whose sequence
 * state the caller carries from step to step. Both paths resolve the word first, fill an input
 * column, run Inference and send the raw value through Adjust.
 */
#include "speech/tts/engine/neural_network/lstm_predict_durations.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "speech/mirel3/core/cancel_flag.h"
#include "speech/portable/compat/logging.h"
#include "speech/tts/engine/utterance/request_bounds.h"
#include "speech/tts/engine/utterance/specification_helper.h"
#include "speech/tts/engine/utterance/voice_mod_helper.h"

namespace speech {
namespace tts {
namespace {

// The parent link of `links` as an index below `size`, or false (logged).
bool Parent(const Links& links, int size, const char* from, const char* to, int* index) {
  // The unset case is tested on its own because a protobuf getter returns a default for an unset
  // field, which could pass for a real index. With size 3 the indices 0 to 2 pass; with size 0
  // none does.
  if (!links.has_parent() || links.parent() < 0 || links.parent() >= size) {
    LOG(ERROR) << "Broken link from a " << from << " to its " << to << ": parent "
               << (links.has_parent() ? std::to_string(links.parent()) : "unset") << " of "
               << size;
    compat::BreakpointOnError();
    return false;
  }
  *index = links.parent();
  return true;
}

}  // namespace

bool WordOfSpecification(const Utterance& utterance, const Specification& spec,
                         int* word_index) {
  const LinguisticStructure& ling = utterance.linguistic();
  int phoneme = 0, syllable = 0, word = 0;
  // The order matters: each index is bounds-checked by Parent before the next operand uses it to
  // reach into the utterance, and || stops at the first broken link.
  if (!Parent(spec.links(), ling.phonemes_size(), "specification", "phoneme", &phoneme) ||
      !Parent(ling.phonemes(phoneme).links(), ling.syllables_size(), "phoneme", "syllable",
              &syllable) ||
      !Parent(ling.syllables(syllable).links(), ling.words_size(), "syllable", "word", &word)) {
    return false;
  }
  // The result is the word's own_index, not the position `word` through which it was reached, so
  // the two must not be swapped. *word_index is written only on success.
  const Links& links = ling.words(word).links();
  if (!links.has_own_index() || links.own_index() < 0 || links.own_index() >= ling.words_size()) {
    LOG(ERROR) << "Word " << word << " has no valid own index";
    compat::BreakpointOnError();
    return false;
  }
  *word_index = links.own_index();
  return true;
}

// Length 0 in the base matches the empty extra_features that RunBatch and RunOneStep pass to
// FeatureToFrame.
template <typename Base>
DurationPredictor<Base>::DurationPredictor(const typename Base::Model* model,
                                           const AcousticFrameConfig& frame_config,
                                           bool apply_voicemod, int /*frame_position_code_length*/)
    : Base(model, frame_config, apply_voicemod, /*frame_position_code_length=*/0) {}

template <typename Base>
bool DurationPredictor<Base>::Init() const {
  SOFT_CHECK(this->CheckMeansStdDevs(), false);
  // Adjust is fed from row 0 alone, so a model with more or fewer outputs cannot be a duration
  // model here.
  if (this->output_size_ != 1) {
    LOG(ERROR) << "condition failed: output_size_ (" << this->output_size_ << ") == 1 (1).";
    compat::BreakpointOnError();
    return false;
  }
  SOFT_CHECK(this->CheckNetwork(), false);
  Eigen::MatrixXf trial;
  SOFT_CHECK(TrialFrame(*this, &trial), false);
  const float predicted = trial(0, 0);
  // The negated form also refuses NaN, for which both comparisons are false. A trial below one
  // frame is refused here, although at run time FloorDuration would raise such a value.
  if (!(predicted >= this->frame_shift_ && predicted <= kMaxSegmentSeconds)) {
    LOG(ERROR) << "The duration model predicts " << predicted
               << " s for a specification of mean features, outside one frame ("
               << this->frame_shift_ << " s) to " << kMaxSegmentSeconds
               << " s: the model is damaged";
    return false;
  }
  return true;
}

template <typename Base>
float DurationPredictor<Base>::FloorDuration(float duration) const {
  // NaN would fall through this comparison unchanged; Adjust has already turned it away. With a
  // shift of 0.005, 0.003 becomes 0.005 and 0.005 stays as it is.
  if (duration < this->frame_shift_) {
    LOG(ERROR) << "Overwriting duration from " << duration << " to " << this->frame_shift_
               << ".";
    return this->frame_shift_;
  }
  return duration;
}

template <typename Base>
bool DurationPredictor<Base>::Adjust(const Utterance& utterance, float predicted,
                                     int word_index, float* duration) const {
  const VoiceModHelper voice_mod(utterance, this->apply_voicemod_);
  const float modified = voice_mod.ModifyDuration(predicted, word_index);
  // The bound applies to the modified value, so a moderate prediction still fails if the voice
  // modification carries it past the limit. Values that are too small pass here and are raised by
  // FloorDuration.
  if (!(modified <= kMaxSegmentSeconds)) {  // NaN too
    LOG(ERROR) << "A duration of " << modified << " s (predicted " << predicted
               << " s) lies beyond the bound of " << kMaxSegmentSeconds << " s for one segment";
    return false;
  }
  *duration = FloorDuration(modified);
  return true;
}

template <typename Base>
bool DurationPredictor<Base>::Store(Utterance* utterance, const Eigen::MatrixXf& output,
                                    const std::vector<int>& words) const {
  // Two passes: all values are adjusted into this vector first, so a failure at the last
  // specification leaves the earlier ones untouched.
  std::vector<float> durations(words.size());
  for (size_t i = 0; i < words.size(); ++i) {
    if (!Adjust(*utterance, output(0, static_cast<Eigen::Index>(i)), words[i], &durations[i])) {
      return false;
    }
  }
  SpecificationHelper helper(utterance, Specification::PARAMETRIC_SYNTHESIS);
  for (size_t i = 0; i < words.size(); ++i) {
    // This appends, so durations already present stay in front of the new one.
    helper.GetMutable(static_cast<int>(i))->add_durations(durations[i]);
  }
  return true;
}

template <typename Base>
bool DurationPredictor<Base>::Run(Utterance* utt) const {
  SOFT_CHECK(utt != nullptr, false);
  const int specification_size =
      SpecificationHelper(*utt, Specification::PARAMETRIC_SYNTHESIS).Size();
  // Run treats an utterance without specifications as an error, whereas RunBatch accepts it as
  // nothing to do.
  SOFT_CHECK_NE(specification_size, 0, false);
  std::unique_ptr<Network> neural_network = this->NewNetwork();
  SOFT_CHECK(neural_network != nullptr, false);
  if (!RunBatch(neural_network.get(), utt)) {
    // A cancelled request is an expected end, so it skips the error line and the breakpoint.
    if (mirel::Cancelled()) return false;
    LOG(ERROR) << "Error: !(" << Base::RunBatchText() << ")";
    compat::BreakpointOnError();
    return false;
  }
  SOFT_CHECK(this->utils_.AddFrame(utt), false);
  return true;
}

template <typename Base>
bool DurationPredictor<Base>::RunBatch(Network* neural_network, Utterance* utterance) const {
  SOFT_CHECK_NE(utterance, nullptr, false);
  SOFT_CHECK_NE(neural_network, nullptr, false);
  SpecificationHelper helper(utterance, Specification::PARAMETRIC_SYNTHESIS);
  const int n = helper.Size();
  if (n == 0) return true;
  // Everything is checked before anything is stored.
  std::vector<int> words(n);
  Eigen::MatrixXf input = Eigen::MatrixXf::Zero(this->input_size_, n);
  Eigen::MatrixXf output = Eigen::MatrixXf::Zero(this->output_size_, n);
  const std::vector<float> extra_features;
  for (int i = 0; i < n; ++i) {
    const Specification* spec = &helper.Get(i);
    SOFT_CHECK(WordOfSpecification(*utterance, *spec, &words[i]), false);
    SOFT_CHECK(this->nn_utils_.FeatureToFrame(spec->feature_data(), extra_features, i, &input),
               false);
  }
  // One pass is used for a stepping network, for one that cannot carry state across calls, and for
  // input that fits in a single chunk.
  if (Base::kSteps || !this->ContinuesSequences() || n <= kCancelChunk) {
    Base::ResetForSequence(neural_network, n);
    this->Inference(/*batch=*/true, neural_network, input, output);
  } else {
    // A long sentence in chunks of the one sequence, the request's cancel
    // seen between them.
    for (int first = 0; first < n; first += kCancelChunk) {
      if (mirel::Cancelled()) return false;
      const int count = std::min(kCancelChunk, n - first);
      // Only the first chunk may start the sequence; starting again later would drop the state the
      // following columns depend on.
      if (first == 0) {
        Base::StartSequence(neural_network, count);
      } else {
        Base::ContinueSequence(neural_network, count);
      }
      // middleCols is a view, so each chunk's results land in their own columns of the full matrix
      // that Store reads afterwards.
      this->Inference(/*batch=*/false, neural_network, input.middleCols(first, count),
                      output.middleCols(first, count));
    }
  }
  return Store(utterance, output, words);
}

// Nothing here starts or resets the sequence, so the caller must do that before the first
// specification and then keep to their order.
template <typename Base>
bool DurationPredictor<Base>::RunOneStep(Network* neural_network, Utterance* utterance,
                                         Specification* spec,
                                         typename Base::StepBuffers* buffers) const {
  SOFT_CHECK_NE(spec, nullptr, false);
  SOFT_CHECK_NE(neural_network, nullptr, false);
  SOFT_CHECK_NE(utterance, nullptr, false);
  SOFT_CHECK(Base::kSteps, false);
  int word = 0;
  SOFT_CHECK(WordOfSpecification(*utterance, *spec, &word), false);
  typename Base::StepBuffers local;
  if (buffers == nullptr) buffers = &local;
  this->PrepareStep(buffers);
  buffers->extra_features.clear();  // duration networks take none
  SOFT_CHECK(this->nn_utils_.FeatureToFrame(spec->feature_data(), buffers->extra_features, 0,
                                            &buffers->input),
             false);
  this->Inference(/*batch=*/false, neural_network, buffers->input, buffers->output);
  float duration = 0;
  // A failure here stores no duration, but the network has already advanced by this step.
  if (!Adjust(*utterance, buffers->output(0, 0), word, &duration)) return false;
  spec->add_durations(duration);
  return true;
}

// The member definitions live in this source file, so a further base needs an instantiation here
// and its extern declaration in the header.
template class DurationPredictor<LstmPredictBase>;
template class DurationPredictor<PortableLstmPredictBase>;

}  // namespace tts
}  // namespace speech
