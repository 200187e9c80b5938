/*
 * Checks the links of an utterance's item streams, derives phoneme end times from specifications,
 * and prints the streams for diagnosis. Validate passes five levels from the top down to
 * ValidateStream, which stops at the first broken link, logs it and returns false. The two timing
 * methods reach a specification through a phoneme's first_daughter link, so the daughter links
 * must be set before they run. Both collect all results before writing an "end", which leaves the
 * phonemes untouched on failure. The listing of the whole utterance is put together from the
 * listings of its streams.
 */
#include "speech/sonel/engine/ling_arch/linguistic_utterance.h"

#include <cstdio>
#include <utility>
#include <vector>

#include "speech/sonel/engine/common/core/logger.h"

namespace speech {
namespace sonel {
namespace {

// "(name: <name>)" for an item with a name, "" otherwise.
std::string NameSuffix(const LinguisticItem& item) {
  if (!item.contains("name")) return "";
  std::string name;
  item.GetString("name", &name);
  return "(name: " + name + ")";
}

// The feature text of `item`, "" for an absent one.
std::string ItemText(const LinguisticItem* item) {
  // The null case arises in ValidateStream when a daughter run ends its stream or the next item
  // has no daughters.
  return item == nullptr ? std::string() : item->ToString();
}

// Logs "(id: <id>) <what> is wrong " followed by the name suffix, which
// goes in as plain text.
void LogWrong(int id, const char* what, const std::string& suffix) {
  // The buffer takes only the id, whose length is bounded; names of any length are joined as
  // strings, so none is cut short.
  char head[64];
  snprintf(head, sizeof(head), "(id: %d) ", id);
  const std::string text = std::string(head) + what + " is wrong " + suffix;
  SONEL_ERROR("%s", text.c_str());
}

struct ValidatedStream {
  const char* level;
  const LinguisticStream* stream;
};

}  // namespace

void LinguisticUtterance::Clear() {
  label_lines_.clear();
  tokens_.clear();
  words_.clear();
  syllables_.clear();
  phonemes_.clear();
  specifications_.clear();
  phrases_.clear();
  name_.clear();
  no_label_lines_ = true;
}

// Clearing first keeps entries missing from the new map from surviving.
void LinguisticUtterance::set_sentence_controls(const TreeMap& controls) {
  controls_.Clear();
  controls_.DeepCopy(controls);
}

bool LinguisticUtterance::ValidateStream(const LinguisticStream* stream) const {
  if (stream == nullptr || stream->empty()) {
    SONEL_DEBUG("Empty stream");
    return true;
  }
  // Both ends exist from here on, since an empty stream has already returned.
  const LinguisticItem* head = stream->head();
  const LinguisticItem* tail = stream->tail();
  if (head->prev() != nullptr) {
    SONEL_ERROR("Previous from head is not empty");
    return false;
  }
  if (tail->next() != nullptr) {
    SONEL_ERROR("Next from tail is not empty");
    return false;
  }
  // The stream's first item must also open its parent's daughter run; the tail check below mirrors
  // this.
  if (head->parent() != nullptr && head->parent()->first_daughter() != head) {
    SONEL_ERROR("stream->head()->parent()->first_daughter() != stream->head()");
    return false;
  }
  if (tail->parent() != nullptr && tail->parent()->last_daughter() != tail) {
    SONEL_ERROR("stream->tail()->parent()->last_daughter() != stream->tail()");
    return false;
  }
  // Zero-based position from the head, the same number PrettyPrintToString gives the item, so a
  // logged id can be looked up there.
  int id = 0;
  for (const LinguisticItem* item = head; item != nullptr; item = item->next(), ++id) {
    const std::string suffix = NameSuffix(*item);
    if (const LinguisticItem* next = item->next()) {
      if (next->prev() != item) {
        LogWrong(id, "next()->prev()", suffix);
        return false;
      }
      // Daughter runs must join without a gap: if word 0 ends with syllable 1, word 1 must start
      // with syllable 2. When the next item has no daughters, the expected value is null, so this
      // item's last daughter must end its stream.
      if (item->last_daughter() != nullptr &&
          item->last_daughter()->next() != next->first_daughter()) {
        const std::string got = ItemText(item->last_daughter()->next());
        const std::string expected = ItemText(next->first_daughter());
        SONEL_ERROR("(id: %d, %s) last_daughter()->next() is wrong. Got '%s', expected '%s'", id,
                    suffix.c_str(), got.c_str(), expected.c_str());
        return false;
      }
      // Together with the matching test against prev, this demands that either all items of a
      // stream have a parent or none has.
      if (item->parent() == nullptr && next->parent() != nullptr) {
        LogWrong(id, "parent()", suffix);
        return false;
      }
    }
    if (const LinguisticItem* prev = item->prev()) {
      if (prev->next() != item) {
        LogWrong(id, "prev()->next()", suffix);
        return false;
      }
      // Not redundant with the forward test, which is skipped when the earlier item has no
      // daughters; here the run of this item must then begin its stream.
      if (item->first_daughter() != nullptr &&
          item->first_daughter()->prev() != prev->last_daughter()) {
        LogWrong(id, "first_daughter()->prev()", suffix);
        return false;
      }
      if (item->parent() == nullptr && prev->parent() != nullptr) {
        LogWrong(id, "parent()", suffix);
        return false;
      }
    }
    if (item->last_daughter() != nullptr && item->last_daughter()->parent() != item) {
      LogWrong(id, "last_daughter()->parent()", suffix);
      return false;
    }
    if (item->first_daughter() != nullptr && item->first_daughter()->parent() != item) {
      LogWrong(id, "first_daughter()->parent()", suffix);
      return false;
    }
  }
  return true;
}

bool LinguisticUtterance::Validate() const {
  const ValidatedStream kStreams[] = {
      {"phrase", &phrases_},   {"word", &words_},
      {"syllable", &syllables_}, {"phoneme", &phonemes_},
      {"specification", &specifications_},
  };
  for (const ValidatedStream& s : kStreams) {
    SONEL_DEBUG("Validating %s stream", s.level);
    if (!ValidateStream(s.stream)) {
      SONEL_ERROR("Failed to validate %s stream", s.level);
      return false;
    }
  }
  return true;
}

bool LinguisticUtterance::AddPhoneTimesFromDiphones() {
  const LinguisticItem* first_spec = specifications_.head();
  // With at least one phoneme, the head and tail used below are not null.
  if (first_spec == nullptr || phonemes_.empty()) return true;
  // The new ends are gathered first, so that a missing time changes nothing.
  std::vector<std::pair<LinguisticItem*, float>> ends;
  // The first specification alone decides the mode for the whole utterance.
  if (first_spec->contains("compiled")) {
    float end = 0.1f;
    for (LinguisticItem* p = phonemes_.head(); p != nullptr; p = p->next()) {
      ends.emplace_back(p, end);
      end += 0.1f;
    }
  } else {
    LinguisticItem* previous = phonemes_.head();
    // A diphone's middle is the boundary between two phonemes. With "mid" 0.15 on phoneme 1 and
    // 0.30 on phoneme 2, phoneme 0 ends at 0.15 and phoneme 1 at 0.30. The head's own "mid" is
    // never read, and a single phoneme skips this loop.
    for (LinguisticItem* current = previous->next(); current != nullptr;
         current = current->next()) {
      if (const LinguisticItem* diphone = current->first_daughter()) {
        float mid = 0.0f;
        if (!diphone->GetFloat("mid", &mid)) return false;
        ends.emplace_back(previous, mid);
      }
      previous = current;
    }
    // No later diphone marks where the last phoneme ends, so its own unit supplies the time.
    LinguisticItem* last = phonemes_.tail();
    if (const LinguisticItem* diphone = last->first_daughter()) {
      float end = 0.0f;
      if (!diphone->GetFloat("end", &end)) return false;
      ends.emplace_back(last, end);
    }
  }
  for (const auto& e : ends) e.first->set("end", e.second);
  return true;
}

bool LinguisticUtterance::AddPhoneTimesFromPhoneSpec() {
  std::vector<std::pair<LinguisticItem*, float>> ends;
  for (LinguisticItem* p = phonemes_.head(); p != nullptr; p = p->next()) {
    // A phoneme without a specification is passed over and keeps whatever "end" it had.
    if (const LinguisticItem* spec = p->first_daughter()) {
      float end = 0.0f;
      if (!spec->GetFloat("end", &end)) return false;
      ends.emplace_back(p, end);
    }
  }
  for (const auto& e : ends) e.first->set("end", e.second);
  return true;
}

std::string LinguisticUtterance::PrettyPrintToString() const {
  const std::pair<const char*, const LinguisticStream*> kStreams[] = {
      {"Phrase", &phrases_},     {"Token", &tokens_},       {"Word", &words_},
      {"Syllable", &syllables_}, {"Phoneme", &phonemes_}, {"Specification", &specifications_},
  };
  std::string text;
  for (const auto& s : kStreams) {
    // Large enough for the longest level name with any int count.
    char header[64];
    snprintf(header, sizeof(header), "%s stream (%d items):\n", s.first, s.second->size());
    text += header;
    text += PrettyPrintToString(*s.second);
  }
  return text;
}

std::string LinguisticUtterance::PrettyPrintToString(const LinguisticStream& stream) const {
  std::string text;
  // Numbering restarts at 0 for each stream.
  int position = 0;
  for (const LinguisticItem* item = stream.head(); item != nullptr; item = item->next()) {
    text += string_utils::ToString(position++) + ": " + item->ToString() + "\n";
  }
  return text;
}

}  // namespace sonel
}  // namespace speech
