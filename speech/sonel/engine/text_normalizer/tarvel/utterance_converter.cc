/*
 * Rebuilds a module-system utterance, whose levels point at each other by index, as linked
 * linguistic items. Both Convert functions walk from words to syllables to phonemes through
 * ChildRange, which turns bad links into empty or clipped ranges, and attach each item to its
 * parent with AppendChild. In both, a word is placed under its token before
 * ConvertVoicemodAtWordLevel runs, because that call also writes to the token. The text form
 * attaches specifications through their phonemes' links, while the acoustic form creates empty
 * ones first and fills them by position in a last pass.
 */
#include "speech/sonel/engine/text_normalizer/tarvel/utterance_converter.h"

#include <cstdint>
#include <string>
#include <vector>

#include "speech/portable/compat/logging.h"
#include "speech/sonel/engine/common/core/logger.h"
#include "speech/sonel/engine/hmm/labels/hmm_label_generator.h"
#include "speech/sonel/engine/text_normalizer/tarvel/convert_voicemod.h"

namespace speech {
namespace sonel {

namespace {

// Serves both as the word id that marks a silence and as the neighbour name used where no phoneme
// can be found.
const char kSilence[] = "sil";

// `index` names one of `count` items.
bool IsIndex(uint32_t index, int count) { return index < static_cast<uint32_t>(count); }

// Makes `child` the last daughter of `parent` (the first one too when it
// has none yet), in constant time for a child appended after the last.
bool AppendChild(LinguisticItem* parent, LinguisticItem* child) {
  return parent->AppendDaughter(child);
}

// The inclusive child range of an item, clipped to the `count` items of
// the level below; empty (first > last) for an item without children.
// Links are unsigned: one beyond the int range is as invalid as any other
// index at or above the count.
template <typename Item>
void ChildRange(const Item& item, int count, int* first, int* last) {
  *first = 0;
  *last = -1;
  // A bad first link gives an empty range, while a last link that is too large is only cut. With 5
  // items below, first 2 and last 9 give 2 to 4, and first 5 gives nothing.
  if (!item.has_first_daughter() || !item.has_last_daughter() ||
      !IsIndex(item.first_daughter(), count)) {
    return;
  }
  *first = static_cast<int>(item.first_daughter());
  *last = IsIndex(item.last_daughter(), count) ? static_cast<int>(item.last_daughter()) : count - 1;
}

// A stress that is present wins over the tone, even when it is 0: stress 0 with tone 3 gives 0.
// Negative marks become 0, so a vowel in the pronunciation is never followed by a minus sign.
int StressMark(const Syllable& syllable) {
  int mark = 0;
  if (syllable.has_stress()) {
    mark = syllable.stress();
  } else if (syllable.has_tone()) {
    mark = syllable.tone();
  }
  return mark < 0 ? 0 : mark;
}

void SetBool(TreeMap* map, const std::string& key, bool value) {
  Val* val = new Val;
  val->SetBool(value);
  map->set_val(key, val);
}

// The phoneme name of specification k's parent, or "sil".
std::string SpecPhoneme(const UtteranceP& utterance, int k) {
  // Positions before the first and after the last specification read as silence, so callers may
  // ask for neighbours beyond the ends.
  if (k < 0 || k >= utterance.specifications_size()) return kSilence;
  const Specification& spec = utterance.specifications(k);
  if (!spec.has_parent() || !IsIndex(spec.parent(), utterance.phonemes_size())) {
    return kSilence;
  }
  return utterance.phonemes(spec.parent()).name();
}

// The map is allocated here, and the callers put it into a FEATS value.
TreeMap* NewTriphoneMap(const UtteranceP& utterance, int k) {
  auto* mf = new TreeMap;
  AddTriphoneFeatures(utterance, k, mf);
  return mf;
}

}  // namespace

// Works on the whole utterance's specification list, so neighbours cross syllable and word
// borders. For specifications of "l", "eh" and "d", index 1 gives left "sil" and right "d", and
// index 2 gives left "l" and right "sil".
void AddTriphoneFeatures(const UtteranceP& utterance, int spec_index, TreeMap* map) {
  const int count = utterance.specifications_size();
  map->set_val("right+segment+next+name",
               new Val(spec_index + 1 >= count ? std::string(kSilence)
                                               : SpecPhoneme(utterance, spec_index + 1)));
  map->set_val("left+segment+prev+name",
               new Val(spec_index < 2 ? std::string(kSilence)
                                      : SpecPhoneme(utterance, spec_index - 2)));
}

bool Convert(const UtteranceP& utterance, const tts::Phonology& phonology, bool with_prons,
             bool with_lower_levels, LinguisticUtterance* out) {
  if (out == nullptr) {
    SONEL_ERROR("Found null LinguisticUtterance object.");
    return false;
  }
  out->set_name(utterance.filename());
  if (with_prons) SetBool(out->mutable_sentence_controls(), "tarvel_prons", true);
  out->tokens()->clear();
  LinguisticItem* phrase = out->phrases()->Append();
  phrase->set("name", "phrase");
  // The variant is cut behind this prefix wherever it occurs: with the region "ab", both "ab.v2"
  // and "x.ab.v2" become "v2". A variant without it is kept whole.
  const std::string variant_prefix = phonology.language_region() + ".";
  // Entry i is the item of word i; the pass over the lower levels uses it to find the parent of
  // its syllables.
  std::vector<LinguisticItem*> word_items;
  for (int i = 0; i < utterance.words_size(); ++i) {
    const Word& w = utterance.words(i);
    LinguisticItem* token = out->tokens()->Append();
    LinguisticItem* word = out->words()->Append();
    word_items.push_back(word);
    token->set("name", w.spelling());
    token->set("spelling", w.spelling());
    if (w.has_parent() && IsIndex(w.parent(), utterance.tokens_size())) {
      const Token& parent = utterance.tokens(w.parent());
      token->set("start_char", static_cast<int64_t>(parent.start_index()));
      token->set("end_char", static_cast<int64_t>(parent.end_index()));
    } else {
      // Not fatal: the token just has no character positions, and the conversion goes on.
      SONEL_ERROR("Malformed input: word #%d (%s) has invalid parent %d (tokens size = %d)", i,
                  w.spelling().c_str(), static_cast<int>(w.parent()), utterance.tokens_size());
    }
    // An EXL word that carries an id is treated like an ordinary word; the name "EXL" is for those
    // without one.
    if (w.type() != Word::EXL || w.has_id()) {
      word->set("name", w.id());
      if (w.has_variant() && !w.variant().empty()) {
        const size_t at = w.variant().find(variant_prefix);
        word->set("variant", at == std::string::npos
                                 ? w.variant()
                                 : w.variant().substr(at + variant_prefix.size()));
      }
      token->set("type", "WORD");
    } else {
      word->set("name", "EXL");
      token->set("type", "EXL");
    }
    // Has to follow the block above, which gives a silence the type "WORD"; here it becomes
    // "PUNCT".
    if (w.id() == kSilence) {
      token->set("phrase_break", true);
      token->set("type", "PUNCT");
      if (w.has_pause_length()) word->set("pause", w.pause_length());
    } else {
      token->set("phrase_break", false);
    }
    token->set("next_space", true);
    token->set("trailing_filler", " ");
    // The links must exist before the voice modification is converted, since the token's copy is
    // reached through the word's parent.
    AppendChild(phrase, token);
    AppendChild(token, word);
    if (!ConvertVoicemodAtWordLevel(w, i, word)) {
      SONEL_ERROR("Failed to transplant voice mod to linguistic utterance");
      return false;
    }
    // Built whatever `with_prons` says; that argument only sets the sentence control. Each phoneme
    // is followed by a space, and the last one keeps it.
    std::string pron;
    int first_syllable, last_syllable;
    ChildRange(w, utterance.syllables_size(), &first_syllable, &last_syllable);
    for (int s = first_syllable; s <= last_syllable; ++s) {
      const Syllable& syllable = utterance.syllables(s);
      int first_phoneme, last_phoneme;
      ChildRange(syllable, utterance.phonemes_size(), &first_phoneme, &last_phoneme);
      for (int p = first_phoneme; p <= last_phoneme; ++p) {
        const std::string& name = utterance.phonemes(p).name();
        pron += name;
        // The mark belongs to the syllable but is written behind its vowels: "eh" in a syllable
        // with stress 1 becomes "eh1".
        if (phonology.vowel(name)) pron += std::to_string(StressMark(syllable));
        pron += " ";
      }
      // Written after every syllable before the word's last link: for syllables 3 to 4 it follows
      // 3 and not 4.
      if (static_cast<uint32_t>(s) < w.last_daughter()) pron += ". ";
    }
    if (!pron.empty()) word->set("pron", pron);
  }
  // The words are complete at this point; the pass below just hangs further levels under them.
  if (!with_lower_levels) return true;
  for (int i = 0; i < utterance.words_size(); ++i) {
    int first_syllable, last_syllable;
    ChildRange(utterance.words(i), utterance.syllables_size(), &first_syllable, &last_syllable);
    for (int s = first_syllable; s <= last_syllable; ++s) {
      LinguisticItem* syllable = out->syllables()->Append();
      AppendChild(word_items[i], syllable);
      int first_phoneme, last_phoneme;
      ChildRange(utterance.syllables(s), utterance.phonemes_size(), &first_phoneme, &last_phoneme);
      for (int p = first_phoneme; p <= last_phoneme; ++p) {
        LinguisticItem* phoneme = out->phonemes()->Append();
        AppendChild(syllable, phoneme);
        int first_spec, last_spec;
        ChildRange(utterance.phonemes(p), utterance.specifications_size(), &first_spec,
                   &last_spec);
        for (int k = first_spec; k <= last_spec; ++k) {
          const Specification& s2 = utterance.specifications(k);
          LinguisticItem* spec = out->specifications()->Append();
          AppendChild(phoneme, spec);
          spec->set("phone_num", 0);
          spec->set("name", s2.name());
          spec->set(HmmLabelGenerator::kHmmLabelName, s2.model_name());
          // k is the index in the whole utterance, not within the phoneme, as the neighbours are
          // looked up in the full list.
          spec->set_val("mf", new Val(Val::FEATS, NewTriphoneMap(utterance, k)));
        }
      }
    }
  }
  return true;
}

// Works in two passes. The first builds the items down to empty specifications, and the second
// fills these in list order, so the number and order of specifications created in the first pass
// decide which phoneme gets which data.
bool Convert(bool diphone, const UtteranceP& utterance, LinguisticUtterance* out) {
  if (out == nullptr) {
    SONEL_ERROR("Found null LinguisticUtterance object.");
    return false;
  }
  LinguisticItem* phrase = out->phrases()->Append();
  out->set_name(utterance.filename());
  for (int w = 0; w < utterance.words_size(); ++w) {
    const Word& word2 = utterance.words(w);
    LinguisticItem* token = out->tokens()->Append();
    LinguisticItem* word = out->words()->Append();
    word->set("name", word2.id());
    token->set("name", word2.id());
    const bool silence = word2.id() == kSilence;
    if (silence) {
      token->set("phrase_break", true);
      token->set("type", "PUNCT");
      if (word2.has_pause_length()) word->set("pause", word2.pause_length());
    } else {
      token->set("phrase_break", false);
    }
    int first_syllable, last_syllable;
    ChildRange(word2, utterance.syllables_size(), &first_syllable, &last_syllable);
    for (int s = first_syllable; s <= last_syllable; ++s) {
      const Syllable& syllable2 = utterance.syllables(s);
      LinguisticItem* syllable = out->syllables()->Append();
      if (syllable2.has_supra_segmental_model_name()) {
        syllable->set(HmmLabelGenerator::kSupraSegmentalSyllableHmmLabelName, syllable2.supra_segmental_model_name());
      }
      // In a silence the stress feature holds "sil" instead of a number, whatever the syllable's
      // own mark is.
      syllable->set("stress", silence ? std::string(kSilence)
                                      : std::to_string(StressMark(syllable2)));
      int first_phoneme, last_phoneme;
      ChildRange(syllable2, utterance.phonemes_size(), &first_phoneme, &last_phoneme);
      for (int p = first_phoneme; p <= last_phoneme; ++p) {
        const Phoneme& phoneme2 = utterance.phonemes(p);
        LinguisticItem* phoneme = out->phonemes()->Append();
        AppendChild(syllable, phoneme);
        phoneme->set("name", phoneme2.name());
        phoneme->set("start", phoneme2.start());
        phoneme->set("end", phoneme2.end());
        // A diphone voice has no unit ending in the first phoneme of each
        // syllable of the first word.
        if (diphone && w == 0 && p == first_phoneme) continue;
        // Phonemes skipped by the line above do not get here: they keep their name and times but
        // have no pause command, boundaries or specification. The others in a silent word each
        // carry the word's full pause length.
        if (silence && word2.has_pause_length()) {
          auto* command = new TreeMap;
          Val* pause = new Val;
          pause->SetFloat(word2.pause_length());
          command->set_val("pause", pause);
          phoneme->set_val("voicemod_command", new Val(Val::FEATS, command));
        }
        if (phoneme2.aligner_state_boundaries_size() > 0) {
          phoneme->set_val("aligner_state_boundaries",
                           new Val(Val::FLOAT_LIST,
                                   new std::vector<float>(phoneme2.aligner_state_boundaries().begin(),
                                                          phoneme2.aligner_state_boundaries().end())));
        }
        // Left empty on purpose: name, labels and times come from the pass at the end of the
        // function.
        LinguisticItem* spec = out->specifications()->Append();
        // The single specification is both first and last daughter of its phoneme; if either link
        // is refused, the conversion stops.
        SOFT_CHECK(phoneme->first_daughter(spec), false);
        SOFT_CHECK(phoneme->last_daughter(spec), false);
      }
      AppendChild(word, syllable);
    }
    // Word and token are linked before the voice modification is converted below, which needs the
    // word's parent.
    AppendChild(token, word);
    AppendChild(phrase, token);
    SOFT_CHECK(ConvertVoicemodAtWordLevel(word2, w, word), false);
  }
  // Pairs items and specifications by order and does not look at parent links. If `diphone` skips
  // the first of four phonemes, the three items made take specifications 0, 1 and 2. The walk
  // begins at the head of the list, so `out` must come in without specifications of its own.
  LinguisticItem* spec = out->specifications()->head();
  for (int k = 0; k < utterance.specifications_size(); ++k) {
    const Specification& s = utterance.specifications(k);
    // More specifications than items: the extra ones are appended without a parent phoneme. An
    // appended item is the last in the list, so next() gives null and the following round appends
    // again.
    if (spec == nullptr) spec = out->specifications()->Append();
    spec->set("phone_num", 0);
    spec->set("name", s.name());
    spec->set(HmmLabelGenerator::kHmmLabelName, s.model_name());
    spec->set(HmmLabelGenerator::kSupraSegmentalSyllableHmmLabelName, s.supra_segmental_model_name());
    // The label entry is added while the map is still at hand, before it goes into the value
    // stored as "mf".
    TreeMap* mf = NewTriphoneMap(utterance, k);
    // Readers of older utterances find the label's kind under its text.
    if (!s.model_name().empty()) mf->set_val(s.model_name(), new Val(std::string(HmmLabelGenerator::kHmmLabelName)));
    spec->set_val("mf", new Val(Val::FEATS, mf));
    // Times are copied only when present, so a missing time stays distinct from a time of 0.
    if (s.has_start()) spec->set("start", s.start());
    if (s.has_mid()) spec->set("mid", s.mid());
    if (s.has_end()) spec->set("end", s.end());
    spec = spec->next();
  }
  return true;
}

}  // namespace sonel
}  // namespace speech
