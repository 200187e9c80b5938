// The compilation of the factor tracks of the voice-modification interface:
// span and item prosody models, span factors, explicit and random factors,
// their combination and constraints, and the output per unit.
#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>

#include "speech/sonel/engine/common/core/logger.h"
#include "speech/sonel/engine/dsp/core/numeric_utils.h"
#include "speech/sonel/engine/dsp/core/spectral_envelope.h"
#include "speech/sonel/engine/ling_arch/linguistic_utterance.h"
#include "speech/sonel/engine/unit_selection/dsp/voice_modification_interface.h"
#include "speech/sonel/engine/unit_selection/dsp/voicemod_diagnostics.h"
#include "speech/sonel/engine/unit_selection/dsp/voicemod_utils.h"

namespace speech {
namespace sonel {
namespace voicemod {

using internal::DeepestFirst;
using internal::DeepestLast;
using internal::Floats;
using internal::NameOf;
using internal::Number;
using internal::SetFloats;
using internal::SetNumber;
using internal::StartsWith;
using internal::SubMap;

namespace {

// Factors whose contributions are summed. ModulateModificationFactors multiplies those of the
// other factors.
bool IsAdditive(const std::string& factor) {
  return factor == "jitter" || factor == "shimmer" || factor == "secpulse";
}

// Formats parameters for error messages, separated by single spaces.
std::string Join(const std::vector<float>& values) {
  std::ostringstream out;
  for (size_t i = 0; i < values.size(); ++i) out << (i ? " " : "") << values[i];
  return out.str();
}

// The keys of the map in byte order (the map's own order is its hashing's).
std::vector<std::string> SortedKeys(const TreeMap& map) {
  // The keys are copied, so callers may erase entries from the map while they walk the result.
  // Byte order puts span_10 before span_2.
  std::vector<std::string> keys;
  for (const auto& entry : map.entries()) keys.push_back(entry.first);
  std::sort(keys.begin(), keys.end());
  return keys;
}

}  // namespace

// The steps depend on their order. Speaking rates are translated while spans still sit on their
// items, and spans are then moved to phonemes and collected with times. Models run next, since
// they steer the prosody reached so far towards a target; explicit and random factors are then
// applied on top, level by level. Limits come last, on the combined tracks.
bool VoiceModificationInterface::CompileVoiceModificationFactorsToSpecification(
    LinguisticUtterance* utt) {
  if (diagnostics_) {
    // Writes nothing in this build: its failure does not stop compilation.
    voicemod_diagnostics::SaveLinguisticUtteranceToWavesurferTranscriptionLabelFiles(
        *utt, "diagnostics_utt");
  }
  // From the largest level to the smallest. kLevels names the same levels by the same index.
  LinguisticStream* streams[] = {utt->phrases(), utt->words(), utt->syllables(),
                                 utt->phonemes()};
  static const char* const kLevels[] = {"phrase", "word", "syllable", "phoneme"};
  for (LinguisticStream* stream : streams) {
    VOICEMOD_CHECK(TranslateAdvancedVoicemodInstructions(stream),
                   "TranslateAdvancedVoicemodInstructions(stream)");
  }
  for (LinguisticStream* stream : streams) {
    PropagateCommandsToSpecificationStream(stream);
    PropagateSpansToPhonemeStream(stream);
  }
  TreeMap spans;
  VOICEMOD_CHECK(CollectSpansFromPhonemeStream(*utt->phonemes(), &spans),
                 "CollectSpansFromPhonemeStream(utt.Phoneme(), &span_collection)");
  if (diagnostics_) SONEL_INFO("Span Collection: %s\n", spans.ToString().c_str());
  // Gathers one track per factor over the whole utterance; every later step multiplies into it,
  // adds to it or limits it.
  FactorMap modulated;
  // A failed model has logged why; compilation goes on without it.
  ProcessAndUpdateModelFactorsFromSpan(&spans, &modulated);
  for (int i = 0; i < 4; ++i) {
    // The result is not checked: a failing model ends the models of its own level, and the next
    // level still runs.
    ProcessAndUpdateModelFactorsFromStream(*streams[i], kLevels[i], &modulated);
  }
  for (int i = 0; i < 4; ++i) {
    // Each level is interpolated on its own before it is combined, so knots of a word and of its
    // syllables do not mix in one track.
    Modifications modifications;
    VOICEMOD_CHECK(ExtractModificationFactors(*streams[i], &modifications),
                   "ExtractModificationFactors(stream, &modifications)");
    FactorMap interpolated;
    VOICEMOD_CHECK(InterpolateModificationFactors(modifications, true, &interpolated),
                   "InterpolateModificationFactors(modifications, true, &interpolated)");
    ModulateModificationFactors(interpolated, &modulated);
    if (diagnostics_) {
      voicemod_diagnostics::SaveModificationFactors(
          interpolated, std::string("diagnostics_utt.") + kLevels[i]);
    }
  }
  // The limits apply to the product of all levels, so two factors that are each within them can
  // still be cut together.
  if (voicemod_params_ != nullptr) ConstrainModificationFactors(&modulated);
  if (diagnostics_) voicemod_diagnostics::SaveModificationFactors(modulated, "diagnostics_utt.all");
  return PropagateModificationFactorsToSpecificationStream(modulated, kFactorSamplingStep,
                                                           utt->specifications());
}

// Replaces a span's `words_per_minute` by an equivalent `dur` factor. Spans without a readable
// rate are skipped.
bool VoiceModificationInterface::TranslateAdvancedVoicemodInstructions(
    LinguisticStream* stream) const {
  for (LinguisticItem* item = stream->head(); item != nullptr; item = item->next()) {
    TreeMap* map = SubMap(item, kVoicemod);
    if (map == nullptr) continue;
    for (const std::string& key : SortedKeys(*map)) {
      if (!StartsWith(key, "span_")) continue;
      TreeMap* span = SubMap(*map, key);
      float wanted = 0;
      // The rate may be a single number or a list; of a list the first value counts. The nominal
      // rate below is read in the same way.
      if (span == nullptr || !Number(*span, "words_per_minute", &wanted)) {
        std::vector<float> values;
        if (span == nullptr || !Floats(span->GetVal("words_per_minute"), &values) ||
            values.empty()) {
          continue;
        }
        wanted = values[0];
      }
      if (diagnostics_) {
        SONEL_INFO("translating [%s]: %s\n", NameOf(item).c_str(), map->ToString().c_str());
      }
      float nominal = 0;
      std::vector<float> nominal_values;
      if (!Number(*voicemod_params_, "words_per_minute", &nominal) &&
          Floats(voicemod_params_->contains("words_per_minute")
                     ? voicemod_params_->GetVal("words_per_minute")
                     : nullptr,
                 &nominal_values) &&
          !nominal_values.empty()) {
        nominal = nominal_values[0];
      }
      VOICEMOD_CHECK(nominal > 0 && wanted > 0, "voicemod_params_->contains(\"words_per_minute\")");
      // A span's remaining keys are later taken as factors with {time, value} pairs, so the rate
      // must not stay among them.
      span->Erase("words_per_minute");
      // A faster rate than the nominal one shortens the span.
      const float dur = nominal / wanted;
      // Two knots with the same value hold the factor level across the span. With a nominal rate
      // of 150 and a wanted rate of 200, `dur` is 0.75.
      SetFloats(span, "dur", {0.01f, dur, 0.99f, dur});
    }
  }
  return true;
}

// Moves each item's command down to the item that DeepestLast finds below it.
bool VoiceModificationInterface::PropagateCommandsToSpecificationStream(
    LinguisticStream* stream) const {
  for (LinguisticItem* item = stream->head(); item != nullptr; item = item->next()) {
    TreeMap* map = SubMap(item, kVoicemod);
    const TreeMap* command = map != nullptr ? SubMap(*map, "command") : nullptr;
    if (command == nullptr) continue;
    LinguisticItem* target = DeepestLast(item);
    // Merging lets commands from several levels meet on one target. The caller goes from phrases
    // down to phonemes, so those of the larger levels arrive first.
    if (target != item) target->features().add(kVoicemodCommand)->Merge(*command);
    // `command` points into this map, so it is erased after the merge. Left in place, it would
    // turn up among the keys read as factors.
    map->Erase("command");
  }
  return true;
}

// Moves span entries from any level to the phonemes where they start or end, so
// CollectSpansFromPhonemeStream can time them all by one clock.
bool VoiceModificationInterface::PropagateSpansToPhonemeStream(LinguisticStream* stream) const {
  for (LinguisticItem* item = stream->head(); item != nullptr; item = item->next()) {
    TreeMap* map = SubMap(item, kVoicemod);
    if (map == nullptr) continue;
    for (const std::string& key : SortedKeys(*map)) {
      const TreeMap* span = SubMap(*map, key);
      if (!StartsWith(key, "span_") || span == nullptr) continue;
      // An entry with `end` goes to the last leaf below the item, another to the first. A span
      // opened on one word and closed on a later one thus covers both words whole.
      LinguisticItem* leaf = span->contains("end") ? DeepestLast(item) : DeepestFirst(item);
      // The leaves lie one level below the phonemes, hence the step up to the parent.
      LinguisticItem* phoneme = leaf != nullptr ? leaf->parent() : nullptr;
      if (phoneme != nullptr && leaf != item) {
        phoneme->features().add("voicemod_span")->add(key)->Merge(*span);
      }
      // Erased after the merge, because `span` points into this map.
      map->Erase(key);
    }
    // An emptied map is removed, so that later passes find no factors on this item.
    if (map->size() == 0) item->features().Erase(kVoicemod);
  }
  return true;
}

// Joins the entries of each span name into one map with its start and end in seconds, adding up
// phoneme durations from 0.
bool VoiceModificationInterface::CollectSpansFromPhonemeStream(const LinguisticStream& phonemes,
                                                               TreeMap* spans) const {
  spans->Clear();
  float t = 0;
  for (const LinguisticItem* p = phonemes.head(); p != nullptr; p = p->next()) {
    float duration = 0;
    // Missing durations fail softly (the preparation writes them all).
    VOICEMOD_CHECK(Number(p->features(), "duration", &duration), "phoneme.contains(\"duration\")");
    const TreeMap* own = SubMap(p, "voicemod_span");
    if (own != nullptr) {
      for (const std::string& key : SortedKeys(*own)) {
        const TreeMap* entry = SubMap(*own, key);
        if (entry == nullptr) continue;
        // Has to be asked before add() creates the entry, otherwise no span would receive a start
        // time.
        const bool first = !spans->contains(key);
        TreeMap* span = spans->add(key);
        if (first) SetNumber(span, "start_time", t);
        span->Merge(*entry);
        // Rewritten at each phoneme that carries the span, so the last one decides. With phonemes
        // of 0.1, 0.2 and 0.1 s and span_0 on the first and third, the span runs from 0 to 0.4.
        SetNumber(span, "end_time", t + duration);
      }
    }
    // Phonemes without a span move the clock as well.
    t += duration;
  }
  return true;
}

// Turns each collected span into factor tracks. A faulty span stops the work with false, but what
// earlier spans added to `modulated` remains.
bool VoiceModificationInterface::ProcessAndUpdateModelFactorsFromSpan(TreeMap* spans,
                                                                      FactorMap* modulated) {
  const int count = spans->size();
  for (int i = 0; i < count; ++i) {
    // Names are built by counting from 0, so span_0 followed by span_2 fails at index 1.
    const std::string name = "span_" + std::to_string(i);
    TreeMap* span = SubMap(*spans, name);
    if (span == nullptr) {
      SONEL_ERROR(
          "ProcessAndUpdateModelFactorsFromSpan: span name `%s` does not exist. Spans should be "
          "given in sequence: span_0, span_1, etc. span_collection = %s",
          name.c_str(), spans->ToString().c_str());
      return false;
    }
    if (!span->contains("end")) {
      SONEL_ERROR(
          "ProcessAndUpdateModelFactorsFromSpan: incorrect span `%s`:a span definition should "
          "always contain the corresponding `span_*.end`. span = %s",
          name.c_str(), span->ToString().c_str());
      return false;
    }
    // These members carry the time range to the model functions, which take no range as an
    // argument. They must be set before UpdateModificationsFromModel is called.
    Number(*span, "start_time", &start_time_);
    Number(*span, "end_time", &end_time_);
    // A span has no stored midpoint, so the centre stands in for it.
    mid_time_ = (start_time_ + end_time_) / 2;
    // With the bookkeeping keys gone, whatever is left is a factor or a model.
    span->Erase("start_time");
    span->Erase("end_time");
    span->Erase("end");
    if (span->size() == 0) {
      SONEL_ERROR(
          "ProcessAndUpdateModelFactorsFromSpan: incorrect span `%s`:a span definition should "
          "contain at least one factor. span = %s",
          name.c_str(), span->ToString().c_str());
      return false;
    }
    for (const std::string& key : SortedKeys(*span)) {
      std::vector<float> params;
      Floats(span->GetVal(key), &params);
      if (StartsWith(key, "model_")) {
        if (!UpdateModificationsFromModel(key, params, modulated)) {
          SONEL_ERROR("ProcessAndUpdateModelFactorsFromSpan: Error occurred during processing "
                      "factor `%s`",
                      key.c_str());
          return false;
        }
        continue;
      }
      if (params.empty() || params.size() % 2 != 0) {
        SONEL_ERROR(
            "ProcessAndUpdateModelFactorsFromSpan: factor `%s` should have an even number of "
            "parameters ({time, value} pairs). %s = %s",
            key.c_str(), key.c_str(), Join(params).c_str());
        return false;
      }
      const float neutral = GetNeutralFactorValue(key);
      Modifications knots;
      std::vector<float>& times = knots.time[key];
      std::vector<float>& values = knots.factor[key];
      // Neutral knots 1 ms outside the span bring the factor back to no effect, so it does not
      // spread over the rest of the utterance.
      times.push_back(start_time_ - 0.001f);
      values.push_back(neutral);
      for (size_t j = 0; j + 1 < params.size(); j += 2) {
        // Times are fractions of the span: 0.25 in a span from 1 to 3 s is 1.5 s.
        times.push_back(start_time_ + (end_time_ - start_time_) * params[j]);
        values.push_back(params[j + 1]);
      }
      times.push_back(end_time_ + 0.001f);
      values.push_back(neutral);
      FactorMap interpolated;
      // False selects linear interpolation between the knots.
      VOICEMOD_CHECK(InterpolateModificationFactors(knots, false, &interpolated),
                     "InterpolateModificationFactors( tmp_treemap, false, "
                     "&interpolated_modifications)");
      ModulateModificationFactors(interpolated, modulated);
    }
  }
  return true;
}

// Applies the `model_` keys stored on the items of one level. The first failing model ends the
// pass, and earlier changes to `modulated` stay.
bool VoiceModificationInterface::ProcessAndUpdateModelFactorsFromStream(
    const LinguisticStream& stream, const char* level, FactorMap* modulated) {
  float t = 0;
  for (const LinguisticItem* item = stream.head(); item != nullptr; item = item->next()) {
    float duration = 0;
    if (!Number(item->features(), "duration", &duration)) {
      SONEL_WARN("%s: Duration not found in item \"%s\"!", level, NameOf(item).c_str());
      // An item without a duration counts as 10 ms, so the pass can go on with times that still
      // increase.
      duration = 0.01f;
    }
    // Half the duration is the default; a stored midpoint replaces it.
    float mid = duration / 2;
    Number(item->features(), "duration_midpoint", &mid);
    // The clock and the range are updated before items without factors are skipped, so the times
    // of later items stay right.
    start_time_ = t;
    mid_time_ = t + mid;
    end_time_ = t + duration;
    t += duration;
    const TreeMap* map = SubMap(item, kVoicemod);
    if (map == nullptr) continue;
    for (const std::string& key : SortedKeys(*map)) {
      if (!StartsWith(key, "model_")) continue;
      std::vector<float> params;
      Floats(map->GetVal(key), &params);
      if (!UpdateModificationsFromModel(key, params, modulated)) {
        SONEL_ERROR(
            "ProcessAndUpdateModelFactorsFromStream: Error occurred during processing factor "
            "`%s`",
            key.c_str());
        return false;
      }
    }
  }
  return true;
}

// Splits a key such as `model_f0_mean` into its factor, `f0`, and its model type, `mean`, and
// applies the model to the track of that factor.
bool VoiceModificationInterface::UpdateModificationsFromModel(const std::string& key,
                                                              const std::vector<float>& params,
                                                              FactorMap* modulated) {
  // The last parameter is the residual scale, so a model needs at least one more in front of it.
  if (params.size() < 2) {
    SONEL_ERROR(
        "UpdateModificationsFromModel: at least 2 factor model parameters should be provided for "
        "`%s` (general format is [ params, residual_scale ])",
        key.c_str());
    return false;
  }
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(key);
  while (std::getline(in, part, '_')) parts.push_back(part);
  // Exactly three parts are accepted, so a model type cannot contain an underscore.
  if (parts.size() != 3 || parts[0] != "model") {
    SONEL_ERROR(
        "VoiceModificationInterface:ProcessAndUpdateModelFactors: unsupported factor name `%s`; "
        "try something like `model_f0_mean`",
        key.c_str());
    return false;
  }
  std::vector<float>& track = (*modulated)[parts[1]];
  // A new track starts at 1, no change, with one value per pitch frame.
  if (track.empty()) track.assign(pitch_.size(), 1.0f);
  return EstimateModificationFactorsFromModel(parts[1], parts[2], params, &track);
}

// Fetches the source contour, a model of it and a target model, then changes the track so that the
// contour follows the target. The last parameter scales how much of the deviation from the source
// model survives: 0 gives the bare target, 1 keeps the full deviation.
bool VoiceModificationInterface::EstimateModificationFactorsFromModel(
    const std::string& factor, const std::string& type, const std::vector<float>& params,
    std::vector<float>* track) {
  const int length = static_cast<int>(track->size());
  std::vector<float> source(length), source_model(length), target_model(length);
  int start = 0, end = 0;
  if (factor == "f0") {
    if (!ComputePitchModel(type, params, &start, &end, &source, &source_model, &target_model)) {
      return false;
    }
  } else if (factor == "dur") {
    if (!ComputeDurationModel(type, params, &start, &end, &source, &source_model,
                              &target_model)) {
      return false;
    }
  } else {
    SONEL_ERROR(
        "EstimateModificationFactorsFromModel: Unsupported factor name `%s`. Please use one of "
        "the following: `f0`, `dur`",
        factor.c_str());
    return false;
  }
  const float r = params.back();
  // The range is checked before the loop because it indexes the track and the three contours
  // directly.
  if (start < 0 || start >= length) {
    SONEL_ERROR("Invalid start_frame_index, %f < %f", static_cast<double>(start),
                static_cast<double>(length));
    return false;
  }
  // The frames run up to end - 1, so a model may end at the last frame.
  if (end < start || end > length) {
    SONEL_ERROR("Invalid end_frame_index, %f < %f < %f", static_cast<double>(start),
                static_cast<double>(end), static_cast<double>(length));
    return false;
  }
  if (static_cast<int>(source_model.size()) != length ||
      static_cast<int>(target_model.size()) != length) {
    SONEL_ERROR("Incorrect source model");
    return false;
  }
  std::vector<float>& f = *track;
  for (int i = start; i < end; ++i) {
    if (factor == "f0") {
      // Unvoiced frames have minus infinity as log pitch and keep their factor. The second test
      // protects the logarithm below.
      if (std::isfinite(source[i]) && f[i] > 0) {
        // Log pitch as it stands after the factors applied so far, not the recorded one.
        const float c = source[i] + std::log(f[i]);
        // For a source mean of 100 Hz, a target of 200 Hz and a frame at 110 Hz with factor 1, a
        // scale of 1 gives 220 Hz, a factor of 2. A scale of 0 gives 200 Hz, a factor of about
        // 1.82.
        f[i] *= std::exp(target_model[i] - c + (c - source_model[i]) * r);
      }
    } else {
      // Durations are handled in seconds, without logarithms. For 0.2 s with an earlier factor of
      // 1.5, a target of 0.1 s and a scale of 0.5, c is 0.3, the new length is 0.1 + 0.05 = 0.15
      // s, and the factor becomes 0.75.
      const float c = f[i] * source[i];
      if (c > 0) f[i] *= (target_model[i] + (c - source_model[i]) * r) / c;
    }
  }
  return true;
}

// Maps a position counted in phonemes to a fraction of the current time range. It goes from
// seconds to phonemes, moves along there, and comes back to seconds, so phonemes of unequal length
// are respected. Counting starts at 1, which is the start of the range.
float VoiceModificationInterface::ConvertPhonemeToUniformRelativeTime(float position) {
  const float start_phoneme = seconds_to_phonemes_.Interpolate(start_time_);
  const float seconds = phonemes_to_seconds_.Interpolate(start_phoneme + position - 1);
  return (seconds - start_time_) / (end_time_ - start_time_);
}

// Splits {position, f0} pairs into two lists with positions as fractions of the range. `pairs` is
// passed separately because a residual scale may follow: 7 parameters hold 3 pairs and the scale.
bool VoiceModificationInterface::PitchTargetTimes(const std::vector<float>& params,
                                                  size_t pairs, bool phoneme_addressing,
                                                  std::vector<float>* times,
                                                  std::vector<float>* f0) {
  times->clear();
  f0->clear();
  const float last_phoneme = time_in_phonemes_.empty() ? 0 : time_in_phonemes_.back();
  for (size_t j = 0; j < pairs; ++j) {
    const float position = params[2 * j];
    VOICEMOD_CHECK(position >= 0, "time >= 0");
    // The upper bound depends on the unit of the position: the last phoneme coordinate, or 1 for a
    // fraction.
    VOICEMOD_CHECK(phoneme_addressing ? position <= last_phoneme : position <= 1,
                   phoneme_addressing ? "time <= time_in_phonemes_.back()" : "time <= 1");
    times->push_back(phoneme_addressing ? ConvertPhonemeToUniformRelativeTime(position)
                                        : position);
    f0->push_back(params[2 * j + 1]);
  }
  return true;
}

// Fills the log pitch contours for the range in start_time_, mid_time_ and end_time_, which the
// caller must have set. False means that the model cannot be applied.
bool VoiceModificationInterface::ComputePitchModel(const std::string& type,
                                                   const std::vector<float>& params, int* start,
                                                   int* end, std::vector<float>* source,
                                                   std::vector<float>* source_model,
                                                   std::vector<float>* target_model) {
  VOICEMOD_CHECK(SanityCheckSourceProsody(), "SanityCheckSourceProsody()");
  const int frames = static_cast<int>(pitch_.size());
  // Trims both edges of the range by 15 % of the half next to them, at most 20 ms: a half of 0.1 s
  // loses 15 ms, a half of 0.2 s loses the full 20 ms.
  const float a = std::min(0.15f * (mid_time_ - start_time_), 0.02f);
  const float b = std::min(0.15f * (end_time_ - mid_time_), 0.02f);
  *start = std::max(0, static_cast<int>((start_time_ + a) * 200));
  *end = std::min(frames - 1, static_cast<int>((end_time_ - b) * 200));
  source->resize(frames);
  // Unvoiced frames become minus infinity, which the isfinite tests here and in the caller sort
  // out.
  for (int i = 0; i < frames; ++i) {
    (*source)[i] = pitch_[i] > 0 ? std::log(pitch_[i]) : -std::numeric_limits<float>::infinity();
  }
  source_model->assign(frames, 0.0f);
  target_model->assign(frames, 0.0f);
  // Trimming and clamping to the track can leave a range that ends before it starts.
  if (*end < *start) return false;
  // At least 1, since a range of one frame would otherwise divide by zero.
  const float span = static_cast<float>(std::max(1, *end - *start));
  if (type == "mean") {
    double sum = 0;
    int count = 0;
    for (int i = *start; i <= *end; ++i) {
      if (std::isfinite((*source)[i])) {
        // The mean is taken over logarithms, so 100 and 400 Hz average to 200 Hz, not 250.
        sum += (*source)[i];
        ++count;
      }
    }
    // A range without voiced frames has no mean to move.
    if (count == 0) return false;
    const float m = static_cast<float>(sum / count);
    const float p0 = params[0];
    float target;
    // A target of 0 keeps the source's own mean, so the residual scale alone acts: below 1 it
    // flattens the contour around the mean, above 1 it widens it.
    if (p0 == 0) {
      target = m;
    } else if (p0 >= kMinAcceptablePitch && p0 <= kMaxAcceptablePitch) {
      target = std::log(p0);
    } else {
      SONEL_ERROR(
          "incorrect model parameter %.3f was given to target constant f0 contour (model: "
          "`mean`). Target f0 values should be in [ %.1f, %.1f ]. Recovering: ignoring the "
          "corresponding f0 modification.",
          static_cast<double>(p0), static_cast<double>(kMinAcceptablePitch),
          static_cast<double>(kMaxAcceptablePitch));
      return false;
    }
    // Both models are flat, so the residual in the caller is the distance from the mean.
    source_model->assign(frames, m);
    target_model->assign(frames, target);
    return true;
  }
  const bool phonemes = type.find("WithPhonemeAddressing") != std::string::npos;
  if (type == "piecewiselinear" || type == "piecewiselinearWithPhonemeAddressing") {
    // Pairs plus one residual scale make an odd count.
    VOICEMOD_CHECK(params.size() % 2 == 1, "parameters.size() % 2 == 1");
    std::vector<float> times, f0;
    if (!PitchTargetTimes(params, params.size() / 2, phonemes, &times, &f0)) return false;
    int zeros = 0;
    for (float v : f0) {
      if (v == 0) {
        ++zeros;
        continue;
      }
      VOICEMOD_CHECK(v >= kMinAcceptablePitch, "f0 >= kMinAcceptablePitch");
      VOICEMOD_CHECK(v <= kMaxAcceptablePitch, "f0 <= kMaxAcceptablePitch");
    }
    if (zeros > 0 && zeros < static_cast<int>(f0.size())) {
      SONEL_ERROR(
          "zero value(s) were given to target piecewise f0 contour. This is either an error or an "
          "incorrect attempt to use the source model as the target model. To evoke the latter, "
          "set all values to zero. Recovering: ignoring the corresponding f0 modification.");
      return false;
    }
    std::vector<float> x, y, fitted;
    for (int i = *start; i <= *end; ++i) {
      x.push_back((i - *start) / span);
      y.push_back((*source)[i]);
    }
    // Not available in this build: the model always ends here.
    VOICEMOD_CHECK(sigmod::PiecewiseLinearRegressionEstimationSecure(x, y, times, &fitted),
                   "sigmod::PiecewiseLinearRegressionEstimationSecure(x, y, knots, &values)");
    return false;
  }
  if (type == "CopyCat" || type == "CopyCatWithPhonemeAddressing") {
    // Here the parameters are read entirely as {position, f0} pairs, so their count is even.
    VOICEMOD_CHECK(params.size() % 2 == 0, "parameters.size() % 2 == 0");
    std::vector<float> times, f0;
    if (!PitchTargetTimes(params, params.size() / 2, phonemes, &times, &f0)) return false;
    for (float& v : f0) {
      VOICEMOD_CHECK(v >= kMinAcceptablePitch && v <= kMaxAcceptablePitch,
                     "f0 >= kMinAcceptablePitch && f0 <= kMaxAcceptablePitch");
      // Replaced in place by the logarithm, so the target runs in a straight line in log pitch
      // between two points, not in Hz.
      v = std::log(v);
    }
    Linear target;
    VOICEMOD_CHECK(target.Initialize(times, f0), "interpolator.Initialize(times, log_f0)");
    *source_model = *source;
    // Each frame is looked up by its fraction of the trimmed range, from 0 at the first frame to 1
    // at the last.
    for (int i = *start; i <= *end; ++i) (*target_model)[i] = target.Interpolate((i - *start) / span);
    return true;
  }
  SONEL_ERROR("unknown model-type for f0 contour: %s", type.c_str());
  return false;
}

// Describes the whole item or span by its length, so every frame gets the same value. Unlike the
// pitch model it does not trim the range. Types other than `mean` are refused, and the callers log
// the failure.
bool VoiceModificationInterface::ComputeDurationModel(const std::string& type,
                                                      const std::vector<float>& params,
                                                      int* start, int* end,
                                                      std::vector<float>* source,
                                                      std::vector<float>* source_model,
                                                      std::vector<float>* target_model) const {
  if (type != "mean") return false;
  *start = static_cast<int>(start_time_ * 200);
  *end = static_cast<int>(end_time_ * 200);
  source->assign(source->size(), end_time_ - start_time_);
  source_model->assign(source->size(), end_time_ - start_time_);
  // The target is given in milliseconds: 120 becomes 0.12 s.
  target_model->assign(source->size(), params[0] * 0.001f);
  return true;
}

// Draws a factor on an even grid around 1. The level sets how many steps it may move to either
// side, and `scale` sets the size of a step.
float VoiceModificationInterface::RandomProsodyFormula(float level, float scale, bool decibel) {
  if (level < 0) {
    SONEL_WARN("RandomProsodyFormula: max_level should be non-negative (%d)",
               static_cast<int>(level));
    // A negative level is reported and used with its sign dropped.
    level = -level;
  }
  const float n = std::floor(level + 0.5f);
  const float u = static_cast<float>(random_.Next() >> 16) / 32767.0f - 0.5f;
  // With n = 2, a `u` of -0.5 gives k = 0 and one just below 0.5 gives k = 4. The factor then lies
  // between 1 - 2 * scale and 1 + 2 * scale, from 0.9 to 1.1 for a scale of 0.05.
  const float k = std::floor((n + 0.5f) * (1 + 2 * u));
  const float v = 1 + (k - n) * scale;
  if (decibel) return std::pow(10.0f, 0.05f * v);
  // The limits 0.2 and 3 hold for this linear form; the decibel form above returns without them.
  return std::max(0.2f, std::min(3.0f, v));
}

// Appends one random value for a `random_` key, repeated for each knot. A false result means an
// unknown factor and leaves `values` as it was, so the caller can fill in neutral ones.
bool VoiceModificationInterface::SetRandomFactor(const std::string& key,
                                                 const std::vector<float>& params,
                                                 std::vector<float>* values) {
  // Drops the 7 characters of `random_`.
  const std::string factor = key.substr(7);
  // In a list of pairs the value of the first pair is the level; the others are not read.
  const float level = params.size() == 1 ? params[0] : params[1];
  // One value per {time, value} pair, to keep the value list as long as the list of times. All of
  // them come from a single draw, so the factor stays level inside the item.
  const size_t copies = params.size() == 1 ? 1 : params.size() / 2;
  float value;
  if (factor == "f0") {
    value = RandomProsodyFormula(level, 0.05f, false);
  } else if (factor == "dur") {
    value = RandomProsodyFormula(level, 0.1f, false);
  } else if (factor == "power") {
    value = RandomProsodyFormula(level, 0.5f, true);
  } else if (factor == "secpulse") {
    // Subtracting 1 centres the value on 0, as suits a factor that is added.
    value = std::max(-0.5f, std::min(0.5f, RandomProsodyFormula(level, 0.02f, false) - 1));
  } else if (factor == "jitter" || factor == "shimmer") {
    // The distance from 1 is never negative, and it is capped at 0.5.
    value = std::min(0.5f, std::fabs(1 - RandomProsodyFormula(level, 0.02f, false)));
  } else {
    return false;
  }
  values->insert(values->end(), copies, value);
  return true;
}

// Collects, for each factor key, the knots of a whole stream in seconds. Values and times grow in
// step, because InterpolateModificationFactors refuses lists of different length.
bool VoiceModificationInterface::ExtractModificationFactors(const LinguisticStream& stream,
                                                            Modifications* out) {
  float t = 0, previous = 0;
  for (const LinguisticItem* item = stream.head(); item != nullptr; item = item->next()) {
    float duration = 0, next = 0;
    // Missing durations fail softly (the preparation writes them all).
    VOICEMOD_CHECK(Number(item->features(), "duration", &duration), "item.contains(\"duration\")");
    if (item->next() != nullptr) Number(item->next()->features(), "duration", &next);
    // The neutral knots lie just inside the neighbouring items, 10 % of their length away but at
    // most 10 ms. A previous item of 0.05 s gives 5 ms; at the ends of the stream the distance is
    // 0.
    const float a = std::min(0.1f * previous, 0.01f);
    const float b = std::min(0.1f * next, 0.01f);
    const TreeMap* map = SubMap(item, kVoicemod);
    if (map != nullptr && map->size() > 0) {
      float mid = 0;
      Number(item->features(), "duration_midpoint", &mid);
      const TreeMap* before = SubMap(item->prev(), kVoicemod);
      const TreeMap* after = SubMap(item->next(), kVoicemod);
      // The fixed key order also fixes the order in which random factors draw from `random_`.
      for (const std::string& key : SortedKeys(*map)) {
        std::vector<float> p;
        // Models were already applied by ProcessAndUpdateModelFactorsFromStream.
        if (StartsWith(key, "model_") || !Floats(map->GetVal(key), &p) || p.empty()) continue;
        // A single value becomes a level stretch from 10 % to 90 % of the item.
        if (p.size() == 1) p = {0.1f, p[0], 0.9f, p[0]};
        if (p.size() % 2 != 0) {
          SONEL_ERROR("ExtractModificationFactors: factor `%s` of item `%s` has an odd number of "
                      "parameters (%d)",
                      key.c_str(), NameOf(item).c_str(), static_cast<int>(p.size()));
          // Leaves the keys of this item that follow in byte order unread as well; the next item
          // goes on as usual.
          break;
        }
        // If the neighbour has the same key, no neutral knot is set between them, and the track
        // passes from one item's value straight to the other's.
        const bool has_prev = before != nullptr && before->contains(key);
        const bool has_next = after != nullptr && after->contains(key);
        const float neutral = GetNeutralFactorValue(key);
        std::vector<float>& values = out->factor[key];
        std::vector<float>& times = out->time[key];
        if (!has_prev) {
          values.push_back(neutral);
          times.push_back(t - a);
        }
        if (StartsWith(key, "random_")) {
          // The neutral values keep the lists equally long when the random factor is unknown.
          if (!SetRandomFactor(key, p, &values)) values.insert(values.end(), p.size() / 2, neutral);
        } else {
          for (size_t j = 1; j < p.size(); j += 2) values.push_back(p[j]);
        }
        for (size_t j = 0; j < p.size(); j += 2) {
          const float r = p[j];
          float time;
          // Without a midpoint the position is a plain fraction of the item. With one, 0.5 falls
          // on the midpoint and each half is stretched separately: for a duration of 0.2 s and a
          // midpoint of 0.05 s, 0.25 falls at 0.025 s and 0.75 at 0.125 s.
          if (mid == 0) {
            time = t + r * duration;
          } else if (r > 0.5f) {
            time = t + mid + (r - 0.5f) * 2 * (duration - mid);
          } else {
            time = t + r * 2 * mid;
          }
          times.push_back(time);
        }
        if (!has_next) {
          values.push_back(neutral);
          times.push_back(t + duration + b);
        }
      }
    }
    previous = duration;
    t += duration;
  }
  return true;
}

// Turns the knots of each factor into a track with one value per pitch frame. The first factor
// that fails ends the work, leaving `out` with the tracks made so far.
bool VoiceModificationInterface::InterpolateModificationFactors(
    const Modifications& modifications, bool voicemod_policy, FactorMap* out) const {
  out->clear();
  for (const auto& entry : modifications.factor) {
    const std::vector<float>& values = entry.second;
    const auto found = modifications.time.find(entry.first);
    const std::vector<float> empty;
    const std::vector<float>& times = found != modifications.time.end() ? found->second : empty;
    if (times.size() != values.size()) {
      SONEL_ERROR("Time/Factor(%s) vector sizes differ (%d != %d)", entry.first.c_str(),
                  static_cast<int>(times.size()), static_cast<int>(values.size()));
      SONEL_ERROR("Error: !(sigmod::Interpolate(time, factor, 0.0, step, &track))");
      return false;
    }
    // Working copies, because the duplicate times are repaired in place and the input is const.
    std::vector<float> x = times, y = values;
    sigmod::FixDuplicateXAxisEntries(&x, &y);
    std::vector<float>& track = (*out)[entry.first];
    track.assign(pitch_.size(), GetNeutralFactorValue(entry.first));
    // The policy picks the interpolator: the voicemod one for factors on items, the linear one for
    // spans.
    const bool ok =
        voicemod_policy
            ? sigmod::Interpolate<float, sigmod::InterpolatorVoicemod<float>>(
                  x, y, 0.0f, kFactorSamplingStep, &track)
            : sigmod::Interpolate<float, sigmod::InterpolatorLinear<float>>(
                  x, y, 0.0f, kFactorSamplingStep, &track);
    if (!ok) {
      SONEL_ERROR("Error: !(sigmod::Interpolate(time, factor, 0.0, step, &track))");
      return false;
    }
  }
  return true;
}

// Combines tracks frame by frame into `target`. Contributions of 1.2 and 0.5 to `f0` give 0.6,
// while 0.1 and 0.05 of `jitter` give 0.15.
void VoiceModificationInterface::ModulateModificationFactors(const FactorMap& source,
                                                             FactorMap* target) {
  for (const auto& entry : source) {
    // `random_f0` acts on the same track as `f0`, so the prefix is dropped before the lookup.
    const std::string factor =
        StartsWith(entry.first, "random_") ? entry.first.substr(7) : entry.first;
    auto found = target->find(factor);
    // The first contribution to a factor is taken over as it is.
    if (found == target->end()) {
      (*target)[factor] = entry.second;
      continue;
    }
    std::vector<float>& t = found->second;
    const bool additive = IsAdditive(factor);
    // Stops at the shorter of the two tracks.
    for (size_t i = 0; i < entry.second.size() && i < t.size(); ++i) {
      t[i] = additive ? t[i] + entry.second[i] : t[i] * entry.second[i];
    }
  }
}

// Brings tracks that leave their limits back by clipping, by companding, or by both in that order.
// Without a `constrains` map nothing is limited.
void VoiceModificationInterface::ConstrainModificationFactors(FactorMap* factors) const {
  const TreeMap* constraints =
      voicemod_params_ != nullptr ? SubMap(*voicemod_params_, "constrains") : nullptr;
  if (constraints == nullptr) return;
  for (auto& entry : *factors) {
    std::vector<float>& f = entry.second;
    if (f.empty()) continue;
    // Limits that hold when neither the common settings nor the factor's own give others.
    float max = 2.0f, min = 0.5f;
    bool clipping = false;
    std::string companding;
    const auto read = [&](const TreeMap& map) {
      Number(map, "max_factor", &max);
      Number(map, "min_factor", &min);
      float flag = 0;
      if (Number(map, "clipping", &flag)) clipping = flag != 0;
      if (map.contains("companding")) {
        if (const std::string* text = map.GetVal("companding")->string_value()) {
          companding = *text;
        }
      }
    };
    // The common settings are read first, so that those under the factor's own name override them.
    read(*constraints);
    if (const TreeMap* own = SubMap(*constraints, entry.first)) read(*own);
    const float fmax = *std::max_element(f.begin(), f.end());
    const float fmin = *std::min_element(f.begin(), f.end());
    // A track that is already within its limits is left untouched, so companding does not squeeze
    // it needlessly.
    if (fmin >= min && fmax <= max) continue;
    if (clipping) {
      for (float& v : f) v = std::max(min, std::min(max, v));
    }
    if (companding.empty() || companding == "none") continue;
    if (companding == "log") {
      const float lmin = std::log(fmin), lmax = std::log(fmax);
      // The side farther from 1 in log terms sets the exponent. For a track from 0.5 to 4 with a
      // maximum of 2, it is log 2 / log 4 = 0.5, so 4 becomes 2 and 0.5 becomes about 0.71. A
      // factor of 1 does not move.
      const float e = std::fabs(lmin) < std::fabs(lmax) ? std::fabs(std::log(max)) / std::fabs(lmax)
                                                        : std::fabs(std::log(min)) / std::fabs(lmin);
      for (float& v : f) {
        if (v > 0) v = std::pow(v, e);
      }
    } else if (companding == "linear") {
      // Shrinks the distance from 1 by the stricter side. For a track from 0.75 to 3 with limits
      // 0.5 and 2, the ratios are 2 and 0.5, so 3 becomes 2 and 0.75 becomes 0.875.
      const float s = std::min(std::fabs((1 - min) / (1 - fmin)), std::fabs((1 - max) / (1 - fmax)));
      for (float& v : f) v = 1 + s * (v - 1);
    } else if (companding == "linear_span") {
      // Scales around 0 instead of 1. With a minimum of 0 or more the peak alone decides: a peak
      // of 4 with a maximum of 2 halves the whole track.
      const float s = min < 0 ? std::min(std::fabs(min / fmin), std::fabs(max / fmax)) : max / fmax;
      for (float& v : f) v *= s;
    } else {
      SONEL_WARN(
          "CompandAndConstrainModificationFactors: Companding`%s` is not recognized. Try `log` or "
          "`linear`",
          companding.c_str());
    }
  }
}

// Samples each finished track at the specification items, which is where the factors leave this
// class. Times run from 0 again for each factor, adding up the left and right durations of the
// items.
bool VoiceModificationInterface::PropagateModificationFactorsToSpecificationStream(
    const FactorMap& factors, float step, LinguisticStream* specs) const {
  for (const auto& entry : factors) {
    const std::vector<float>& track = entry.second;
    Linear interpolator;
    std::vector<float> times(track.size());
    for (size_t i = 0; i < times.size(); ++i) times[i] = static_cast<float>(i) * step;
    VOICEMOD_CHECK(interpolator.Initialize(times, track),
                   "interpolator.Initialize(0.0, time_shift, factor)");
    interpolator.SetUniformGrid(0.0f, step);
    // Kept in double, so that adding many short durations does not drift.
    double t = 0;
    for (LinguisticItem* s = specs->head(); s != nullptr; s = s->next()) {
      float left = 0, right = 0;
      VOICEMOD_CHECK(Number(s->features(), "val_duration_left", &left) &&
                         Number(s->features(), "val_duration_right", &right),
                     "spec.contains(\"val_duration_left\") && spec.contains(\"val_duration_right\")");
      const double end = t + left + right;
      TreeMap* out = s->features().add("voicemod_factors");
      std::vector<float> values;
      values.reserve(static_cast<size_t>((left + right) / step + 1));
      // Values already stored under this key are read first, and the new samples are appended to
      // them.
      if (const TreeMap* own = out) {
        if (own->contains(entry.first)) Floats(own->GetVal(entry.first), &values);
      }
      for (int j = 0;; ++j) {
        const double q = t + j * static_cast<double>(step);
        // The small margin keeps a sample that falls on the end of the item despite rounding. With
        // a step of 0.005 an item of 0.01 s gets three values, at 0, 0.005 and 0.01.
        if (q > end + 1e-6) break;
        values.push_back(interpolator.Interpolate(static_cast<float>(q)));
      }
      SetFloats(out, entry.first, values);
      // The next item starts where this one ends, so a sample on the border appears in both.
      t = end;
    }
  }
  return true;
}

}  // namespace voicemod
}  // namespace sonel
}  // namespace speech
