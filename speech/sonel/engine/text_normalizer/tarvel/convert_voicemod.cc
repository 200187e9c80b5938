/*
 * Turns the voice modification of one word into a tree of float lists and hangs it on the word
 * item. ConvertVoicemodAtWordLevel gathers the plain scales, then the advanced instructions meant
 * for that word, in a local tree, and stores a deep copy once every step has succeeded.
 * ConvertVoicemodAdvanced picks a branch from item and span first, then a key from factor and
 * transform. The word item must already hang under its token, because CopyVoicemodToToken finds
 * the token through parent().
 */
#include "speech/sonel/engine/text_normalizer/tarvel/convert_voicemod.h"

#include <string>
#include <vector>

#include "speech/portable/compat/logging.h"
#include "speech/portable/compat/proto_checks.h"

BASE_DEFINE_bool(allow_advanced_voicemod, false, "Allows the use of advanced voicemod instructions.");

namespace speech {
namespace sonel {
namespace {

Val* FloatList(std::vector<float> values) {
  return new Val(Val::FLOAT_LIST, new std::vector<float>(std::move(values)));
}

// The names become parts of the tree keys, so a changed name changes the feature that readers have
// to look up. A factor outside the cases gives "".
const char* FactorName(tts::VoiceModFactorType factor) {
  switch (factor) {
    case tts::F0:
      return "f0";
    case tts::DURATION:
      return "dur";
    case tts::POWER:
      return "power";
    case tts::JITTER:
      return "jitter";
    case tts::SHIMMER:
      return "shimmer";
    case tts::DIPLOPHONIA:
      return "secpulse";
  }
  return "";
}

// Flattens the samples to time, value, time, value: (0, 1) and (1, 2) become 0 1 1 2.
template <typename Samples>
std::vector<float> Interleaved(const Samples& samples) {
  std::vector<float> values;
  for (const auto& sample : samples) {
    values.push_back(sample.time());
    values.push_back(sample.value());
  }
  return values;
}

// `format` must hold exactly one %s: "model_%s_mean" with "dur" gives "model_dur_mean". snprintf
// cuts a key longer than 127 characters.
std::string Key(const char* format, const char* factor) {
  char key[128];
  snprintf(key, sizeof(key), format, factor);
  return key;
}

}  // namespace

bool ConvertVoicemodAdvanced(const tts::AdvancedVoiceMod& advanced, TreeMap* map) {
  if (!FLAGS_allow_advanced_voicemod) return true;
  TreeMap* target = nullptr;
  switch (advanced.item()) {
    case tts::PHONEME:
    case tts::SYLLABLE:
      // Checked before the branch is added; an instruction without an index reads as -1 and is
      // refused here.
      SOFT_CHECK_GE_MSG(advanced.item_index(), 0, advanced, false);
      target = map->add(advanced.item() == tts::PHONEME ? "phoneme" : "syllable")
                   ->add(std::to_string(advanced.item_index()));
      break;
    case tts::WORD:
      target = map->add("word");
      break;
    case tts::PHRASE:
      target = map->add("phrase");
      break;
  }
  SOFT_CHECK(target != nullptr, false);
  const std::string span = "span_" + std::to_string(advanced.span_id());
  switch (advanced.interval()) {
    case tts::SPAN_START:
      target = target->add(span);
      break;
    case tts::SPAN_END:
      // The end of a span needs no factor or transform, so it returns before those checks. The
      // single 0 is the value stored under "end".
      target->add(span)->set_val("end", FloatList({0.0f}));
      return true;
    case tts::LINGUISTIC_ITEM:
      break;
  }
  SOFT_CHECK(target != nullptr, false);
  // From here on the branch is already in `map`, and a refusal does not take it out again.
  // ConvertVoicemodAtWordLevel copes by dropping its whole local tree.
  SOFT_CHECK_MSG(advanced.has_factor(), advanced, false);
  const char* factor = FactorName(advanced.factor());
  switch (advanced.transform()) {
    case tts::OPERATOR:
      SOFT_CHECK_GT_MSG(advanced.operator_params_size(), 0, advanced, false);
      target->set_val(factor, FloatList(Interleaved(advanced.operator_params())));
      break;
    case tts::RANDOM_OPERATOR:
      SOFT_CHECK_GT_MSG(advanced.operator_params_size(), 0, advanced, false);
      target->set_val(Key("random_%s", factor), FloatList(Interleaved(advanced.operator_params())));
      break;
    case tts::MEAN:
      SOFT_CHECK_MSG(advanced.has_mean_params(), advanced, false);
      SOFT_CHECK(advanced.factor() == tts::F0 || advanced.factor() == tts::DURATION, false);
      // The list has two entries for both factors, but a duration's deviation is replaced by 0:
      // mean 300 with deviation 0.5 is stored as 300 0.
      target->set_val(Key("model_%s_mean", factor),
                      FloatList({advanced.mean_params().mean(),
                                 advanced.factor() == tts::F0 ? advanced.mean_params().deviation()
                                                              : 0.0f}));
      break;
    case tts::PIECEWISE_LINEAR: {
      SOFT_CHECK_EQ_MSG(advanced.factor(), tts::F0, advanced, false);
      SOFT_CHECK_MSG(advanced.has_piecewise_params(), advanced, false);
      const auto& params = advanced.piecewise_params();
      std::vector<float> values = Interleaved(params.sample());
      // The deviation follows the last pair, so n samples give 2n + 1 floats: the sample (0, 100)
      // with deviation 2 becomes 0 100 2.
      values.push_back(params.deviation());
      target->set_val(Key(params.time_addressing() == tts::PHONEME_INDEX
                              ? "model_%s_piecewiselinearWithPhonemeAddressing"
                              : "model_%s_piecewiselinear",
                          factor),
                      FloatList(std::move(values)));
      break;
    }
    case tts::COPYCAT: {
      SOFT_CHECK_EQ_MSG(advanced.factor(), tts::F0, advanced, false);
      SOFT_CHECK_MSG(advanced.has_copycat_params(), advanced, false);
      const auto& params = advanced.copycat_params();
      // The key tells readers whether the times count phonemes. The samples may be missing, which
      // stores an empty list.
      target->set_val(Key(params.time_addressing() == tts::PHONEME_INDEX
                              ? "model_%s_CopyCatWithPhonemeAddressing"
                              : "model_%s_CopyCat",
                          factor),
                      FloatList(Interleaved(params.sample())));
      break;
    }
  }
  return true;
}

bool ConvertVoicemodAtWordLevel(const Word& word, int w, LinguisticItem* item) {
  if (!word.has_voice_mod()) return true;
  const tts::VoiceMod& voicemod = word.voice_mod();
  TreeMap voicemod_treemap;
  // Presence decides, not the value, so an explicit scale of 0 is stored as well.
  if (voicemod.has_f0_scale()) {
    voicemod_treemap.add("word")->set_val("f0", FloatList({voicemod.f0_scale()}));
  }
  if (voicemod.has_dur_scale()) {
    voicemod_treemap.add("word")->set_val("dur", FloatList({voicemod.dur_scale()}));
  }
  if (voicemod.has_f0_range()) {
    voicemod_treemap.add("word")->set_val("f0_range", FloatList({voicemod.f0_range()}));
  }
  for (int n = 0; n < voicemod.advanced_size(); ++n) {
    // The message may carry instructions for other words; those are passed over without being
    // checked.
    if (voicemod.advanced(n).word_index() != w) continue;
    SOFT_CHECK(ConvertVoicemodAdvanced(
                   voicemod.advanced(n), &voicemod_treemap),
               false);
  }
  // Stays empty when, for example, the word has advanced instructions alone and the flag is off;
  // the item then gets no feature.
  if (voicemod_treemap.size() > 0) {
    auto* copy = new TreeMap;
    copy->DeepCopy(voicemod_treemap);
    item->set_val("voicemod", new Val(Val::FEATS, copy));
    CopyVoicemodToToken(item);
  }
  return true;
}

void CopyVoicemodToToken(LinguisticItem* word_item) {
  LinguisticItem* token = word_item->parent();
  // The first word of a token to arrive with a modification wins; later words leave the token's
  // map as it is.
  if (token == nullptr || token->contains("voicemod") || !word_item->contains("voicemod")) return;
  const TreeMap* voicemod = word_item->GetVal("voicemod")->feats();
  if (voicemod == nullptr) return;
  // A deep copy gives the token a map of its own, so word and token do not share one.
  auto* copy = new TreeMap;
  copy->DeepCopy(*voicemod);
  token->set_val("voicemod", new Val(Val::FEATS, copy));
}

}  // namespace sonel
}  // namespace speech
