#include "speech/tts/engine/ssml/speaking_controls.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "file/file.h"

namespace speech {
namespace tts {
namespace {

std::string Range(const char* name, double value, double low, double high) {
  if (value >= low && value <= high) return "";
  char text[160];
  std::snprintf(text, sizeof(text), "%s %g is out of range (%g to %g)", name, value, low, high);
  return text;
}

// The little-endian 16-bit sample at `bytes` times `gain`, rounded and
// saturated.
void ScaleSample(unsigned char* bytes, double gain) {
  const int16_t value = static_cast<int16_t>(bytes[0] | (bytes[1] << 8));
  const double scaled = std::max(-32768.0, std::min(32767.0, std::round(value * gain)));
  const uint16_t out = static_cast<uint16_t>(static_cast<int16_t>(scaled));
  bytes[0] = static_cast<unsigned char>(out & 0xFF);
  bytes[1] = static_cast<unsigned char>(out >> 8);
}

}  // namespace

std::string CheckRate(double value) { return Range("rate", value, 0.25, 4.0); }
std::string CheckPitch(double value) { return Range("pitch", value, 0.5, 2.0); }
std::string CheckVolume(double value) { return Range("volume", value, 0.0, 1.0); }
std::string CheckPitchRange(double value) { return Range("pitch range", value, 0.0, 2.0); }

std::string PitchUnsupported(const mirel::PipelineDef& definition,
                             const std::string& search_path) {
  for (const mirel::ResourceDef& resource : definition.resource()) {
    const std::string params = resource.params().DebugString();
    for (size_t at = params.find("path: \""); at != std::string::npos;
         at = params.find("path: \"", at + 1)) {
      const size_t begin = at + 7;
      const size_t end = params.find('"', begin);
      if (end == std::string::npos) break;
      const std::string path = params.substr(begin, end - begin);
      if (path.size() < 7 || path.compare(path.size() - 7, 7, ".params") != 0) continue;
      std::string text;
      const std::string full = !path.empty() && path[0] == '/' ? path : search_path + "/" + path;
      if (!file::ReadFileToString(full, &text)) continue;
      if (text.find("prosody_method \"unit_selection\"") != std::string::npos) {
        return "this voice takes its pitch from the recorded units (" + path +
               ": prosody_method \"unit_selection\") and cannot change it";
      }
    }
  }
  return "";
}

bool AsksForPitch(const Sentence& request) {
  for (const Say& say : request.say()) {
    if (say.has_voicemod() && say.voicemod().has_f0_scale() && say.voicemod().f0_scale() != 1.0f) {
      return true;
    }
  }
  return false;
}

void ApplyControls(const SpeakingControls& controls, Sentence* request) {
  if (controls.rate == 1.0 && controls.pitch == 1.0 && controls.pitch_range == 1.0) return;
  for (Say& say : *request->mutable_say()) {
    if (say.has_pause()) continue;
    VoiceMod* mod = say.mutable_voicemod();
    if (controls.rate != 1.0) {
      const double dur = mod->has_dur_scale() ? mod->dur_scale() : 1.0;
      mod->set_dur_scale(static_cast<float>(dur / controls.rate));
    }
    if (controls.pitch != 1.0) {
      const double f0 = mod->has_f0_scale() ? mod->f0_scale() : 1.0;
      mod->set_f0_scale(static_cast<float>(f0 * controls.pitch));
    }
    if (controls.pitch_range != 1.0) {
      const double range = mod->has_f0_range() ? mod->f0_range() : 1.0;
      mod->set_f0_range(static_cast<float>(range * controls.pitch_range));
    }
  }
}

void ScaleSamples(double gain, std::string* samples) {
  if (gain == 1.0) return;
  unsigned char* bytes = reinterpret_cast<unsigned char*>(&(*samples)[0]);
  for (size_t i = 0; i < samples->size() / 2; ++i) ScaleSample(bytes + 2 * i, gain);
}

// ---- SayTiming ----

void SayTiming::Add(int say, double seconds) { words_.emplace_back(say, seconds); }

bool SayTiming::Read(const TtsControllerEvent& event) {
  if (event.has_utterance() && event.utterance().specifications_size() > 0) {
    words_.clear();
    known_ = complete_ = false;
    // Engine core: specification -> phoneme -> syllable -> word -> token
    // (whose parent is the say); a specification starts where the one
    // before it ends.
    const sonel::UtteranceP& u = event.utterance();
    double start = 0;
    int last_word = -1;
    bool timed = false;
    // Units laid over the phonemes' own spans (the hybrid road times them
    // by the HMM's durations, the first phoneme's silence a unit of its
    // own) begin where their phoneme begins; diphones, which begin at the
    // second phoneme, begin their right phoneme at their mid.
    bool phone_spans = false;
    for (const sonel::Specification& spec : u.specifications()) {
      phone_spans = phone_spans || (spec.has_parent() && spec.parent() == 0);
    }
    for (const sonel::Specification& spec : u.specifications()) {
      const double end = spec.has_end() ? spec.end() : -1;
      // Buffered unit selection times its specifications as it goes: the
      // timing is known once the last one has its end.
      timed = spec.has_end() && end >= start;
      const uint32_t p = spec.parent();
      // A unit of silence (a sentence's leading pause, which some roads
      // give the first phoneme) holds no word's start.
      const bool silence = spec.name() == "sil" || spec.name() == "pau";
      if (!silence && spec.has_parent() && p < static_cast<uint32_t>(u.phonemes_size())) {
        const uint32_t s = u.phonemes(p).parent();
        const uint32_t w = s < static_cast<uint32_t>(u.syllables_size()) ? u.syllables(s).parent()
                                                                         : UINT32_MAX;
        if (w < static_cast<uint32_t>(u.words_size()) && static_cast<int>(w) != last_word) {
          last_word = static_cast<int>(w);
          const sonel::Word& word = u.words(w);
          const uint32_t t = word.parent();
          if (word.id() != "sil" && t < static_cast<uint32_t>(u.tokens_size()) &&
              u.tokens(t).has_parent()) {
            // A diphone's middle is where its second phoneme (the word's
            // first) begins; a phone unit begins where the one before ends.
            const bool diphone = spec.has_mid() && !phone_spans &&
                                 (!spec.has_name() || spec.name().find('-') != std::string::npos);
            Add(static_cast<int>(u.tokens(t).parent()), diphone ? spec.mid() : start);
          }
        }
      }
      if (end >= 0) start = end;
    }
    known_ = complete_ = timed;
    if (!known_) words_.clear();
    return known_;
  }
  if (event.has_output() && event.output().has_parametric_synthesis_data() &&
      event.output().parametric_synthesis_data().input().target_spec_size() > 0) {
    // Pipeline: the parametric specifications in time order, each one's
    // durations summed; links up to the token, whose parent is the say.
    // The durations come with the acoustic model's prediction, all at once
    // or (a streaming road) one specification after the other: the timing
    // is known up to the first specification without them.
    words_.clear();
    known_ = complete_ = false;
    const Utterance& u = event.output();
    const LinguisticStructure& ls = u.linguistic();
    double start = 0;
    int last_word = -1;
    for (const Specification& spec : u.parametric_synthesis_data().input().target_spec()) {
      const int p = spec.links().has_parent() ? spec.links().parent() : -1;
      const int s = p >= 0 && p < ls.phonemes_size() ? ls.phonemes(p).links().parent() : -1;
      const int w = s >= 0 && s < ls.syllables_size() ? ls.syllables(s).links().parent() : -1;
      if (w >= 0 && w < ls.words_size() && w != last_word) {
        last_word = w;
        const Word& word = ls.words(w);
        const int t = word.links().parent();
        if (word.id() != "sil" && t >= 0 && t < ls.tokens_size() &&
            ls.tokens(t).links().has_parent()) {
          Add(ls.tokens(t).links().parent(), start);
        }
      }
      if (spec.durations_size() == 0) {
        // The words begun so far (this one's start is the end of the
        // specification before) are timed; the rest wait.
        known_ = true;
        return true;
      }
      for (float d : spec.durations()) start += d;
    }
    known_ = complete_ = true;
    return true;
  }
  return false;
}

double SayTiming::SayStart(int say) const {
  for (const auto& word : words_) {
    if (word.first >= say) return word.second;
  }
  return -1;
}

// ---- RequestAudio ----

RequestAudio::RequestAudio(std::vector<SsmlMark> marks, std::vector<float> volume, double gain,
                           uint64_t start, MarkFn mark, AudioFn audio)
    : marks_(std::move(marks)),
      volume_(std::move(volume)),
      gain_(gain),
      start_(start),
      mark_(std::move(mark)),
      audio_(std::move(audio)),
      last_mark_(start) {
  for (float v : volume_) uniform_volume_ = uniform_volume_ && v == volume_[0];
  if (uniform_volume_ && !volume_.empty()) gain_ *= volume_[0];
  needs_timing_ = !marks_.empty() || !uniform_volume_;
}

bool RequestAudio::Event(const TtsControllerEvent& event) {
  if (needs_timing_ && !timing_.complete()) timing_.Read(event);
  if (!event.has_audio() || event.audio().samples().empty()) return true;
  rate_ = event.audio().sample_rate();
  std::string samples = event.audio().samples();
  if (needs_timing_ && !timing_.known()) {
    held_ += samples;
    return true;
  }
  if (!held_.empty()) {
    std::string held;
    held.swap(held_);
    if (!Deliver(&held, rate_)) return false;
  }
  return Deliver(&samples, rate_);
}

bool RequestAudio::Finish() {
  if (!held_.empty()) {
    std::string held;
    held.swap(held_);
    if (!Deliver(&held, rate_)) return false;
  }
  MarksBefore(0, true);
  return true;
}

double RequestAudio::GainAt(uint64_t sample) {
  // The says begin in order: the cursor moves on as the samples pass their
  // starts, each start looked up once (once per delivery while unknown).
  while (gain_say_ + 1 < volume_.size()) {
    if (next_say_sample_ == kNotLookedUp) {
      const double start = timing_.SayStart(static_cast<int>(gain_say_ + 1));
      next_say_sample_ = start < 0 ? kUnknown : std::llround(start * rate_);
    }
    if (next_say_sample_ == kUnknown || static_cast<uint64_t>(next_say_sample_) > sample) break;
    ++gain_say_;
    next_say_sample_ = kNotLookedUp;
  }
  return gain_ * volume_[gain_say_];
}

void RequestAudio::MarksBefore(uint64_t sample, bool all) {
  while (next_mark_ < marks_.size()) {
    const SsmlMark& mark = marks_[next_mark_];
    uint64_t at = end();
    const double seconds = timing_.known() ? timing_.SayStart(mark.say) : 0.0;
    if (seconds >= 0 && rate_ > 0) at = start_ + static_cast<uint64_t>(std::llround(seconds * rate_));
    if (seconds >= 0 && rate_ <= 0) at = start_;
    // After the last word (at the end), or after the words timed so far.
    if (seconds < 0 && !all) return;
    if (!all && at >= sample) return;
    at = std::max(at, last_mark_);
    last_mark_ = at;
    if (mark_) mark_(mark.name, at);
    ++next_mark_;
  }
}

bool RequestAudio::Deliver(std::string* samples, int sample_rate) {
  const uint64_t count = samples->size() / 2;
  MarksBefore(end() + count, false);
  if (uniform_volume_) {
    ScaleSamples(gain_, samples);
  } else {
    // Per say: runs of samples of one gain. A start unknown so far (a
    // streaming road's later words) is looked up again.
    if (next_say_sample_ == kUnknown) next_say_sample_ = kNotLookedUp;
    unsigned char* bytes = reinterpret_cast<unsigned char*>(&(*samples)[0]);
    for (uint64_t i = 0; i < count; ++i) ScaleSample(bytes + 2 * i, GainAt(delivered_ + i));
  }
  delivered_ += count;
  return audio_(samples, sample_rate);
}

}  // namespace tts
}  // namespace speech
