// AcousticFrameHelper: reads and appends the acoustic frames of one output
// of an utterance's parametric synthesis data. Frames grow at the end; each
// frame's `own_index` is its position, and AppendWithLinks also points it at
// its specification.
//
// The outputs must already exist; the helper never adds one. A null
// utterance ("utterance is NULL.") or an output index outside the outputs
// ("output_index <i> out of range.") is logged at ERROR and leaves the
// helper without frames (ok() false, Size() 0): nothing is created, appends
// give null. A frame index outside the frames logs an ERROR line and gives
// the empty default frame (or parameters) from the constant forms and null
// from the mutable ones. The helper must not outlive the utterance.
#ifndef SPEECH_TTS_ENGINE_UTTERANCE_ACOUSTIC_FRAME_HELPER_H_
#define SPEECH_TTS_ENGINE_UTTERANCE_ACOUSTIC_FRAME_HELPER_H_

#include <cstdint>

#include "google/protobuf/repeated_field.h"
#include "speech/tts/engine/utterance/parametric_synthesis_data.pb.h"
#include "speech/tts/engine/utterance/utterance.pb.h"

namespace speech {
namespace tts {

class AcousticFrameHelper {
 public:
  using AcousticFrame = ParametricSynthesisOutput::AcousticFrame;
  using VocoderParam = ParametricSynthesisOutput::AcousticFrame::VocoderParam;
  using FrameList = google::protobuf::RepeatedPtrField<AcousticFrame>;

  // A writable helper over output `output_index`; marks the utterance's
  // parametric synthesis data present once the index is accepted.
  AcousticFrameHelper(Utterance* utterance, int output_index);
  // A read-only helper over output `output_index`.
  AcousticFrameHelper(const Utterance& utterance, int output_index);

  bool ok() const { return frames_ != nullptr; }
  int output_index() const { return output_index_; }

  int Size() const;
  bool Empty() const { return Size() == 0; }

  const AcousticFrame& Get(int index) const;
  AcousticFrame* GetMutable(int index);
  // The frame's vocoder parameters, the empty default when it has none.
  const VocoderParam& GetVocoderParam(int index) const;
  // The frame's vocoder parameters, created when absent.
  VocoderParam* GetMutableVocoderParam(int index);
  // Every frame of the output (an empty list for a failed helper).
  const FrameList& GetAcousticFrames() const;

  // Makes room for `count` frames in the writable list.
  void Reserve(int count);
  // One new frame with only `own_index` set; null on a read-only helper.
  AcousticFrame* AppendWithoutLinks();
  // One new frame whose `parent` is `parent_index` (its specification).
  AcousticFrame* AppendWithLinks(int parent_index);
  // `count` new frames; the last one, or null when `count` is not positive.
  AcousticFrame* AppendWithoutLinks(int count);

 private:
  bool ValidFrame(int index) const;

  int output_index_;
  ParametricSynthesisOutput* mutable_output_;  // Null when read-only.
  const ParametricSynthesisOutput* output_;
  FrameList* mutable_frames_;                  // Null when read-only.
  const FrameList* frames_;
};

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_UTTERANCE_ACOUSTIC_FRAME_HELPER_H_
