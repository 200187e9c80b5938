// The preparation of the utterance: markup distribution, alternatives,
// mute and pause commands, durations and the measured source prosody. The
// compilation of the factor tracks is in voice_modification_factors.cc.
#include "speech/sonel/engine/unit_selection/dsp/voice_modification_interface.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "speech/sonel/engine/common/core/logger.h"
#include "speech/sonel/engine/dsp/core/numeric_utils.h"
#include "speech/sonel/engine/ling_arch/linguistic_utterance.h"
#include "speech/sonel/engine/unit_selection/audio/audio_collection.h"
#include "speech/sonel/engine/unit_selection/audio/unit_audio.h"
#include "speech/sonel/engine/unit_selection/dsp/voicemod_diagnostics.h"
#include "speech/sonel/engine/unit_selection/dsp/voicemod_utils.h"

namespace speech {
namespace sonel {
namespace voicemod {

using internal::Floats;
using internal::NameOf;
using internal::Number;
using internal::SetFloats;
using internal::SetNumber;
using internal::SubMap;

const char VoiceModificationInterface::kVoicemod[] = "voicemod";
const char VoiceModificationInterface::kVoicemodCommand[] = "voicemod_command";

namespace {

// The phrase of a word is the parent of the word's token.
LinguisticItem* PhraseOfWord(const LinguisticItem* word) {
  return word != nullptr && word->parent() != nullptr ? word->parent()->parent() : nullptr;
}

}  // namespace

void VoiceModCopyToItem(const std::string& key, const TreeMap& source, LinguisticItem* first,
                        LinguisticItem* last) {
  if (first == nullptr) return;
  if (last == nullptr) {
    first->features().add(key)->Merge(source);
    return;
  }
  int i = 0;
  for (LinguisticItem* item = first; item != nullptr; item = item->next(), ++i) {
    if (const TreeMap* entry = SubMap(source, std::to_string(i))) {
      item->features().add(key)->Merge(*entry);
    }
    if (item == last) break;
  }
}

void VoiceModSetFromWordLevel(const std::string& key, LinguisticUtterance* utt) {
  for (LinguisticItem* word = utt->words()->head(); word != nullptr; word = word->next()) {
    TreeMap* map = SubMap(word, key);
    if (map == nullptr) continue;
    static const char* const kLevels[] = {"phrase", "word", "syllable", "phoneme"};
    for (const char* level : kLevels) {
      const TreeMap* found = SubMap(*map, level);
      if (found == nullptr) continue;
      // A copy: merging the "word" level into the word's own map would
      // otherwise read the map it writes.
      TreeMap copy;
      copy.DeepCopy(*found);
      map->Erase(level);
      const std::string name = level;
      if (name == "phrase") {
        VoiceModCopyToItem(key, copy, PhraseOfWord(word), nullptr);
      } else if (name == "word") {
        VoiceModCopyToItem(key, copy, word, nullptr);
      } else if (name == "syllable") {
        VoiceModCopyToItem(key, copy, word->first_daughter(), word->last_daughter());
      } else if (word->first_daughter() != nullptr) {
        VoiceModCopyToItem(key, copy, word->first_daughter()->first_daughter(),
                           word->last_daughter()->last_daughter());
      }
      map = SubMap(word, key);
      if (map == nullptr) break;
    }
    if (map != nullptr && map->size() == 0) word->features().Erase(key);
  }
}

VoiceModificationInterface::VoiceModificationInterface() { random_.Seed(814); }

float VoiceModificationInterface::GetNeutralFactorValue(const std::string& name) {
  const std::string factor = internal::StartsWith(name, "random_") ? name.substr(7) : name;
  if (factor == "secpulse" || factor == "jitter" || factor == "shimmer") return 0.0f;
  return 1.0f;
}

bool VoiceModificationInterface::Validate(const LinguisticUtterance& utt) const {
  VOICEMOD_CHECK(utt.phrases()->size() > 0, "utt.Phrase().size() > 0");
  VOICEMOD_CHECK(utt.words()->size() > 0, "utt.Word().size() > 0");
  VOICEMOD_CHECK(utt.syllables()->size() > 0, "utt.Syllable().size() > 0");
  VOICEMOD_CHECK(utt.phonemes()->size() > 0, "utt.Phoneme().size() > 0");
  VOICEMOD_CHECK(utt.specifications()->size() > 0, "utt.Specification().size() > 0");
  return true;
}

TreeMap* VoiceModificationInterface::MergeLocalParametersWithGlobalParameters(
    const TreeMap& global, const std::string& key, TreeMap* local) const {
  const TreeMap* from_global = SubMap(global, key);
  if (from_global != nullptr) {
    const TreeMap* old_local = SubMap(*local, key);
    TreeMap copy;
    copy.DeepCopy(*from_global);
    if (old_local != nullptr) copy.Merge(*old_local);
    TreeMap* target = local->add(key);
    if (target == nullptr) return nullptr;
    target->Merge(copy);
    return target;
  }
  if (TreeMap* only_local = SubMap(*local, key)) return only_local;
  SONEL_WARN("parameter `%s` expected but not found", key.c_str());
  return nullptr;
}

bool VoiceModificationInterface::CheckAndInitialize(const AudioCollection* audio,
                                                    const std::string& path,
                                                    const TreeMap& params,
                                                    LinguisticUtterance* utt) {
  VOICEMOD_CHECK(utt->Validate(), "utt.Validate()");
  VOICEMOD_CHECK(Validate(*utt), "Validate(utt)");
  VoiceModSetFromWordLevel(kVoicemod, utt);
  VoiceModSetFromWordLevel(kVoicemodCommand, utt);
  path_ = path;
  audio_ = audio;
  voicemod_params_ =
      MergeLocalParametersWithGlobalParameters(params, kVoicemod, utt->mutable_sentence_controls());
  VOICEMOD_CHECK(voicemod_params_ != nullptr, "voicemod_params_ != __null");
  diagnostics_ = voicemod_params_->contains("output_diagnostics") &&
                 voicemod_params_->flag("output_diagnostics");
  if (diagnostics_) voicemod_diagnostics::LogLinguisticUtteranceInformation(*utt);
  VOICEMOD_CHECK(IntroduceHigherLevelCommandsToUtterance(utt),
                 "IntroduceHigherLevelCommandsToUtterance(utt)");
  bool any = false;
  for (const LinguisticStream* stream :
       {utt->phrases(), utt->words(), utt->syllables(), utt->phonemes()}) {
    for (const LinguisticItem* item = stream->head(); item != nullptr && !any;
         item = item->next()) {
      any = SubMap(item, kVoicemod) != nullptr;
    }
  }
  if (!any && !diagnostics_) return false;
  VOICEMOD_CHECK(audio_ != nullptr, "audio_ != __null");
  VOICEMOD_CHECK(IntroduceDurationsToSpecification(utt->specifications()),
                 "IntroduceDurationsToSpecification(utt.Specification())");
  VOICEMOD_CHECK(IntroduceDurationsToUtterance(utt), "IntroduceDurationsToUtterance(utt)");
  VOICEMOD_CHECK(EstimateSourceProsody(*utt->specifications()),
                 "EstimateSourceProsody(utt.Specification())");
  if (diagnostics_) {
    // Writes nothing in this build; never a reason to stop.
    voicemod_diagnostics::SaveLinguisticUtteranceToWavesurferTranscriptionLabelFiles(*utt,
                                                                                     "utterance");
  }
  return CompileVoiceModificationFactorsToSpecification(utt);
}

bool VoiceModificationInterface::MayModify(const TreeMap& params, const LinguisticUtterance& utt) {
  for (const TreeMap* map : {&params, &utt.sentence_controls()}) {
    const TreeMap* voicemod = SubMap(*map, kVoicemod);
    if (voicemod != nullptr && voicemod->contains("output_diagnostics") &&
        voicemod->flag("output_diagnostics")) {
      return true;
    }
  }
  for (const LinguisticStream* stream :
       {utt.phrases(), utt.words(), utt.syllables(), utt.phonemes()}) {
    for (const LinguisticItem* item = stream->head(); item != nullptr; item = item->next()) {
      if (SubMap(item, kVoicemod) != nullptr) return true;
    }
  }
  return false;
}

bool VoiceModificationInterface::CheckAndInitializeJointSmoothing(const TreeMap& params,
                                                                  LinguisticUtterance* utt) {
  joint_smoothing_params_ = MergeLocalParametersWithGlobalParameters(
      params, "joint_smoothing", utt->mutable_sentence_controls());
  VOICEMOD_CHECK(joint_smoothing_params_ != nullptr, "joint_smoothing_params_ != __null");
  const auto flag = [&](const char* key) {
    return joint_smoothing_params_->contains(key) && joint_smoothing_params_->flag(key);
  };
  return flag("use_prosodic_joint_smoothing") || flag("use_spectral_joint_smoothing");
}

bool VoiceModificationInterface::IntroduceHigherLevelCommandsToUtterance(
    LinguisticUtterance* utt) {
  long seed = 0;
  bool applied = false;
  const std::vector<float> random = {0.0f, 1.0f, 0.99f, 1.0f};
  int i = 0;
  for (LinguisticItem* word = utt->words()->head(); word != nullptr; word = word->next(), ++i) {
    const TreeMap* alternative = SubMap(word, "alternative");
    if (alternative == nullptr) continue;
    float dsp = 0;
    if (Number(*alternative, "dsp", &dsp) && dsp != 0) {
      float key_value = 0, span_value = 0;
      Number(*alternative, "key", &key_value);
      Number(*alternative, "span", &span_value);
      const int key = static_cast<int>(key_value), span = static_cast<int>(span_value);
      if (span < 0) {
        SONEL_ERROR("negative span values are not accepted (span = %d, key = %d)", span, key);
      } else if (key > 0) {
        seed += span * span + key * key + span * key + key + span;
        applied = true;
        int done = 0;
        for (LinguisticItem* w = word; w != nullptr && done < std::max(span, 1);
             w = w->next(), ++done) {
          TreeMap* map = w->features().add(kVoicemod);
          for (const char* factor : {"random_f0", "random_dur", "random_power"}) {
            SetFloats(map, factor, random);
          }
          for (LinguisticItem* y = w->first_daughter(); y != nullptr; y = y->next()) {
            std::string stress;
            if (y->GetString("stress", &stress) && stress == "1") {
              seed += 100;
              TreeMap* m = y->features().add(kVoicemod);
              for (const char* factor : {"random_f0", "random_dur", "random_power"}) {
                SetFloats(m, factor, random);
              }
            }
            if (y == w->last_daughter()) break;
          }
          int position = 0;
          for (LinguisticItem* y = w->first_daughter(); y != nullptr; y = y->next()) {
            for (LinguisticItem* p = y->first_daughter(); p != nullptr; p = p->next()) {
              ++position;
              if (position % (key + 1) == 0) {
                seed += 10;
                TreeMap* m = p->features().add(kVoicemod);
                for (const char* factor : {"random_f0", "random_dur", "random_power"}) {
                  SetFloats(m, factor, random);
                }
              }
              if (p == y->last_daughter()) break;
            }
            if (y == w->last_daughter()) break;
          }
        }
      }
    }
    seed += 23 * i;
  }
  if (applied) {
    random_.Seed(seed);
    random_seed_ = static_cast<int>(seed);
  }
  return PropagateMuteCommandsToSpecification(utt) && PropagatePauseCommandsToSpecification(utt);
}

bool VoiceModificationInterface::PropagateMuteCommandsToSpecification(
    LinguisticUtterance* utt) const {
  for (LinguisticItem* p = utt->phonemes()->head(); p != nullptr; p = p->next()) {
    const TreeMap* map = SubMap(p, kVoicemod);
    if (map == nullptr || !map->contains("mute_left_unit") || p->last_daughter() == nullptr) {
      continue;
    }
    p->last_daughter()->features().add(kVoicemodCommand)->add("mute");
  }
  return true;
}

bool VoiceModificationInterface::PropagatePauseCommandsToSpecification(
    LinguisticUtterance* utt) const {
  for (LinguisticItem* p = utt->phonemes()->head(); p != nullptr; p = p->next()) {
    const TreeMap* map = SubMap(p, kVoicemodCommand);
    float d = 0;
    if (map == nullptr || !map->contains("pause")) continue;
    std::vector<float> values;
    if (!Floats(map->GetVal("pause"), &values) || values.empty()) continue;
    d = values[0];
    if (!p->HasString("name", "sil")) {
      SONEL_ERROR("Attempt to apply voicemod command `pause` in non-sil phoneme `%s`",
                  NameOf(p).c_str());
      continue;
    }
    if (p->first_daughter() != nullptr) {
      SetNumber(p->first_daughter()->features().add(kVoicemodCommand)->add("pause_duration"),
                "right", d / 2);
    }
    if (p->last_daughter() != nullptr && p->last_daughter()->next() != nullptr) {
      SetNumber(
          p->last_daughter()->next()->features().add(kVoicemodCommand)->add("pause_duration"),
          "left", d / 2);
    }
  }
  return true;
}

const TreeMap* VoiceModificationInterface::UnitMap(const LinguisticItem& spec) const {
  if (path_.empty()) return &spec.features();
  return SubMap(spec.features(), path_);
}

bool VoiceModificationInterface::IntroduceDurationsToSpecification(LinguisticStream* specs) const {
  const float rate = static_cast<float>(audio_->resource() != nullptr
                                            ? audio_->resource()->sample_rate()
                                            : 0);
  VOICEMOD_CHECK(rate > 0, "audio_->sampling_rate() > 0");
  float end = 0;
  for (LinguisticItem* s = specs->head(); s != nullptr; s = s->next()) {
    UnitAudio unit;
    unit.SetSpec(s, path_);
    VOICEMOD_CHECK(unit.specification != nullptr, "spec.contains(path_key_)");
    VOICEMOD_CHECK(audio_->ReadUnitAudioParam(&unit), "audio_->ReadUnitAudioParam(unit_audio)");
    const float left = unit.mid_frame_centre / rate;
    float right = (unit.last_frame_centre - unit.mid_frame_centre) / rate;
    if (s->next() == nullptr) right += (unit.last_frame_end - unit.last_frame_centre + 1) / rate;
    VOICEMOD_CHECK(left > 0.0f, "val_duration_left > 0.0f");
    VOICEMOD_CHECK(right > 0.0f, "val_duration_right > 0.0f");
    SetNumber(&s->features(), "val_duration_left", left);
    SetNumber(&s->features(), "val_duration_right", right);
    end += left + right;
    SetNumber(&s->features(), "end_point", end);
  }
  return true;
}

bool VoiceModificationInterface::IntroduceDurationsToUtterance(LinguisticUtterance* utt) const {
  LinguisticStream* specs = utt->specifications();
  float first_left = 0, last_right = 0;
  VOICEMOD_CHECK(Number(specs->head()->features(), "val_duration_left", &first_left),
                 "first_spec.contains(\"val_duration_left\")");
  VOICEMOD_CHECK(Number(specs->tail()->features(), "val_duration_right", &last_right),
                 "last_spec.contains(\"val_duration_right\")");
  for (LinguisticStream* stream :
       {utt->phrases(), utt->words(), utt->syllables(), utt->phonemes()}) {
    stream->head()->set("duration", first_left);
  }
  LinguisticItem *previous_h = nullptr, *previous_w = nullptr, *previous_y = nullptr;
  float sum_h = 0, sum_w = 0, sum_y = 0;
  LinguisticItem *h = nullptr, *w = nullptr, *y = nullptr;
  for (LinguisticItem* s = specs->head(); s != nullptr; s = s->next()) {
    LinguisticItem* p = s->parent();
    y = p != nullptr ? p->parent() : nullptr;
    w = y != nullptr ? y->parent() : nullptr;
    h = PhraseOfWord(w);
    const auto flush = [](LinguisticItem* item, LinguisticItem** previous, float* sum) {
      if (item != *previous) {
        if (*previous != nullptr) (*previous)->set("duration", *sum);
        *sum = 0;
        *previous = item;
      }
    };
    flush(h, &previous_h, &sum_h);
    flush(w, &previous_w, &sum_w);
    flush(y, &previous_y, &sum_y);
    if (s->next() == nullptr) break;
    float left = 0, right = 0;
    VOICEMOD_CHECK(Number(s->features(), "val_duration_right", &right),
                   "spec.contains(\"val_duration_right\")");
    VOICEMOD_CHECK(Number(s->next()->features(), "val_duration_left", &left),
                   "next_spec.contains(\"val_duration_left\")");
    const float d = right + left;
    sum_h += d;
    sum_w += d;
    sum_y += d;
    if (p != nullptr) {
      p->set("duration", d);
      p->set("duration_midpoint", right);
    }
  }
  // The last phrase, word and syllable end with the last unit's right part
  // after the phonemes before it, so that every level adds up to the same
  // total; the last phoneme is that right part alone.
  const struct {
    LinguisticStream* stream;
    LinguisticItem* current;
    float sum;
  } last[] = {{utt->phrases(), h, sum_h}, {utt->words(), w, sum_w}, {utt->syllables(), y, sum_y}};
  for (const auto& level : last) {
    if (level.current != nullptr) level.current->set("duration", level.sum + last_right);
    if (level.stream->tail() != level.current) level.stream->tail()->set("duration", last_right);
  }
  utt->phonemes()->tail()->set("duration", last_right);
  return ValidateDurationsInStream(*utt->phrases(), "Phrase") &&
         ValidateDurationsInStream(*utt->words(), "Word") &&
         ValidateDurationsInStream(*utt->syllables(), "Syllable") &&
         ValidateDurationsInStream(*utt->phonemes(), "Phoneme");
}

bool VoiceModificationInterface::ValidateDurationsInStream(const LinguisticStream& stream,
                                                           const char* level) const {
  int index = 0;
  for (const LinguisticItem* item = stream.head(); item != nullptr;
       item = item->next(), ++index) {
    if (!item->contains("duration")) {
      SONEL_ERROR("`duration` was expected but not found in item `%s` (index = %d)",
                  NameOf(item).c_str(), index);
      SONEL_ERROR(
          "%s stream is missing durations. Please ensure that the linguistic utterance structure "
          "is correct",
          level);
      SONEL_ERROR("%s stream: %s", level, stream.ToString().c_str());
      return false;
    }
  }
  return true;
}

bool VoiceModificationInterface::EstimateSourceProsody(const LinguisticStream& specs) {
  time_in_seconds_.clear();
  time_in_phonemes_.clear();
  time_in_seconds_.reserve(2048);
  time_in_phonemes_.reserve(2048);
  float t = 0, n = 0, q = 0;
  std::vector<float> times, values;
  const auto point = [&](float time, float f0) {
    if (f0 > 0) {
      times.push_back(time);
      values.push_back(f0);
    }
  };
  for (const LinguisticItem* s = specs.head(); s != nullptr; s = s->next()) {
    float left = 0, right = 0;
    VOICEMOD_CHECK(Number(s->features(), "val_duration_left", &left),
                   "spec.contains(\"val_duration_left\")");
    VOICEMOD_CHECK(Number(s->features(), "val_duration_right", &right),
                   "spec.contains(\"val_duration_right\")");
    // Without the map of its selected unit this item cannot be measured:
    // the modification of the utterance fails here instead of the process.
    const TreeMap* unit = UnitMap(*s);
    VOICEMOD_CHECK(unit != nullptr, "spec.contains(path_key_)");
    float f0[5] = {0, 0, 0, 0, 0};
    static const char* const kKeys[] = {"val_f0_first", "val_f0_leftmid", "val_f0_mid",
                                        "val_f0_rightmid", "val_f0_last"};
    for (int k = 0; k < 5; ++k) {
      if (!Number(*unit, kKeys[k], &f0[k]) || f0[k] > 1000) f0[k] = 0;
    }
    if (t > 0) {
      if (f0[0] > 0 && q > 0) {
        f0[0] = (f0[0] + q) / 2;
      } else if (q > 0) {
        f0[0] = q;
      }
    }
    q = f0[4];
    point(t, f0[0]);
    point(t + left / 2, f0[1]);
    point(t + left, f0[2]);
    point(t + left + right / 2, f0[3]);
    time_in_seconds_.push_back(t);
    time_in_seconds_.push_back(t + left);
    time_in_phonemes_.push_back(n);
    time_in_phonemes_.push_back(n + 0.5f);
    n += 1;
    t += left + right;
  }
  point(t, q);
  time_in_seconds_.push_back(t);
  time_in_phonemes_.push_back(n);
  VOICEMOD_CHECK(time_in_seconds_.size() == time_in_phonemes_.size(),
                 "time_in_seconds_.size() == time_in_phonemes_.size()");
  total_duration_ = t;
  pitch_.assign(static_cast<size_t>(std::max(0, static_cast<int>(t * 200))), 0.0f);
  if (!times.empty() && !pitch_.empty()) {
    sigmod::FixDuplicateXAxisEntries(&times, &values);
    VOICEMOD_CHECK((sigmod::Interpolate<float, sigmod::InterpolatorLinear<float>>(
                       times, values, 0.0f, kFactorSamplingStep, &pitch_)),
                   "sigmod::Interpolate(time, f0, 0.0, kFactorSamplingStep, &pitch_)");
  }
  VOICEMOD_CHECK(seconds_to_phonemes_.Initialize(time_in_seconds_, time_in_phonemes_),
                 "seconds_to_phonemes_.Initialize(time_in_seconds_, time_in_phonemes_)");
  VOICEMOD_CHECK(phonemes_to_seconds_.Initialize(time_in_phonemes_, time_in_seconds_),
                 "phonemes_to_seconds_.Initialize(time_in_phonemes_, time_in_seconds_)");
  return true;
}

bool VoiceModificationInterface::SanityCheckSourceProsody() const {
  VOICEMOD_CHECK(!time_in_seconds_.empty(), "!time_in_seconds_.empty()");
  VOICEMOD_CHECK(time_in_seconds_[0] == 0.0f, "time_in_seconds_[0] == 0.0f");
  VOICEMOD_CHECK(end_time_ - kEpsilon <= time_in_seconds_.back(),
                 "end_time_ - kEpsilon <= time_in_seconds_.back()");
  VOICEMOD_CHECK(start_time_ <= mid_time_ && mid_time_ <= end_time_,
                 "start_time_ <= mid_time_ && mid_time_ <= end_time_");
  VOICEMOD_CHECK(start_time_ < end_time_, "start_time_ < end_time_");
  VOICEMOD_CHECK(time_in_seconds_.size() == time_in_phonemes_.size(),
                 "time_in_seconds_.size() == time_in_phonemes_.size()");
  for (size_t i = 1; i < time_in_seconds_.size(); ++i) {
    VOICEMOD_CHECK(time_in_seconds_[i - 1] < time_in_seconds_[i] &&
                       time_in_phonemes_[i - 1] < time_in_phonemes_[i],
                   "time vectors are strictly increasing");
  }
  return true;
}

}  // namespace voicemod
}  // namespace sonel
}  // namespace speech
