/*
 * Turns frames of acoustic parameters into 16-bit audio with one of three vocoders.
 * VocodingData::Init derives the sizes and tables from the frame layout, and Vocoding::Initialize
 * picks the vocoder that fits it. Run then handles a whole utterance, or a caller streams by
 * calling RunOneFrame per frame and Flush at the end. Because a vocoder releases samples later
 * than it takes frames, the code keeps count of samples owed and released, and Flush repeats the
 * last frame until the two agree.
 */
#include "speech/tts/engine/dsp/vocoding/vocoding.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "Eigen/Dense"
#include "speech/portable/compat/logging.h"
#include "speech/sonel/engine/hmm/dsp/ap_bands.h"
#include "speech/tts/engine/utterance/audio_buffer.pb.h"
#include "speech/tts/public/lexicon.pb.h"

namespace speech {
namespace tts {
namespace {

using AcousticFrame = ParametricSynthesisOutput::AcousticFrame;

// Static values of a block: its dimensionality over its window count.
bool StaticSize(const SpeechParamSpec& block, int* size) {
  // Guards the division below. With 3 windows (the values and, say, two orders of deltas) a
  // dimensionality of 120 gives 40 static values.
  SOFT_CHECK_GT(block.windows_size(), 0, false);
  *size = block.dimensionality() / block.windows_size();
  return true;
}

bool IsBandAperiodicityType(DspCoderType type) {
  return type == PROC_TYPE_SWOP_APR_MGC_LF0 || type == PROC_TYPE_SWOP_APR_MGC_LF0_D_A;
}

bool IsSampledSpectrumType(DspCoderType type) {
  return type == PROC_TYPE_SWOP_APR_LF0 || type == PROC_TYPE_SWOP_APR_LF0_D_A;
}

// Upper bound of the repeated frames of a flush: far beyond the vocoder's
// window at any duration factor, it only stops a vocoder that never
// releases samples.
constexpr int kMaxFlushFrames = 2 * sonel::CircularBuffer<float>::kSize;

// Whether some word of the structure is spoken: one that is not the
// silence word "sil" the front end gives a pause (nor another word the
// lexicon marks as silence).
bool SpeaksAWord(const LinguisticStructure& structure) {
  // A structure without words returns false, just like one made only of silences.
  for (const Word& word : structure.words()) {
    if (word.id() != "sil" && word.lexical_syntax() != LexiconProto::Entry::SILENCE) return true;
  }
  return false;
}

}  // namespace

bool VocodingData::Init(const AcousticFrameConfig& spec, const sonel::CorvaneParams& params,
                        const sonel::SpeechMorphingTransformPalette& palette) {
  corvane_params_ = params;
  // Initialises the sizes and tables; the palette is copied only if that worked. After a failure
  // the object is partly filled and should not be handed to Vocoding.
  SOFT_CHECK(Init(spec), false);
  morphing_palette_ = palette;
  return true;
}

bool VocodingData::Init(const AcousticFrameConfig& spec) {
  sample_rate_ = spec.sample_rate();
  // Rounds to the nearest whole sample: 22050 Hz with a shift of 0.005 s gives 110.25, so 110. The
  // count of owed samples builds on this rounded period.
  frame_period_ = static_cast<int>(std::floor(sample_rate_ * spec.frame_shift() + 0.5));
  use_linear_ap_ = spec.use_linear_ap();
  freq_warp_ = spec.frequency_warping();
  // Any non-zero stage selects the mel-LSP vocoder in Vocoding::Initialize, but only for the band
  // aperiodicity types.
  use_mel_lsp_ = spec.mgc_gamma_stage() != 0;
  dsp_type_ = spec.dsp_type();
  SOFT_CHECK(spec.has_amplitude_spec(), false);
  SOFT_CHECK(StaticSize(spec.amplitude_spec(), &amplitude_size_), false);
  if (IsSampledSpectrumType(dsp_type_)) {
    // Needs amplitude_size_ from the step above. The other types already carry coefficients that a
    // vocoder takes directly, so their converter stays uninitialised and must not be used.
    SOFT_CHECK(mcep_converter_.Initialize( amplitude_size_, kLargeMcepSize, freq_warp_), false);
  }
  SOFT_CHECK(spec.has_aperiodicity_spec(), false);
  SOFT_CHECK(StaticSize(spec.aperiodicity_spec(), &aperiodicity_size_), false);
  // Comes last because the tables depend on both the sample rate and the amplitude size.
  SOFT_CHECK(precomputed_.Initialize(sample_rate_, amplitude_size_), false);
  return true;
}

Vocoding::Vocoding() = default;
Vocoding::~Vocoding() = default;

int Vocoding::sample_rate() const {
  // Zero means that no data has been set yet.
  return vocoding_data_ == nullptr ? 0 : vocoding_data_->sample_rate();
}

bool Vocoding::AppendPcm16(const std::vector<float>& samples, std::vector<int16_t>* pcm) {
  // The whole block is checked before anything is appended, so a refused block leaves pcm as it
  // was. In the message, pcm->size() + i is the position in the utterance: 240 samples already
  // stored and a bad value at i = 3 give 243.
  for (size_t i = 0; i < samples.size(); ++i) {
    if (!std::isfinite(samples[i])) {
      LOG(ERROR) << "The vocoder produced a sample that is not finite (" << samples[i]
                 << ") after " << pcm->size() + i << " samples.";
      return false;
    }
  }
  // push_back grows the capacity geometrically; a reserve of the exact new
  // size here would copy the whole wave for every frame.
  for (float sample : samples) {
    // Clamps first, since converting a float outside the 16-bit range is undefined: 40000 becomes
    // 32767. The cast then drops the fraction, so -1.7 becomes -1.
    pcm->push_back(static_cast<int16_t>(std::max(-32768.0f, std::min(32767.0f, sample))));
  }
  return true;
}

bool Vocoding::Initialize(const VocodingData* data) {
  // Only the pointer is kept, so the data must outlive this object or the next Initialize.
  vocoding_data_ = data;
  // Old counters and the remembered frame must not leak into the new vocoder's stream. All three
  // vocoders are then dropped, so that at most one is set afterwards; RunOneFrame and Flush choose
  // by which pointer is non-null.
  ForgetStream();
  mcep_bandap_corvane_.reset();
  mlsp_bandap_corvane_.reset();
  mcep_ap_corvane_.reset();
  // Null data leaves the object without a vocoder, and later frames are refused.
  if (data == nullptr) return false;
  const DspCoderType type = data->dsp_type();
  if (IsBandAperiodicityType(type)) {
    // The band samplers read one aperiodicity per band of the rate's
    // layout; without one every voiced frame would fail.
    sonel::dsp::me::ApBands bands(data->sample_rate());
    SOFT_CHECK(bands.Init(false), false);
    SOFT_CHECK_EQ(static_cast<int>(bands.NumBands()), data->aperiodicity_size(), false);
    if (!data->use_mel_lsp()) {
      mcep_bandap_corvane_ = std::make_unique<McepBandApCorvane>();
      SOFT_CHECK(InitCorvane(mcep_bandap_corvane_.get()), false);
    } else {
      mlsp_bandap_corvane_ = std::make_unique<MlspBandApCorvane>();
      SOFT_CHECK(InitCorvane(mlsp_bandap_corvane_.get()), false);
    }
    return true;
  }
  if (IsSampledSpectrumType(type)) {
    mcep_ap_corvane_ = std::make_unique<McepApCorvane>();
    SOFT_CHECK(InitCorvane(mcep_ap_corvane_.get()), false);
    return true;
  }
  // Types outside the two groups have no vocoder here.
  return false;
}

// The shared setup of the three vocoder types. The vocoder is created from the precomputed tables
// first, then given its parameters and palette; the palette has to be in place before SetMorphing
// looks up a reference in it. The vocoder gets the palette's address inside vocoding_data_, one
// more reason why that data must stay alive.
template <typename Vocoder>
bool Vocoding::InitCorvane(Vocoder* corvane) {
  if (!sonel::CorvaneCreator(vocoding_data_->precomputed(), vocoding_data_->frame_period(),
                             static_cast<float>(vocoding_data_->sample_rate()), corvane)) {
    LOG(ERROR) << "Error: !(sonel::CorvaneCreator( vocoding_data_->precomputed(), "
                  "vocoding_data_->frame_period(), vocoding_data_->sample_rate(), corvane))";
    compat::BreakpointOnError();
    return false;
  }
  SOFT_CHECK(corvane->SetParams(vocoding_data_->corvane_params()), false);
  corvane->set_morphing_palette(&vocoding_data_->morphing_palette());
  // An empty reference selects the palette's default speaker, if any.
  if (!corvane->SetMorphing(std::string())) {
    LOG(ERROR) << "Error: !(corvane->SetMorphing(vocoding_data_->morphing_palette()))";
    compat::BreakpointOnError();
    return false;
  }
  return true;
}

bool Vocoding::Run(Utterance* utt) {
  // The size test avoids calling output(0) on an empty list, so a missing output and an output
  // without frames end in the same error.
  const int frames = utt->parametric_synthesis_data().output_size() > 0
                         ? utt->parametric_synthesis_data().output(0).frame_size()
                         : 0;
  if (frames <= 0) {
    LOG(ERROR) << "condition failed: utt->parametric_synthesis_data().output(0).frame_size() ("
               << frames << ") > 0 (0).";
    compat::BreakpointOnError();
    return false;
  }
  const ParametricSynthesisOutput& output = utt->parametric_synthesis_data().output(0);
  // Collects the whole utterance. The audio is stored in utt only after the flush has succeeded,
  // so a failed run leaves the utterance's audio untouched.
  std::vector<int16_t> pcm;
  std::vector<float> waveform;
  for (int t = 0; t < frames; ++t) {
    const VocoderParam& vocoder_param = output.frame(t).vocoder_param();
    // The -1 asks for the specification to be found through the frame's own link.
    if (!RunOneFrame(*utt, vocoder_param, t, -1, &waveform)) {
      LOG(ERROR) << "Error: !(RunOneFrame(*utt, vocoder_param, t, -1, &waveform))";
      compat::BreakpointOnError();
      // Clears the half-fed stream, so that the next utterance does not start with the remains of
      // this one.
      ForgetStream();
      return false;
    }
    if (!AppendPcm16(waveform, &pcm)) {
      ForgetStream();
      return false;
    }
  }
  // Fetches the samples the vocoder still holds back; without it the end of the utterance would be
  // missing. Flush clears the stream itself, also when it fails, so no ForgetStream is needed
  // after it.
  SOFT_CHECK(Flush(&waveform), false);
  if (!AppendPcm16(waveform, &pcm)) return false;
  AudioBuffer* audio = utt->mutable_audio();
  // The field holds raw bytes in the machine's byte order, two per sample: 240 samples take 480
  // bytes.
  audio->set_samples(reinterpret_cast<const char*>(pcm.data()), pcm.size() * sizeof(int16_t));
  audio->set_sample_rate(vocoding_data_->sample_rate());
  return true;
}

// Handles one frame of a stream and replaces the contents of waveform. The result may be empty
// while the vocoder is still filling its window, and the samples returned need not belong to this
// frame, so a caller must append the blocks in order and finish with Flush.
bool Vocoding::RunOneFrame(const Utterance& utt, const VocoderParam& input, int frame_index,
                           int spec_index, std::vector<float>* waveform) {
  waveform->clear();
  float duration_scale_factor = 1;
  float f0_scale_factor = 1;
  SOFT_CHECK(ExtractVoicemodFromUtterance( utt, frame_index, spec_index, &duration_scale_factor, &f0_scale_factor), false);
  sonel::SpeechFrame<float> frame;
  // The frame is converted before any vocoder is touched, so a malformed one is refused without
  // changing the stream.
  SOFT_CHECK(VocoderParamToSpeechFrame(input, frame_index, &frame), false);
  if (mcep_bandap_corvane_ != nullptr) {
    SOFT_CHECK(SetMorphingFromUtterance( utt, mcep_bandap_corvane_.get()), false);
    SOFT_CHECK(PushFrameAndPullAudio(frame, f0_scale_factor, duration_scale_factor, mcep_bandap_corvane_.get(), waveform), false);
  } else if (mlsp_bandap_corvane_ != nullptr) {
    SOFT_CHECK(SetMorphingFromUtterance( utt, mlsp_bandap_corvane_.get()), false);
    SOFT_CHECK(PushFrameAndPullAudio(frame, f0_scale_factor, duration_scale_factor, mlsp_bandap_corvane_.get(), waveform), false);
  } else if (mcep_ap_corvane_ != nullptr) {
    SOFT_CHECK(SetMorphingFromUtterance( utt, mcep_ap_corvane_.get()), false);
    SOFT_CHECK(PushFrameAndPullAudio(frame, f0_scale_factor, duration_scale_factor, mcep_ap_corvane_.get(), waveform), false);
  } else {
    return false;
  }
  // Utterances without linguistic data are never silenced. The flag is kept in a member because
  // Flush has no utterance to look at.
  wordless_ = utt.has_linguistic() && !SpeaksAWord(utt.linguistic());
  // The vocoder still ran, and only its values are zeroed, so a pause keeps its exact length and
  // the sample counts stay right.
  if (wordless_) std::fill(waveform->begin(), waveform->end(), 0.0f);
  return true;
}

// Finds the pitch and duration factors of the word a frame belongs to. With a negative spec_index
// the frame's link supplies the specification. For example, frame 12 may link to specification 7,
// that to phoneme 3, then syllable 1 and word 0. The outputs are written only at the very end, so
// the caller must set both to 1 beforehand; every early return means "no change" and is not an
// error.
bool Vocoding::ExtractVoicemodFromUtterance(const Utterance& utt, int frame_index, int spec_index,
                                            float* duration_scale_factor,
                                            float* f0_scale_factor) const {
  const ParametricSynthesisData& data = utt.parametric_synthesis_data();
  if (spec_index < 0) {
    if (data.output_size() == 0 || frame_index < 0 || frame_index >= data.output(0).frame_size()) {
      return true;
    }
    const AcousticFrame& frame = data.output(0).frame(frame_index);
    // A frame without links falls back on the first specification.
    spec_index = frame.has_links() ? frame.links().parent() : 0;
  }
  // Specification -> phoneme -> syllable -> word; a link that is missing or
  // points nowhere leaves both factors at 1.
  const auto& specs = data.input().target_spec();
  if (spec_index < 0 || spec_index >= specs.size()) return true;
  const Links& spec_links = specs.Get(spec_index).links();
  const LinguisticStructure& ling = utt.linguistic();
  if (!spec_links.has_parent()) return true;
  const int phoneme = spec_links.parent();
  if (phoneme < 0 || phoneme >= ling.phonemes_size()) return true;
  const Links& phoneme_links = ling.phonemes(phoneme).links();
  if (!phoneme_links.has_parent()) return true;
  const int syllable = phoneme_links.parent();
  if (syllable < 0 || syllable >= ling.syllables_size()) return true;
  const Links& syllable_links = ling.syllables(syllable).links();
  if (!syllable_links.has_parent()) return true;
  const int word = syllable_links.parent();
  if (word < 0 || word >= ling.words_size()) return true;
  const Links& word_links = ling.words(word).links();
  if (!word_links.has_own_index()) return true;
  // The word names the entry that carries the modification by its own_index, so the factors are
  // taken from that entry and not directly from the word reached through the syllable.
  const int own = word_links.own_index();
  if (own < 0 || own >= ling.words_size()) return true;
  const Word& target = ling.words(own);
  if (!target.has_voice_mod()) return true;
  // The two factors are independent: a word that sets only one leaves the other at 1.
  if (target.voice_mod().has_f0_scale()) *f0_scale_factor = target.voice_mod().f0_scale();
  if (target.voice_mod().has_dur_scale()) *duration_scale_factor = target.voice_mod().dur_scale();
  return true;
}

// Brings a frame into the form the vocoders expect: cepstral or LSP amplitudes, aperiodicity in
// decibels and a linear pitch. Values beyond the layout's static sizes, such as deltas, are
// ignored.
bool Vocoding::VocoderParamToSpeechFrame(const VocoderParam& input, int frame_index,
                                         sonel::SpeechFrame<float>* speech_frame) const {
  SOFT_CHECK(vocoding_data_ != nullptr, false);
  const int amplitude_size = vocoding_data_->amplitude_size();
  const int aperiodicity_size = vocoding_data_->aperiodicity_size();
  SOFT_CHECK_GT(amplitude_size, 0, false);
  SOFT_CHECK_GT(aperiodicity_size, 0, false);
  // A frame shorter than the layout is refused rather than read past.
  SOFT_CHECK_GE(input.amplitude_size(), amplitude_size, false);
  SOFT_CHECK_GE(input.aperiodicity_size(), aperiodicity_size, false);
  std::vector<float> amplitude;
  if (IsSampledSpectrumType(vocoding_data_->dsp_type())) {
    const Eigen::Map<const Eigen::VectorXf> log_spectrum(input.amplitude().data(),
                                                         amplitude_size);
    // The frame holds a sampled log spectrum, and the converter's matrix turns it into mel
    // cepstral coefficients. The Map reads the message's own array without a copy, which the
    // length check above makes possible.
    const Eigen::VectorXf mcep = vocoding_data_->mcep_converter().cc_ml() * log_spectrum;
    amplitude.assign(mcep.data(), mcep.data() + mcep.size());
  } else {
    amplitude.assign(input.amplitude().begin(), input.amplitude().begin() + amplitude_size);
  }
  // Left empty, as these frames bring no phases.
  const std::vector<float> phase;
  std::vector<float> aperiodicity(input.aperiodicity().begin(),
                                  input.aperiodicity().begin() + aperiodicity_size);
  if (vocoding_data_->use_linear_ap()) {
    for (float& value : aperiodicity) {
      // NaN stays NaN, so that the frame is refused below.
      if (!std::isnan(value)) value = 20 * std::log10(std::max(1e-9f, std::min(1.0f, value)));
    }
  }
  // The stored pitch is a natural logarithm, so 4.787 stands for about 120. An unvoiced frame is
  // marked by 0, whatever its log_f0 says.
  const float f0 = input.voiced() ? std::exp(input.log_f0()) : 0.0f;
  SOFT_CHECK(speech_frame->Initialize(vocoding_data_->sample_rate(), frame_index, amplitude, phase, aperiodicity, f0), false);
  return true;
}

// Applies the sentence's timbre targets to the vocoder before the frame goes in. A target without
// a reference fails the frame, even when its type is one that would be skipped.
template <typename Vocoder>
bool Vocoding::SetMorphingFromUtterance(const Utterance& utt, Vocoder* corvane) {
  if (!utt.sentence().has_morphing()) return true;
  for (const SpeechMorphingTarget& target : utt.sentence().morphing().target()) {
    SOFT_CHECK(target.has_reference(), false);
    if (target.type() != SpeechMorphingTarget::VOICE_TIMBRE_USING_ODFWW) continue;
    SOFT_CHECK(corvane->SetMorphing(target.reference()), false);
  }
  return true;
}

template <typename Vocoder>
bool Vocoding::PushFrameAndPullAudio(const sonel::SpeechFrame<float>& frame,
                                     float f0_scale_factor, float duration_scale_factor,
                                     Vocoder* corvane, std::vector<float>* waveform) {
  // Both factors have to be set before the push, since they apply to this frame. The duration
  // factor is also read back from the vocoder below, so the count follows the value the vocoder
  // really uses.
  SOFT_CHECK(corvane->SetF0ScalingFactor(f0_scale_factor), false);
  SOFT_CHECK(corvane->SetDurationScalingFactor(duration_scale_factor), false);
  SOFT_CHECK(corvane->PushFrameParameters( frame.raw_amplitudes, frame.raw_phases, frame.raw_aperiodicities, frame.f0), false);
  // The frame is in: it owes its share of samples, and a flush repeats it.
  owed_samples_ += static_cast<double>(vocoding_data_->frame_period()) *
                   corvane->duration_scaling_factor();
  // From here on there is something to repeat; the frame is stored with its factors so that a
  // flush can push it again under the same conditions.
  has_last_frame_ = true;
  last_frame_ = frame;
  last_f0_scale_factor_ = f0_scale_factor;
  last_duration_scale_factor_ = duration_scale_factor;
  waveform->clear();
  std::vector<float> buffer;
  // One push may release no block, one or several; an empty buffer says that nothing more is
  // ready. Leaving blocks behind would make the released count lag and cause needless repeats in
  // the flush.
  while (true) {
    SOFT_CHECK(corvane->PullFrameWaveform(&buffer), false);
    if (buffer.empty()) break;
    waveform->insert(waveform->end(), buffer.begin(), buffer.end());
  }
  released_samples_ += static_cast<int64_t>(waveform->size());
  return true;
}

// Ends the stream: returns the samples still owed and leaves everything ready for a new utterance.
// Without a vocoder or a pushed frame the waveform stays empty.
bool Vocoding::Flush(std::vector<float>* waveform) {
  waveform->clear();
  bool ok = true;
  if (mcep_bandap_corvane_ != nullptr) {
    ok = FlushVocoder(mcep_bandap_corvane_.get(), waveform);
  } else if (mlsp_bandap_corvane_ != nullptr) {
    ok = FlushVocoder(mlsp_bandap_corvane_.get(), waveform);
  } else if (mcep_ap_corvane_ != nullptr) {
    ok = FlushVocoder(mcep_ap_corvane_.get(), waveform);
  }
  // Must come before ForgetStream, which clears the flag. The last frame's flag decides for the
  // whole tail.
  if (wordless_) std::fill(waveform->begin(), waveform->end(), 0.0f);
  ForgetStream();
  return ok;
}

// Repeats the last frame until the vocoder has released what the real frames owe, then trims the
// surplus. With a period of 120, a duration factor of 1.5 and 10 frames, 1800 samples are owed; if
// 1560 are out, frames are repeated until at least 1800 are.
template <typename Vocoder>
bool Vocoding::FlushVocoder(Vocoder* corvane, std::vector<float>* waveform) {
  // Taken once, before the loop, because each repeat also raises owed_samples_; comparing with the
  // live value would move the goal along. The sum is kept as a double so that fractional shares
  // are rounded only here.
  const int64_t owed = static_cast<int64_t>(std::llround(owed_samples_));
  std::vector<float> block;
  for (int n = 0; has_last_frame_ && released_samples_ < owed; ++n) {
    if (n == kMaxFlushFrames) {
      LOG(ERROR) << "The vocoder released no samples for " << n << " repeated frames.";
      compat::BreakpointOnError();
      break;
    }
    // The argument refers to last_frame_ itself, which the push assigns back to itself, so the
    // frame type's assignment has to cope with that.
    SOFT_CHECK(PushFrameAndPullAudio(last_frame_, last_f0_scale_factor_, last_duration_scale_factor_, corvane, &block), false);
    waveform->insert(waveform->end(), block.begin(), block.end());
  }
  // The target was fixed before the repeats: what lies beyond the
  // utterance's own frames is cut.
  const int64_t excess = released_samples_ - owed;
  // If 1830 samples are out and 1800 are owed, the last 30 are dropped. The cut is limited to this
  // flush's own block, since samples handed out for earlier frames cannot be taken back.
  if (excess > 0) {
    waveform->resize(waveform->size() - std::min<size_t>(waveform->size(), excess));
  }
  return corvane->ResetStream();
}

// Returns to the state before the first frame: counters at zero, factors at 1 and no frame to
// repeat. The vocoder and its data are kept, so the next utterance can start at once.
void Vocoding::ForgetStream() {
  if (mcep_bandap_corvane_ != nullptr) mcep_bandap_corvane_->ResetStream();
  if (mlsp_bandap_corvane_ != nullptr) mlsp_bandap_corvane_->ResetStream();
  if (mcep_ap_corvane_ != nullptr) mcep_ap_corvane_->ResetStream();
  owed_samples_ = 0;
  released_samples_ = 0;
  has_last_frame_ = false;
  last_f0_scale_factor_ = 1;
  last_duration_scale_factor_ = 1;
  wordless_ = false;
}

}  // namespace tts
}  // namespace speech
