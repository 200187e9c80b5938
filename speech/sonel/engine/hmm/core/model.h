// The per-utterance models of HMM synthesis: one MultiSpaceModel per
// segment with one MultiSpaceState per emitting state (its pdfs, chosen
// through the decision trees, and its duration in frames), and the
// UtteranceHmm that owns the models of an utterance.
#ifndef SPEECH_SONEL_ENGINE_HMM_CORE_MODEL_H_
#define SPEECH_SONEL_ENGINE_HMM_CORE_MODEL_H_

#include <cstdint>
#include <string>
#include <vector>

#include "speech/sonel/engine/hmm/pdf_pools/pdf.h"

namespace speech {
namespace sonel {

class TreeMap;

namespace hmm {

struct SynthParams;
class VoiceConverter;

// Prosody control of a segment; 2 and 3 copy the durations of the
// segment from its features (copy-cat).
enum ProsodyControlType : int32_t {
  kProsodyControlNone = 0,
  kProsodyControlCopyCatDuration = 2,
  kProsodyControlCopyCatDurationAndF0 = 3,
};

// The feature holding a segment's copy-cat duration in seconds.
extern const char kDurationValueKey[];  // "val_duration"

// One emitting HMM state; all members zero after construction.
struct MultiSpaceState {
  F0Pdf lf0_pdf;
  std::vector<OneDimPdf> mcep_pdf;
  std::vector<OneDimPdf> me_pdf;
  uint32_t duration = 0;      // frames
  uint32_t duration_pdf = 0;  // 0-based duration pdf the duration came from
  int mcep_pdf_id = 0;
  int me_pdf_id = 0;
  int lf0_pdf_id = 0;
};

// The states of one model.
template <typename State>
class Hmm {
 public:
  explicit Hmm(uint32_t num_states) : num_states_(num_states), states_(num_states) {}
  virtual ~Hmm() = default;

  uint32_t num_states() const { return num_states_; }
  const std::vector<State>& states() const { return states_; }
  std::vector<State>* mutable_states() { return &states_; }
  const State& state(uint32_t i) const { return states_[i]; }
  State* mutable_state(uint32_t i) { return &states_[i]; }

 private:
  uint32_t num_states_;
  std::vector<State> states_;
};

class MultiSpaceModel : public Hmm<MultiSpaceState> {
 public:
  // `params` and `converter` are not owned (the converter may be null).
  MultiSpaceModel(uint32_t num_states, const SynthParams* params, VoiceConverter* converter);

  const std::string& name() const { return name_; }
  void set_name(const std::string& name) { name_ = name; }
  ProsodyControlType copycat_type() const { return copycat_type_; }
  void set_copycat_type(ProsodyControlType type) { copycat_type_ = type; }
  uint32_t total_dur() const { return total_dur_; }
  const SynthParams* params() const { return params_; }
  VoiceConverter* converter() const { return converter_; }

  // Shares a segment duration of `frames` out over the states in
  // proportion to their current durations (each at least 1 frame), carrying
  // the rounding error in `carry` on to the next segment; every state's
  // duration_pdf becomes `duration_pdf`. For a copy-cat segment with
  // `features` the durations are then taken from "state_starts" and
  // "state_ends" (seconds, one per state) or scaled to "val_duration".
  // False after an ERROR line when those features are unusable; the shared
  // durations then stay.
  bool set_total_dur(float frames, unsigned duration_pdf, const TreeMap* features, float* carry);
  bool set_total_dur(unsigned frames, unsigned duration_pdf, const TreeMap* features,
                     float* carry);

  // Durations of the states from duration pdf `pdf` (0-based) of the
  // pools, the copy-cat features (may be null) and the rounding remainder
  // carried over the utterance; see model-inl.h.
  template <typename Pools>
  bool SetupDuration(const Pools& pools, uint32_t pdf, const TreeMap* copycat, float* remainder,
                     bool first_or_last);
  // The F0 pdf of `state` from F0 pdf `pdf` (0-based), converted by the
  // voice converter when there is one; see model-inl.h.
  template <typename Pools>
  bool SetupF0(const Pools& pools, uint32_t pdf, uint32_t state, const std::string& model_name);

  // Copies the pdfs (not the durations) of every state of `other`; false
  // after an ERROR line when the state counts differ.
  bool CopyModelsFrom(const Hmm<MultiSpaceState>& other);

 private:
  bool CopyCatDurations(const TreeMap& features);

  const SynthParams* params_;
  VoiceConverter* converter_;
  std::string name_;
  uint32_t total_dur_ = 0;
  ProsodyControlType copycat_type_ = kProsodyControlNone;
};

// The models of one utterance, owned.
struct UtteranceHmm {
  UtteranceHmm() = default;
  UtteranceHmm(const UtteranceHmm&) = delete;
  UtteranceHmm& operator=(const UtteranceHmm&) = delete;
  ~UtteranceHmm() { clear(); }

  // Deletes every model and zeroes the counters.
  void clear();
  // Whether the frames, each `frame_seconds` long, last no longer than one
  // request may (kMaxRequestSeconds, the bound every road shares); false
  // after an ERROR line otherwise.
  bool WithinRequestBound(double frame_seconds) const;

  std::vector<MultiSpaceModel*> models;
  uint32_t total_states = 0;
  uint32_t total_frames = 0;
};

}  // namespace hmm
}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_HMM_CORE_MODEL_H_
