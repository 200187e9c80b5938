/*
 * Turns a synthesized utterance into a protobuf record in two passes: first along the token stream
 * for character positions, then along the word stream and down through syllables and phonemes for
 * end times. The passes are tied by position alone, as a word refers to its token by index, so the
 * first pass has to give every token item an entry, even one with nothing to report. Gaps in the
 * data don't stop the build.
 */
#include "speech/sonel/engine/synthesizer/output_info_builder.h"

#include "speech/sonel/engine/common/core/logger.h"
#include "speech/sonel/engine/ling_arch/linguistic_utterance.h"

namespace speech {
namespace sonel {
namespace output_info {

namespace {

// The integer under `key` (a float is truncated); false when absent.
bool GetCharIndex(const LinguisticItem& item, const char* key, int* index) {
  if (!item.contains(key)) return false;
  const Val* value = item.GetVal(key);
  // Integers skip the float path, which is exact only up to 2^24: 16777217 would come back as
  // 16777216.
  if (value->type() == Val::INT) {
    *index = static_cast<int>(value->int_value());
    return true;
  }
  float f = 0.0f;
  if (!item.GetFloat(key, &f)) return false;
  *index = static_cast<int>(f);
  return true;
}

// Walks from `first` to `last` (inclusive) along the stream.
template <typename Fn>
void ForEachDaughter(const LinguisticItem* parent, Fn fn) {
  const LinguisticItem* last = parent->last_daughter();
  for (const LinguisticItem* item = parent->first_daughter(); item != nullptr;
       item = item->next()) {
    fn(*item);
    // next() follows the whole stream, so without this stop the walk would run on into the
    // daughters of the next parent.
    if (item == last) break;
  }
}

}  // namespace

bool BuildOutputInfoUtterance(const SynthesisOutput* output, tts::output_info::Utterance* info) {
  SONEL_DEBUG("Generating output_info::utterance");
  const LinguisticUtterance& utt = *output->utterance;
  int index = 0;
  for (const LinguisticItem* token = utt.tokens()->head(); token != nullptr;
       token = token->next(), ++index) {
    tts::output_info::Token* entry = info->add_token();
    if (token->contains("phrase_break")) {
      const Val* value = token->GetVal("phrase_break");
      // The entry was added before this test, so a break still takes up an index. Only a boolean
      // true counts; a false goes on to the positions.
      if (value->type() == Val::BOOL && value->bool_value()) continue;
    }
    int position = -1;
    if (GetCharIndex(*token, "start_char", &position)) {
      entry->mutable_start()->set_unicode_index(position);
    } else {
      SONEL_WARN("Missing 'start_char' field in token with index %d", index);
    }
    if (GetCharIndex(*token, "end_char", &position)) {
      entry->mutable_end()->set_unicode_index(position);
    } else {
      SONEL_WARN("Missing 'end_char' field in token with index %d", index);
    }
  }
  index = 0;
  for (const LinguisticItem* word = utt.words()->head(); word != nullptr;
       word = word->next(), ++index) {
    tts::output_info::Word* entry = info->add_word();
    if (word->parent() != nullptr) {
      entry->set_token_index(word->parent()->Index());
    } else {
      // Set explicitly: the field is required.
      entry->set_token_index(-1);
      SONEL_WARN("Missing parent for word with index %d", index);
    }
    ForEachDaughter(word, [entry](const LinguisticItem& syllable) {
      tts::output_info::Syllable* syllable_entry = entry->add_syllable();
      ForEachDaughter(&syllable, [syllable_entry](const LinguisticItem& phoneme) {
        tts::output_info::Phoneme* phoneme_entry = syllable_entry->add_phoneme();
        const LinguisticItem* specification = phoneme.first_daughter();
        float end = 0.0f;
        // The time stays unset when there is no specification, as for the first phoneme of a
        // diphone utterance, which WordIdsToSpecifications skips.
        if (specification != nullptr && specification->contains("end") &&
            specification->GetFloat("end", &end)) {
          phoneme_entry->set_end_time_sec(end);
        }
      });
    });
  }
  return true;
}

}  // namespace output_info
}  // namespace sonel
}  // namespace speech
