/*
 * Holds words in memory under two indexes and keeps them in step while words are loaded, added,
 * merged, filtered or removed. The word index owns the words, and the spelling index holds plain
 * pointers into it, so a word has to leave its spelling lists before it is destroyed. Loading goes
 * from file to text proto to entries to words, and spellings are indexed only after every entry
 * has parsed. Lookups come in a pointer form that reads the stored data and a copying form built
 * on it.
 */
#include "speech/tts/engine/phonology/lexicon/flexible_lexicon.h"

#include <google/protobuf/text_format.h>

#include <algorithm>
#include <set>

#include "speech/portable/compat/logging.h"

namespace speech {
namespace tts {

FlexibleLexicon::FlexibleLexicon() { type_ = TEXT; }

FlexibleLexicon::~FlexibleLexicon() { Clear(); }

// The spelling lists go first because they point at the words, and the vowel list goes last
// because words built here are bound to it.
void FlexibleLexicon::Clear() {
  spellings_.clear();
  words_.clear();
  legal_vowels_.clear();
}

bool FlexibleLexicon::GetWord(const std::string& word_id, LexicalWord* word) const {
  const LexicalWord* stored = GetWord(word_id);
  if (stored == nullptr) return false;
  *word = *stored;
  return true;
}

bool FlexibleLexicon::GetWordsFromSpelling(const std::string& spelling,
                                           std::vector<LexicalWord>* words) const {
  words->clear();
  const std::vector<const LexicalWord*>* list = GetWordsFromSpelling(spelling);
  if (list == nullptr) return false;
  for (const LexicalWord* word : *list) words->push_back(*word);
  return true;
}

bool FlexibleLexicon::ContainsWordId(const std::string& word_id) const {
  return words_.count(word_id) > 0;
}

bool FlexibleLexicon::ContainsSpelling(const std::string& spelling) const {
  return spellings_.count(spelling) > 0;
}

// The pointer stays good until the word is replaced, removed or cleared; adding other words does
// not move it, since each word has its own allocation.
const LexicalWord* FlexibleLexicon::GetWord(const std::string& word_id) const {
  auto it = words_.find(word_id);
  return it == words_.end() ? nullptr : it->second.get();
}

const std::vector<const LexicalWord*>* FlexibleLexicon::GetWordsFromSpelling(
    const std::string& spelling) const {
  auto it = spellings_.find(spelling);
  return it == spellings_.end() ? nullptr : &it->second;
}

void FlexibleLexicon::IndexSpellings(const LexicalWord* word) {
  for (const auto& spelling : word->s()) spellings_[spelling.second].push_back(word);
}

// Matches by address, not by id, because AddWord calls this when the new word already sits in the
// word index under the same id. std::remove takes out all listings of the word at once, so a
// spelling repeated in the word has nothing left to remove on its second turn. An empty list is
// erased because ContainsSpelling and AllSpellings go by the keys alone.
void FlexibleLexicon::UnindexSpellings(const LexicalWord* word) {
  for (const auto& spelling : word->s()) {
    auto it = spellings_.find(spelling.second);
    if (it == spellings_.end()) continue;
    auto& list = it->second;
    list.erase(std::remove(list.begin(), list.end(), word), list.end());
    if (list.empty()) spellings_.erase(it);
  }
}

void FlexibleLexicon::AddWord(const LexicalWord& word) {
  // The copy is made before anything changes, so `word` may be a word stored in this very lexicon.
  std::unique_ptr<LexicalWord> copy(new LexicalWord(word));
  const LexicalWord* added = copy.get();
  std::unique_ptr<LexicalWord>& slot = words_[word.wordid()];
  // The old word is kept alive here until its listings are gone, as UnindexSpellings reads its
  // spellings.
  std::unique_ptr<LexicalWord> previous = std::move(slot);
  slot = std::move(copy);
  if (previous != nullptr) UnindexSpellings(previous.get());
  IndexSpellings(added);
}

bool FlexibleLexicon::Save(const std::string& /*path*/) const { return false; }
bool FlexibleLexicon::Load(const std::string& /*path*/) { return false; }
bool FlexibleLexicon::Verify(const std::string& /*path*/) { return false; }

LexicalWord* FlexibleLexicon::BuildWordFromProto(const LexiconProto_Entry& entry) const {
  std::unique_ptr<LexicalWord> word(new LexicalWord(&legal_vowels_));
  if (!word->FromProto(entry)) return nullptr;
  return word.release();
}

bool FlexibleLexicon::Load(const LexiconProto& proto) {
  if (proto.has_legal_vowels()) {
    legal_vowels_.clear();
    // Split at every single space, as the field is written.
    const std::string& text = proto.legal_vowels();
    // "e1 i1 a0" is cut at positions 2 and 5 into three vowels. Two spaces in a row give an empty
    // item, and text without a space gives a single item.
    size_t start = 0;
    while (true) {
      const size_t end = text.find(' ', start);
      legal_vowels_.push_back(text.substr(start, end == std::string::npos ? end : end - start));
      if (end == std::string::npos) break;
      start = end + 1;
    }
  } else if (legal_vowels_.empty()) {
    LOG(ERROR) << "Flexible Lexicon must have 'legal_vowels' defined in lexicon proto";
    return false;
  }
  std::set<std::string> added;
  for (const LexiconProto_Entry& entry : proto.w()) {
    // This catches ids of earlier loads as well as repeats within the proto, since each word
    // enters the index as soon as it is built.
    if (words_.count(entry.id()) > 0) {
      LOG(WARNING) << "Word " << entry.id() << " already in the lexicon!";
      continue;
    }
    std::unique_ptr<LexicalWord> word(BuildWordFromProto(entry));
    if (word == nullptr) {
      LOG(ERROR) << "Error in reading word " << entry.id() << " from lexicon";
      return false;
    }
    words_.emplace(entry.id(), std::move(word));
    added.insert(entry.id());
  }
  // Only the words of this load join the spelling index: words of an earlier
  // load are in it already, and indexing them again would list each of them
  // twice under its spellings (making every word a homograph of itself).
  for (const auto& item : words_) {
    // The walk follows the word index, so words of one load that share a spelling are listed in id
    // order, whatever the order of the entries.
    if (added.count(item.first) > 0) IndexSpellings(item.second.get());
  }
  return true;
}

bool FlexibleLexicon::Load(FileResource* file) {
  const int64_t length = file->length();
  std::string buffer(length > 0 ? static_cast<size_t>(length) : 0, '\0');
  if (length > 0 && file->read(&buffer[0], 1, length) != length) {
    LOG(ERROR) << "Failed to load file resource into buffer";
    return false;
  }
  LexiconProto proto;
  if (!google::protobuf::TextFormat::ParseFromString(buffer, &proto)) {
    LOG(ERROR) << "Error in reading lexicon " << file->filename();
    return false;
  }
  if (!Load(proto)) {
    LOG(ERROR) << "Error loading lexicon from " << file->filename();
    return false;
  }
  return true;
}

void FlexibleLexicon::MakeSpellingIndex() {
  for (const auto& item : words_) IndexSpellings(item.second.get());
}

bool FlexibleLexicon::MergeLexicon(const FlexibleLexicon& other) {
  for (const auto& item : other.words_) {
    if (ContainsWordId(item.first)) {
      LOG(ERROR) << "Word " << item.first << " already exists in lexicon.";
      return false;
    }
    AddWord(*item.second);
  }
  return true;
}

bool FlexibleLexicon::MergeLexicon(const std::string& path) {
  FlexibleLexicon other;
  if (!other.Load(path)) {
    LOG(ERROR) << "Failed to load lexicon from " << path;
    return false;
  }
  return MergeLexicon(other);
}

void FlexibleLexicon::RemoveWord(const std::string& word_id) {
  auto found = words_.find(word_id);
  if (found == words_.end()) return;
  const LexicalWord* word = found->second.get();
  // Each spelling entry takes out one listing: a word listed twice under "tt" shrinks the list
  // from two to one on the first turn and erases the key on the second.
  for (const auto& spelling : word->s()) {
    auto it = spellings_.find(spelling.second);
    if (it == spellings_.end()) continue;
    auto& list = it->second;
    if (list.size() >= 2) {
      for (auto last = list.rbegin(); last != list.rend(); ++last) {
        if ((*last)->wordid() == word_id) {
          // base() of a reverse iterator points one past its element, hence the std::next: for the
          // last of three items the result is index 2, the item itself.
          list.erase(std::next(last).base());
          break;
        }
      }
    } else if (list.size() == 1 && list[0]->wordid() == word_id) {
      spellings_.erase(it);
    }
  }
  // Erased last, because `word` and the spellings walked above belong to this entry.
  words_.erase(found);
}

void FlexibleLexicon::KeepPronunciationWithPrefix(const std::string& prefix) {
  // The ids are copied first because RemoveWord erases from words_, which would invalidate an
  // iterator standing on the erased word.
  std::vector<std::string> ids;
  for (const auto& item : words_) ids.push_back(item.first);
  for (const std::string& id : ids) {
    LexicalWord* word = words_[id].get();
    word->KeepPronunciation(prefix);
    if (word->p_size() == 0) RemoveWord(id);
  }
}

std::vector<std::string> FlexibleLexicon::FindHomographs() const {
  std::vector<std::string> homographs;
  for (const auto& item : spellings_) {
    if (item.second.size() >= 2) homographs.push_back(item.first);
  }
  return homographs;
}

void FlexibleLexicon::AllSpellings(std::vector<std::string>* spellings) const {
  for (const auto& item : spellings_) spellings->push_back(item.first);
}

namespace LexiconHelper {

bool ContainsWordId(const google::protobuf::RepeatedPtrField<LexiconProto_Entry>& entries,
                    const std::string& word_id) {
  for (const LexiconProto_Entry& entry : entries) {
    if (entry.id() == word_id) return true;
  }
  return false;
}

}  // namespace LexiconHelper

}  // namespace tts
}  // namespace speech
