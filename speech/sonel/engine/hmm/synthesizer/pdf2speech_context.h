// speech::sonel::hmm::Pdf2SpeechContext: the per-utterance store of the
// parameter-to-speech conversion: the generated parameter streams, the
// voicing, the F0 track and the buffers the excitation and the vocoder
// read frame by frame.
//
// The streams' data and the excitation buffer lie in one shared, zeroed
// float buffer, in this order: spectral stream, log-F0 stream, then, with
// mixed excitation and an excitation type other than pulse, the
// mixed-excitation stream and the optional fourth stream, then the
// excitation buffer (only with mixed excitation).
#ifndef SPEECH_SONEL_ENGINE_HMM_SYNTHESIZER_PDF2SPEECH_CONTEXT_H_
#define SPEECH_SONEL_ENGINE_HMM_SYNTHESIZER_PDF2SPEECH_CONTEXT_H_

#include <cstdint>
#include <memory>
#include <vector>

#include "speech/sonel/engine/common/core/bit_vector.h"
#include "speech/sonel/engine/hmm/core/gv_model.h"
#include "speech/sonel/engine/hmm/core/synthesis_control_params.h"
#include "speech/sonel/engine/hmm/parameter_generator/ml_parameter_generator.h"
#include "speech/sonel/engine/hmm/voice_modification/hmm_voice_modification.h"

namespace speech {
namespace sonel {
namespace hmm {

struct Pdf2SpeechContext {
  Pdf2SpeechContext() = default;
  Pdf2SpeechContext(const Pdf2SpeechContext&) = delete;
  Pdf2SpeechContext& operator=(const Pdf2SpeechContext&) = delete;

  // Sizes the streams (each stream's num_frames, vector_size, static_size
  // and, with dynamic features, windows set beforehand) with their GV
  // models (each may be null; the fourth stream has none), allocates the
  // shared buffer and places the streams and the excitation buffer of
  // `excitation_length` floats in it; zeroes the counters and allocates the
  // 16-bit buffer of `excitation_length` samples. False after an ERROR
  // line when the shared buffer would exceed a 32-bit byte count.
  bool init(int excitation_length, bool has_mixed_excitation, ExcitationType excitation_type,
            const gv::Model* mcep_gv, const gv::Model* lf0_gv, const gv::Model* me_gv,
            bool has_fourth_stream);

  // The floats of the shared buffer.
  uint64_t shared_buffer_size() const { return shared_buffer_size_; }
  const float* shared_buffer() const { return shared_buffer_.get(); }

  MlParameterStream mcep;  // one row per frame; static size - 1 is the vocoder's order
  MlParameterStream lf0;   // one row per frame, or per voiced frame
  MlParameterStream me;    // band aperiodicities per frame
  MlParameterStream fourth;
  BitVector voiced;  // bit i set when frame i is voiced
  BitVector pauses;  // bit i set when frame i is a silence or pause (left out of the GV)
  std::vector<float> f0;  // Hz per frame, 0 when unvoiced
  BitVector second_voicing;
  float* excitation = nullptr;  // view into the shared buffer; null without mixed excitation
  int excitation_length = 0;
  int frame_counter = 0;
  int sample_counter = 0;
  std::unique_ptr<int16_t[]> samples;  // excitation_length samples

  // Window-by-window generation (buffered synthesis): frames [0, ready)
  // hold their final parameters and F0 (all of them once the parameters
  // are generated whole; `windowed` is then false). lf0_rows[t] is the
  // log-F0 row of frame t (the voiced frames before it, or t itself when
  // the stream holds every frame), t from 0 to the frame count. `saved`
  // keeps the rows of the last window that the next one covers again.
  // The spectra (cepstrum, mixed excitation) and the log F0 go by windows
  // of their own: `ready` is the lesser of spectra_ready and f0_ready.
  bool windowed = false;
  int ready = 0;
  int spectra_ready = 0, f0_ready = 0;
  int frames = 0;       // of the sentence
  bool has_me = false;  // a mixed-excitation stream
  // The generated parameters of every frame (frames x static size): the
  // streams' own when the sentence is generated whole, else the outputs
  // the windows write (the streams then hold one window's rows: at most
  // `rows`, and `lf0_capacity` log-F0 rows).
  const float* mcep_parameters = nullptr;
  const float* me_parameters = nullptr;  // null without mixed excitation
  std::vector<float> mcep_output, me_output, lf0_output;
  int rows = 0;
  int lf0_capacity = 0;
  // The markup the windows' rows are laid out with (not owned).
  const HmmVoiceModification* modification = nullptr;
  int voiced_frames = 0;      // of the whole sentence
  bool excitation_gv = true;  // GV on log F0 and mixed excitation
  bool copycat_edges = false;  // copycat prosody without targets (CopycatEdges)
  bool copycat_targets = false;  // copycat prosody with targets (CopycatTargetF0)
  std::vector<int> lf0_rows;
  // The final frames [0, *_history_end) that the GV of later windows of
  // each lane takes in.
  GvHistory mcep_history, lf0_history, me_history;
  GvHistory mcep_ml_history, lf0_ml_history, me_ml_history;  // their ML values
  int spectra_history_end = 0, f0_history_end = 0;

 private:
  std::unique_ptr<float[]> shared_buffer_;
  uint64_t shared_buffer_size_ = 0;
};

}  // namespace hmm
}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_HMM_SYNTHESIZER_PDF2SPEECH_CONTEXT_H_
