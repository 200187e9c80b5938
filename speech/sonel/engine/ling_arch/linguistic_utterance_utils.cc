/*
 * Edits the tree of an utterance and renders parts of it as text. Each level, from phrases down to
 * specifications, is one list running through the whole utterance, and parent and daughter links
 * tie the levels together, so an edit has to keep both in step. CreateSpecification has to come
 * before PropagateFeaturesFromWordToSpecification, which passes over words that have no
 * specifications yet. InsertSilenceAfterSegment adds one item per level from phoneme to phrase,
 * then may split a phrase or merge two silences. The merge and RemoveSilPhrase both free their
 * items through RemovePhraseTree.
 */
#include "speech/sonel/engine/ling_arch/linguistic_utterance_utils.h"

#include <unordered_set>
#include <vector>

#include "speech/sonel/engine/common/core/logger.h"
#include "speech/sonel/engine/common/core/string_utils.h"

namespace speech {
namespace sonel {
namespace {

// `item`'s ancestor `levels` steps up; null when a step is missing.
LinguisticItem* Ancestor(LinguisticItem* item, int levels) {
  // A null `item` gives null, so the result of next() on the last phoneme can be passed in
  // directly.
  for (; item != nullptr && levels > 0; --levels) item = item->parent();
  return item;
}

// Every item below `root`, each once: daughters are taken from the first to
// the last (to the end of the child list when the last is absent), as
// LinguisticItem::RemoveChildren takes them.
std::vector<LinguisticItem*> Descendants(LinguisticItem* root) {
  std::vector<LinguisticItem*> items;
  // Guards against an item that is reachable by two paths: RemovePhraseTree deletes what is
  // returned here, and a repeated entry would be freed twice.
  std::unordered_set<LinguisticItem*> seen;
  std::vector<LinguisticItem*> parents = {root};
  while (!parents.empty()) {
    LinguisticItem* parent = parents.back();
    parents.pop_back();
    LinguisticItem* const last = parent->last_daughter();
    for (LinguisticItem* d = parent->first_daughter(); d != nullptr; d = d->next()) {
      if (seen.insert(d).second) {
        items.push_back(d);
        parents.push_back(d);
      }
      if (d == last) break;
    }
  }
  return items;
}

// Unlinks `phrase` with everything below it and frees it all, except
// `keep`, which is left unlinked for its owner.
void RemovePhraseTree(LinguisticItem* phrase, LinguisticItem* keep) {
  // Gathered before Remove(), while the daughter links that lead to the items still stand.
  const std::vector<LinguisticItem*> items = Descendants(phrase);
  phrase->Remove();
  for (LinguisticItem* item : items) {
    if (item != keep) delete item;
  }
  // `phrase` is the root and not among its own descendants, so it is freed separately.
  delete phrase;
}

// Null counts as no silence, which lets callers pass next() of the last phrase.
bool IsSilence(const LinguisticItem* item) {
  return item != nullptr && item->HasString("name", "sil");
}

}  // namespace

bool LinguisticUtteranceUtils::PropagateFeaturesFromWordToSpecification(const std::string& keys,
                                                                        LinguisticUtterance* u) {
  const std::vector<std::string> names = string_utils::SplitString(keys, ',');
  LinguisticItem* const first_word = u->words()->head();
  if (first_word == nullptr) return true;
  for (LinguisticItem* word = first_word->next(); word != nullptr; word = word->next()) {
    LinguisticItem* first = nullptr;
    LinguisticItem* last = nullptr;
    // The range starts by first daughters only and ends by last daughters only. For a word "ab"
    // with one specification per phoneme it runs from that of "a" to that of "b".
    if (LinguisticItem* syllable = word->first_daughter()) {
      if (LinguisticItem* phoneme = syllable->first_daughter()) first = phoneme->first_daughter();
    }
    if (LinguisticItem* syllable = word->last_daughter()) {
      if (LinguisticItem* phoneme = syllable->last_daughter()) last = phoneme->last_daughter();
    }
    // Both ends are needed: without `last` the walk below would not stop at this word and would
    // write into the specifications of later words.
    if (first == nullptr || last == nullptr) continue;
    for (const std::string& key : names) {
      if (!word->contains(key)) continue;
      const Val* value = word->GetVal(key);
      for (LinguisticItem* spec = first; spec != nullptr; spec = spec->next()) {
        // Each specification gets a Val of its own, so none of them shares the word's object.
        spec->set_val(key, new Val(*value));
        if (spec == last) break;
      }
    }
  }
  return true;
}

bool LinguisticUtteranceUtils::CreateSpecification(LinguisticUtterance* u,
                                                   bool skip_first_phoneme) {
  LinguisticItem* phoneme = u->phonemes()->head();
  if (phoneme == nullptr) {
    SONEL_ERROR("There are no phonemes in the utterance");
    return false;
  }
  // With a single phoneme this leaves null; the loop does not run, and the result is true with no
  // specification made.
  if (skip_first_phoneme) phoneme = phoneme->next();
  for (; phoneme != nullptr; phoneme = phoneme->next()) {
    // Appending while walking the phonemes puts the new specifications in phoneme order.
    LinguisticItem* spec = u->specifications()->Append();
    phoneme->first_daughter(spec);
    phoneme->last_daughter(spec);
  }
  return true;
}

bool LinguisticUtteranceUtils::InsertSilenceAfterSegment(LinguisticUtterance* u,
                                                         LinguisticItem* segment,
                                                         LinguisticItem* silence) {
  // Four steps up from a phoneme: syllable, word, token, phrase. A gap at any of them gives null
  // and ends the call below before anything has changed.
  LinguisticItem* const phrase = Ancestor(segment, 4);
  // Taken before the insertion, while next() is still the old neighbour. It is null after the last
  // phoneme of the utterance, which then counts as the end of a phrase.
  LinguisticItem* const next_phrase = Ancestor(segment->next(), 4);
  if (phrase == nullptr) {
    SONEL_ERROR("No elements");
    return false;
  }
  // A merge is due when `segment` is itself in a silence phrase, or when it ends its phrase and a
  // silence phrase follows. Inside a phrase the split-off rest would stand between the new silence
  // and the next one.
  bool merge = IsSilence(phrase);
  if (phrase->next() != nullptr && IsSilence(phrase->next()) && phrase != next_phrase) {
    merge = true;
  }
  LinguisticItem* const syllable = segment->parent();
  LinguisticItem* const word = syllable == nullptr ? nullptr : syllable->parent();
  if (word == nullptr) {
    SONEL_ERROR("Failed to get syllable or word elements");
    return false;
  }
  LinguisticItem* const token = word->parent();
  if (token == nullptr) {
    SONEL_ERROR("Failed to get token");
    return false;
  }

  // The new items; the streams' insert operations give them their stream.
  u->phonemes()->InsertAfter(segment, silence);
  auto* new_syllable = new LinguisticItem;
  new_syllable->set("stress", "0");
  u->syllables()->InsertAfter(syllable, new_syllable);
  auto* new_word = new LinguisticItem;
  new_word->set("name", "sil");
  new_word->set("variant", "1");
  u->words()->InsertAfter(word, new_word);
  auto* new_token = new LinguisticItem;
  new_token->set("name", "sil");
  new_token->set("phrase_break", true);
  u->tokens()->InsertAfter(token, new_token);
  auto* new_phrase = new LinguisticItem;
  new_phrase->set("name", "sil");
  u->phrases()->InsertAfter(phrase, new_phrase);

  // The insertions above only placed the items in their lists. These links make a chain in which
  // each new item is the sole daughter of the one above it.
  new_syllable->first_daughter(silence);
  new_syllable->last_daughter(silence);
  new_syllable->set_parent(new_word);
  new_word->set_parent(new_token);
  new_word->first_daughter(new_syllable);
  new_word->last_daughter(new_syllable);
  new_token->set_parent(new_phrase);
  new_token->first_daughter(new_word);
  new_token->last_daughter(new_word);
  new_phrase->set_parent(nullptr);
  new_phrase->first_daughter(new_token);
  new_phrase->last_daughter(new_token);

  if (phrase == next_phrase) {
    // The silence falls inside the phrase: the tokens after it form a new
    // phrase, up to the next phrase (or to the last token).
    phrase->last_daughter(token);
    // Null when `segment` lies in the last token of the utterance; there is then nothing to split
    // off and no further phrase is made.
    LinguisticItem* const first = new_token->next();
    if (first != nullptr) {
      auto* rest = new LinguisticItem;
      rest->set("name", "phrase");
      u->phrases()->InsertAfter(new_phrase, rest);
      // The rest ends just before the first token of the following phrase. With p1 (ab, cd), p2
      // (e) and the silence after "b", the tokens are ab, sil, cd, e; the token before "e" is
      // "cd", so the new phrase holds "cd" alone.
      LinguisticItem* following = rest->next();
      LinguisticItem* last = following != nullptr && following->first_daughter() != nullptr
                                 ? following->first_daughter()->prev()
                                 : u->tokens()->tail();
      rest->first_daughter(first);
      rest->last_daughter(last);
    }
  }

  if (merge) {
    // Searches from the start of the utterance, so the pair merged need not include the new
    // phrase. With sil, sil, p1, sil and an insertion at the end of p1, the first two merge and
    // the result is sil, p1, sil, sil.
    for (LinguisticItem* h = u->phrases()->head(); h != nullptr; h = h->next()) {
      LinguisticItem* const h2 = h->next();
      if (!IsSilence(h) || !IsSilence(h2)) continue;
      float end = 0.0f;
      // The later phrase survives and takes over the earlier one's "end". If either lacks the
      // feature, or it cannot be read as a float, the survivor keeps what it had.
      if (h->contains("end") && h2->contains("end") && h->GetFloat("end", &end)) {
        h2->set("end", end);
      }
      // Undoing the insertion hands `silence` back to the caller.
      RemovePhraseTree(h, h == new_phrase ? silence : nullptr);
      // `h` has just been freed, so the loop must not go on to read its next().
      break;
    }
  }
  return true;
}

// The name is not examined: any phrase with a token and a word below its first daughter is
// accepted. On success `phrase` is freed, so the caller must drop its pointer, and the item has to
// come from new.
bool LinguisticUtteranceUtils::RemoveSilPhrase(LinguisticItem* phrase) {
  if (phrase == nullptr || phrase->first_daughter() == nullptr ||
      phrase->first_daughter()->first_daughter() == nullptr) {
    SONEL_ERROR("Not a silence phrase");
    return false;
  }
  RemovePhraseTree(phrase, nullptr);
  return true;
}

std::string LinguisticUtteranceUtils::ToDiagnosticsString(const LinguisticUtterance& u,
                                                          const std::string& kind) {
  if (kind.empty()) return u.ToString();
  std::string text;
  if (kind == "specifications") {
    for (const LinguisticItem* s = u.specifications()->head(); s != nullptr; s = s->next()) {
      text += " / SPECIFICATION " + s->ToString() + " ;\n";
    }
    text += ".";
    return text;
  }
  if (kind == "text") {
    for (const LinguisticItem* t = u.tokens()->head(); t != nullptr; t = t->next()) {
      std::string name;
      // A token whose name cannot be read as a string is left out like one without a name.
      if (!t->contains("name") || !t->GetString("name", &name)) continue;
      text += name + " ";
    }
    text += ".\n";
    return text;
  }
  SONEL_WARN("unrecognized information type `%s`", kind.c_str());
  return "";
}

}  // namespace sonel
}  // namespace speech
