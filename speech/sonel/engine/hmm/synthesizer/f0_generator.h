// F0 of HMM synthesis with prosody control: the per-frame F0 (Hz) from the
// generated log-F0 trajectory, optionally drawn towards target F0 values
// copied from the segments' unit features ("copycat") and raised by F0
// emphasis over word ranges.
//
// Segments are the specification items of the utterance, one model of the
// UtteranceHmm each, in order. A frame's model F0 is
// add_f0 + multiply_f0 * exp(log F0) when it is voiced, else 0.
#ifndef SPEECH_SONEL_ENGINE_HMM_SYNTHESIZER_F0_GENERATOR_H_
#define SPEECH_SONEL_ENGINE_HMM_SYNTHESIZER_F0_GENERATOR_H_

#include <vector>

#include "speech/sonel/engine/common/core/bit_vector.h"
#include "speech/sonel/engine/common/core/tree_map.h"
#include "speech/sonel/engine/hmm/core/model.h"
#include "speech/sonel/engine/hmm/core/synthesis_control_params.h"
#include "speech/sonel/engine/hmm/parameter_generator/ml_parameter_generator.h"
#include "speech/sonel/engine/ling_arch/linguistic_item.h"
#include "speech/sonel/engine/ling_arch/linguistic_utterance.h"

namespace speech {
namespace sonel {
namespace hmm {

// The prosody control of a segment from its "morph" flags "f0" and
// "duration": 0 none, 1 F0, 2 duration, 3 both; "sil" segments never take
// F0 control (3 becomes 2, 1 becomes 0).
int GetProsodyControlType(const LinguisticItem& segment);

// Multiplies `f0` by the emphasis weights: a piecewise-linear curve through
// 1.0 at the first and the last frame and, at the centre of each segment,
// the "factor" of the segment's "uf" map "f0emph" (1.0 for segments without
// "uf" outside an emphasis span that "start_word" opens and "end_word"
// closes). Weights below 1 count as 1, so emphasis never lowers F0.
void F0Emphasis(const LinguisticUtterance& utterance, const UtteranceHmm& models,
                std::vector<float>* f0);

// The model F0 of frames [begin, end) into `out` (indexed by frame, sized
// by the caller). `row` is the stream row of the first voiced frame at or
// after `begin` when the stream holds voiced frames only (it is advanced
// past the range); with `full_stream` the row is the frame.
void ModelF0(const SynthParams& params, const MlParameterStream& lf0, const BitVector& voiced,
             bool full_stream, int begin, int end, int* row, std::vector<float>* out);

// Whether GenerateF0WithProsody with `prosody` needs the whole sentence:
// with "copycat" set, when an F0 emphasis or an alpha other than 1 moves
// the F0 from the targets by the sentence's means. Otherwise its copycat F0
// is, frame by frame, the targets' (CopycatTargetF0) when an F0-controlled
// segment gives targets (CopycatTargetsNeeded), else the model F0 that
// CopycatEdges leaves.
bool F0NeedsWholeSentence(const LinguisticUtterance& utterance, const UtteranceHmm& models,
                          const TreeMap* prosody);
// Whether `prosody` sets "copycat" and a segment's model is F0-controlled.
bool CopycatTargetsNeeded(const UtteranceHmm& models, const TreeMap* prosody);
// The copycat F0 of frames [begin, end) of `num_frames` into `f0` (indexed
// by frame) when F0NeedsWholeSentence is false: the curve through the
// targets about those frames, cleared as GenerateF0WithProsody clears it.
// The log-F0 stream (rows as for GenerateF0WithProsody) is read below frame
// `known_end` only; the model F0 of later frames gives no targets, so a
// frame whose next target would be one of them follows the next target
// that is known instead.
void CopycatTargetF0(const SynthParams& params, const LinguisticUtterance& utterance,
                     const UtteranceHmm& models, const MlParameterStream& lf0,
                     const BitVector& voiced, bool full_stream, int num_frames, int begin,
                     int end, int known_end, std::vector<float>* f0);
// What copycat prosody without targets does to the model F0: clears that
// of frames [begin, end) of `num_frames` within 35 ms of either end or
// below 50 Hz.
void CopycatEdges(const SynthParams& params, int num_frames, int begin, int end,
                  std::vector<float>* f0);

// The F0 of `num_frames` frames into `f0`. The log-F0 stream holds a row
// per frame with `full_stream`, else a row per voiced frame. Without a
// prosody map whose flag "copycat" is set the result is the model F0.
// Copycat: targets from the "val_f0_*" unit features (Hz, values below 50
// absent) of F0-controlled segments and from the model F0 of the others,
// interpolated over the frames and emphasised; zero near the ends (35 ms),
// on unvoiced frames and below 50 Hz; then mixed with the model F0 on
// voiced frames by "f0_alpha_m" (level) and "f0_alpha_e" (excursions),
// both in [0, 1] (default 1), results below 50 Hz becoming 0.
// False, leaving `f0` as it was, after the ERROR "HMM f0 generator:
// Incorrect values of '0 <= alpha <= 1'".
bool GenerateF0WithProsody(const SynthParams& params, const LinguisticUtterance& utterance,
                           const UtteranceHmm& models, const MlParameterStream& lf0,
                           const BitVector& voiced, int num_frames, const TreeMap* prosody,
                           bool full_stream, std::vector<float>* f0);

}  // namespace hmm
}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_HMM_SYNTHESIZER_F0_GENERATOR_H_
