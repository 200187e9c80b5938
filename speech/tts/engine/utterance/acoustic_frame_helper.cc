/*
 * Resolves one output of an utterance to pointers at construction and serves every read and append
 * through them. The writable constructor sets the mutable and the constant pointers, the read-only
 * one just the constant pair. A null mutable_frames_ therefore means read-only or failed, and a
 * null frames_ means failed. All appends end in the single AppendWithoutLinks, which numbers the
 * new frame.
 */
#include "speech/tts/engine/utterance/acoustic_frame_helper.h"

#include <cstdint>
#include <limits>

#include "speech/portable/compat/logging.h"

namespace speech {
namespace tts {

namespace {

// The constant accessor does not create absent synthesis data; it reads as having 0 outputs, so
// every index is refused.
bool OutputInRange(const Utterance& utterance, int output_index) {
  if (output_index >= 0 &&
      output_index < utterance.parametric_synthesis_data().output_size()) {
    return true;
  }
  LOG(ERROR) << "output_index " << output_index << " out of range.";
  return false;
}

}  // namespace

AcousticFrameHelper::AcousticFrameHelper(Utterance* utterance,
                                         int output_index)
    : output_index_(output_index),
      mutable_output_(nullptr),
      output_(nullptr),
      mutable_frames_(nullptr),
      frames_(nullptr) {
  // The initializers have already set all pointers to null, so returning early leaves a helper
  // that is not ok().
  if (utterance == nullptr) {
    LOG(ERROR) << "utterance is NULL.";
    return;
  }
  // The index is checked before anything is created.
  if (!OutputInRange(*utterance, output_index)) return;
  // The mutable accessor marks the synthesis data present, which is why it comes after the index
  // check.
  mutable_output_ =
      utterance->mutable_parametric_synthesis_data()->mutable_output(
          output_index);
  output_ = mutable_output_;
  mutable_frames_ = mutable_output_->mutable_frame();
  frames_ = mutable_frames_;
}

AcousticFrameHelper::AcousticFrameHelper(const Utterance& utterance,
                                         int output_index)
    : output_index_(output_index),
      mutable_output_(nullptr),
      output_(nullptr),
      mutable_frames_(nullptr),
      frames_(nullptr) {
  if (!OutputInRange(utterance, output_index)) return;
  output_ = &utterance.parametric_synthesis_data().output(output_index);
  frames_ = &output_->frame();
}

int AcousticFrameHelper::Size() const {
  return frames_ != nullptr ? frames_->size() : 0;
}

bool AcousticFrameHelper::ValidFrame(int index) const {
  // Size() is 0 for a failed helper, so every index is refused and Get does not reach a null
  // frames_.
  if (index >= 0 && index < Size()) return true;
  LOG(ERROR) << "Frame index " << index << " is outside the " << Size()
             << " frames of output " << output_index_ << ".";
  return false;
}

const AcousticFrameHelper::AcousticFrame& AcousticFrameHelper::Get(
    int index) const {
  // The default instance is static, so the returned reference stays valid.
  if (!ValidFrame(index)) return AcousticFrame::default_instance();
  return frames_->Get(index);
}

AcousticFrameHelper::AcousticFrame* AcousticFrameHelper::GetMutable(int index) {
  // The null test comes first, so a read-only helper gives null here without a log line.
  if (mutable_frames_ == nullptr || !ValidFrame(index)) return nullptr;
  return mutable_frames_->Mutable(index);
}

const AcousticFrameHelper::VocoderParam& AcousticFrameHelper::GetVocoderParam(
    int index) const {
  return Get(index).vocoder_param();
}

AcousticFrameHelper::VocoderParam* AcousticFrameHelper::GetMutableVocoderParam(
    int index) {
  AcousticFrame* frame = GetMutable(index);
  return frame != nullptr ? frame->mutable_vocoder_param() : nullptr;
}

const AcousticFrameHelper::FrameList& AcousticFrameHelper::GetAcousticFrames()
    const {
  return frames_ != nullptr
             ? *frames_
             : ParametricSynthesisOutput::default_instance().frame();
}

void AcousticFrameHelper::Reserve(int count) {
  if (mutable_frames_ == nullptr || count <= 0) return;
  // Reserve takes a total capacity, not an addition, which is why the batch append passes Size() +
  // count.
  mutable_frames_->Reserve(count);
}

AcousticFrameHelper::AcousticFrame* AcousticFrameHelper::AppendWithoutLinks() {
  if (mutable_frames_ == nullptr) {
    LOG(ERROR) << "Cannot append a frame to a read-only or failed frame list";
    return nullptr;
  }
  AcousticFrame* frame = mutable_frames_->Add();
  // Add has already grown the list, so the new frame's position is size - 1: the first frame gets
  // 0.
  frame->mutable_links()->set_own_index(mutable_frames_->size() - 1);
  return frame;
}

AcousticFrameHelper::AcousticFrame* AcousticFrameHelper::AppendWithLinks(
    int parent_index) {
  AcousticFrame* frame = AppendWithoutLinks();
  // The parent index is stored as given, without a check against the specifications.
  if (frame != nullptr) frame->mutable_links()->set_parent(parent_index);
  return frame;
}

AcousticFrameHelper::AcousticFrame* AcousticFrameHelper::AppendWithoutLinks(
    int count) {
  if (count <= 0) return nullptr;
  // The single append logs the error for a helper that cannot write and returns null.
  if (mutable_frames_ == nullptr) return AppendWithoutLinks();
  // The sum is taken in 64 bits because it could overflow an int, as with 5 frames and a count of
  // 2147483647. Nothing is appended in that case.
  if (static_cast<int64_t>(Size()) + count > std::numeric_limits<int>::max()) {
    LOG(ERROR) << "Cannot append " << count << " frames to " << Size();
    return nullptr;
  }
  mutable_frames_->Reserve(Size() + count);
  AcousticFrame* frame = nullptr;
  for (int i = 0; i < count; ++i) frame = AppendWithoutLinks();
  return frame;
}

}  // namespace tts
}  // namespace speech
