/*
 * Holds a lexicon as one protobuf message, lex_, and finds words through word_id_index_, a map
 * from word id to a pointer into that message. Since changes to the entries can leave those
 * pointers stale, each change either rebuilds the map or clears index_valid_, after which lookups
 * by word id fail until MakeWordIdIndex() runs. Loading text also fills spelling_index_, which
 * maps a spelling to word ids rather than pointers, and then checks that ids are unique. Removing
 * an entry moves the last one into its place, so positions are not stable.
 */
#include "speech/sonel/engine/phonology/lexicon/combined_lexicon.h"

#include <google/protobuf/text_format.h>

#include <algorithm>

#include "file/file.h"
#include "speech/sonel/engine/common/core/logger.h"
#include "speech/sonel/engine/common/core/string_utils.h"

namespace speech {
namespace sonel {
namespace {

// Text-format line that sets the header field. Save writes it first, and ToString() adds it when
// the lexicon has no header.
const char kHeaderLine[] = "header: \"CombinedLexicon\"\n";

// Prints without line breaks, which lets Save put one entry on each line, and leaves UTF-8 text
// readable instead of escaping it.
std::string SingleLine(const google::protobuf::Message& message) {
  google::protobuf::TextFormat::Printer printer;
  printer.SetSingleLineMode(true);
  printer.SetUseUtf8StringEscaping(true);
  std::string text;
  printer.PrintToString(message, &text);
  return text;
}

// Sorting comes first because std::unique drops only adjacent repeats: b, a, b becomes a, b.
std::vector<std::string> SortedUnique(std::vector<std::string> items) {
  std::sort(items.begin(), items.end());
  items.erase(std::unique(items.begin(), items.end()), items.end());
  return items;
}

}  // namespace

CombinedLexicon::CombinedLexicon() { type_ = COMBINED; }

CombinedLexicon::~CombinedLexicon() {
  Clear();
  type_ = UNDEFINED;
}

void CombinedLexicon::Clear() {
  lex_.Clear();
  word_id_index_.clear();
  // Lookups by word id log an error from here on, until an index is built again.
  index_valid_ = false;
}

// Gives null both for an unknown word and for an invalid index, but logs only the latter. The
// pointer leads into lex_, so it must not be kept across a change to the lexicon.
const LexiconProto_Entry* CombinedLexicon::FindEntry(const std::string& word_id) const {
  if (!index_valid_) {
    SONEL_ERROR("Word ID index is not valid. Must call MakeWordIdIndex.");
    return nullptr;
  }
  auto it = word_id_index_.find(word_id);
  return it == word_id_index_.end() ? nullptr : it->second;
}

bool CombinedLexicon::Contains(const std::string& word_id) const {
  return FindEntry(word_id) != nullptr;
}

// Matches `code` anywhere in a pronunciation id, so "en" is found in "en-GB". An empty code
// matches any id, but a word without pronunciations still gives false.
bool CombinedLexicon::ContainsPron(const std::string& word_id, const std::string& code) const {
  const LexiconProto_Entry* entry = FindEntry(word_id);
  if (entry == nullptr) return false;
  for (const auto& p : entry->p()) {
    if (p.id().find(code) != std::string::npos) return true;
  }
  return false;
}

std::vector<std::string> CombinedLexicon::AllProns(const std::string& word_id) const {
  std::vector<std::string> prons;
  const LexiconProto_Entry* entry = FindEntry(word_id);
  if (entry == nullptr) return prons;
  for (const auto& p : entry->p()) prons.push_back(p.v());
  return prons;
}

std::map<std::string, std::string> CombinedLexicon::AllPronsMap(const std::string& word_id) const {
  std::map<std::string, std::string> prons;
  const LexiconProto_Entry* entry = FindEntry(word_id);
  if (entry == nullptr) return prons;
  // If an id occurs twice in the word, the later pronunciation wins, whereas Pron() by id returns
  // the first.
  for (const auto& p : entry->p()) prons[p.id()] = p.v();
  return prons;
}

int CombinedLexicon::NumProns(const std::string& word_id) const {
  const LexiconProto_Entry* entry = FindEntry(word_id);
  return entry == nullptr ? 0 : entry->p_size();
}

std::string CombinedLexicon::Pron(const std::string& word_id, int index) const {
  const LexiconProto_Entry* entry = FindEntry(word_id);
  // An unknown word counts as having 0 variants, so any index requested for it ends in the error
  // below.
  const int count = entry == nullptr ? 0 : entry->p_size();
  if (index < 0 || index >= count) {
    SONEL_ERROR("Variant '%d' requested for '%s': this only has %d variants", index,
                word_id.c_str(), count);
    return "";
  }
  return entry->p(index).v();
}

std::string CombinedLexicon::PronMap(const std::string& word_id,
                                     const std::string& pron_id) const {
  return Pron(word_id, pron_id);
}

std::vector<std::string> CombinedLexicon::PronAsVector(const std::string& word_id,
                                                       int index) const {
  return string_utils::SplitString(Pron(word_id, index), ' ');
}

std::vector<std::string> CombinedLexicon::AllSpellings(const std::string& word_id) const {
  std::vector<std::string> spellings;
  const LexiconProto_Entry* entry = FindEntry(word_id);
  if (entry == nullptr) return spellings;
  for (const auto& s : entry->s()) spellings.push_back(s.v());
  return spellings;
}

std::map<std::string, std::string> CombinedLexicon::AllSpellingsMap(
    const std::string& word_id) const {
  std::map<std::string, std::string> spellings;
  const LexiconProto_Entry* entry = FindEntry(word_id);
  if (entry == nullptr) return spellings;
  for (const auto& s : entry->s()) spellings[s.id()] = s.v();
  return spellings;
}

std::string CombinedLexicon::Spelling(const std::string&, int) const { return ""; }

LexiconProto_Entry_Syntax CombinedLexicon::Syntax(const std::string& word_id) const {
  const LexiconProto_Entry* entry = FindEntry(word_id);
  return entry == nullptr ? tts::LexiconProto_Entry_Syntax_UNSPECIFIED : entry->syn();
}

std::string CombinedLexicon::Comment(const std::string& word_id) const {
  const LexiconProto_Entry* entry = FindEntry(word_id);
  return entry == nullptr ? "" : entry->c();
}

// Uses only the spelling index, so it works even while the word id index is invalid. A word that
// lists the same spelling under two spelling ids is in the index twice, hence the removal of
// repeats.
std::vector<std::string> CombinedLexicon::WordIdsFromSpelling(const std::string& spelling) const {
  auto it = spelling_index_.find(spelling);
  if (it == spelling_index_.end()) return {};
  return SortedUnique(it->second);
}

std::vector<std::string> CombinedLexicon::AllWordIds() const {
  std::vector<std::string> ids;
  ids.reserve(lex_.w_size());
  for (const auto& entry : lex_.w()) ids.push_back(entry.id());
  return ids;
}

// Collected from the entries themselves, not from spelling_index_.
std::vector<std::string> CombinedLexicon::AllSpellings() const {
  std::vector<std::string> spellings;
  for (const auto& entry : lex_.w()) {
    for (const auto& s : entry.s()) spellings.push_back(s.v());
  }
  return SortedUnique(std::move(spellings));
}

// Maps each spelling shared by two or more words to their ids: if lead_1 and lead_2 are both
// spelled "lead", the result is "lead" with both ids. Such a spelling is met once per word, and
// the later visit just stores the same list again.
std::map<std::string, std::vector<std::string>> CombinedLexicon::FindHomographs() const {
  std::map<std::string, std::vector<std::string>> homographs;
  for (const auto& entry : lex_.w()) {
    for (const auto& s : entry.s()) {
      std::vector<std::string> ids = WordIdsFromSpelling(s.v());
      if (ids.size() >= 2) homographs[s.v()] = std::move(ids);
    }
  }
  return homographs;
}

bool CombinedLexicon::LoadText(const std::string& text, const std::string& name) {
  // Merging appends to the entries already held, so a second text extends the lexicon. A word id
  // present in both is then reported by VerifyIds().
  if (!google::protobuf::TextFormat::MergeFromString(text, &lex_)) {
    SONEL_ERROR("Error in reading lexicon \"%s\"", name.c_str());
    // What was parsed stays; the index must not point at it unchecked.
    MakeWordIdIndex();
    return false;
  }
  MakeSpellingIndex();
  MakeWordIdIndex();
  // A duplicate id makes the result false, but the entries and both indexes stay in place.
  return VerifyIds();
}

bool CombinedLexicon::Load(tts::FileResource* file, bool) {
  const int64_t length = file->length();
  std::string text;
  // Reading fewer bytes than the stated length counts as failure, so truncated text is never
  // parsed.
  if (length < 0 || file->ReadToString(&text, length) < length) {
    SONEL_ERROR("Failed to load file resource into buffer");
    return false;
  }
  return LoadText(text, file->filename());
}

bool CombinedLexicon::Load(const std::string& path) {
  std::string text;
  if (!file::ReadFileToString(path, &text)) {
    SONEL_ERROR("Error in reading lexicon \"%s\"", path.c_str());
    return false;
  }
  return LoadText(text, path);
}

// Writes the entries in their current order and stops at the first failed write, leaving what was
// already written in the file.
bool CombinedLexicon::Save(tts::FileResource* file) const {
  auto put = [file](const std::string& text) {
    // With an element size of 1 the returned count is in bytes, so a short write is noticed.
    return text.empty() || file->write(text.data(), 1, text.size()) ==
                               static_cast<int64_t>(text.size());
  };
  if (!put(kHeaderLine)) return false;
  for (const auto& entry : lex_.w()) {
    // The single-line printer puts a space after each field, so the closing brace needs none: w {
    // id: "cat" }.
    if (!put("w { " + SingleLine(entry) + "}\n")) return false;
  }
  return true;
}

std::string CombinedLexicon::ToString(const std::string& word_id) const {
  const LexiconProto_Entry* entry = FindEntry(word_id);
  return entry == nullptr ? "" : SingleLine(*entry);
}

// Leaves `out` untouched when the word is unknown or has no morphology.
bool CombinedLexicon::Morphology(const std::string& word_id, LexiconProto_Morphology* out) const {
  const LexiconProto_Entry* entry = FindEntry(word_id);
  if (entry == nullptr || !entry->has_m()) return false;
  out->CopyFrom(entry->m());
  return true;
}

void CombinedLexicon::set_lex(const LexiconProto& proto) {
  lex_.CopyFrom(proto);
  // CopyFrom replaced the entries that the old index pointed to.
  MakeWordIdIndex();
}

// Positions run from 0 to Size() - 1, and one names the same entry only until the next removal.
const LexiconProto_Entry* CombinedLexicon::Get(int i) const {
  return i < 0 || i >= lex_.w_size() ? nullptr : &lex_.w(i);
}

// Scans the entries in order instead of using the index, so it also works while the index is
// invalid; RemoveNoIndexUpdate relies on this.
int CombinedLexicon::FindPosition(const std::string& word_id) const {
  for (int i = 0; i < lex_.w_size(); ++i) {
    if (lex_.w(i).id() == word_id) return i;
  }
  return -1;
}

// Swaps the entry with the last one and drops the end, which avoids shifting the others: removing
// position 1 from a, b, c, d leaves a, d, c. `i` must be a valid position. The word id index is
// not updated, so the caller has to rebuild or invalidate it.
void CombinedLexicon::RemoveAt(int i) {
  auto* entries = lex_.mutable_w();
  entries->SwapElements(i, entries->size() - 1);
  entries->RemoveLast();
}

// Replaces an entry with the same id, which needs a valid index to be found. The new entry goes to
// the end: adding a to a, b, c gives c, b, a, because c first fills the gap.
bool CombinedLexicon::Add(const LexiconProto_Entry& entry) {
  if (Contains(entry.id())) {
    const int i = FindPosition(entry.id());
    if (i >= 0) RemoveAt(i);
  }
  lex_.add_w()->CopyFrom(entry);
  MakeWordIdIndex();
  return true;
}

// Meant for adding many entries: rebuilding the index walks the whole lexicon, so the caller does
// it once at the end with MakeWordIdIndex(). Until then lookups by word id fail.
bool CombinedLexicon::AddNoIndexUpdate(const LexiconProto_Entry& entry) {
  // Reads the map directly, since Contains() would log an error after the first call has
  // invalidated the index. Only the keys are used, because the pointers may be out of date.
  if (word_id_index_.count(entry.id()) > 0) {
    const int i = FindPosition(entry.id());
    // The keys date from the last rebuild, so the word may have been removed since then; the
    // position is then -1.
    if (i >= 0) RemoveAt(i);
  }
  lex_.add_w()->CopyFrom(entry);
  index_valid_ = false;
  return true;
}

bool CombinedLexicon::Add(const std::string& text) {
  // Parsed into a separate entry, so malformed text leaves the lexicon as it was.
  LexiconProto_Entry entry;
  if (!google::protobuf::TextFormat::ParseFromString(text, &entry)) {
    SONEL_ERROR("Failed to parse lexicon entry from string \"%s\"", text.c_str());
    return false;
  }
  return Add(entry);
}

bool CombinedLexicon::AddNoIndexUpdate(const std::string& text) {
  LexiconProto_Entry entry;
  if (!google::protobuf::TextFormat::ParseFromString(text, &entry)) {
    SONEL_ERROR("Failed to parse lexicon entry from string \"%s\"", text.c_str());
    return false;
  }
  return AddNoIndexUpdate(entry);
}

bool CombinedLexicon::RemoveNoIndexUpdate(const std::string& word_id) {
  const int i = FindPosition(word_id);
  if (i < 0) {
    SONEL_ERROR("Failed to find word ID \"%s\"", word_id.c_str());
    return false;
  }
  RemoveAt(i);
  index_valid_ = false;
  return true;
}

bool CombinedLexicon::Remove(const std::string& word_id) {
  if (!RemoveNoIndexUpdate(word_id)) return false;
  MakeWordIdIndex();
  return true;
}

// Ids that are not in the lexicon are ignored without an error, and the result is true either way.
// The index is rebuilt once for the whole batch.
bool CombinedLexicon::Remove(const std::vector<std::string>& word_ids) {
  const std::set<std::string> ids(word_ids.begin(), word_ids.end());
  bool removed = false;
  for (int i = 0; i < lex_.w_size();) {
    if (ids.count(lex_.w(i).id()) > 0) {
      // `i` stays put, because the former last entry now sits here and has not been checked.
      // Removing a and c from a, b, c first gives c, b, and then position 0 is tested again and c
      // goes too.
      RemoveAt(i);
      removed = true;
    } else {
      ++i;
    }
  }
  if (removed) MakeWordIdIndex();
  return true;
}

// First strips the pronunciations whose id does not contain `code`, then drops the words left with
// none and adds their ids to `removed`, which may be null. With "en-US", a word that has en-US and
// en-GB keeps one pronunciation, and a word that has only en-GB is dropped. If no pronunciation is
// stripped, the second step is skipped, so words that had none to begin with stay.
void CombinedLexicon::Filter(const std::string& code, std::set<std::string>* removed) {
  int foreign = 0;
  for (auto& entry : *lex_.mutable_w()) {
    auto* prons = entry.mutable_p();
    for (int j = 0; j < prons->size();) {
      if (prons->Get(j).id().find(code) == std::string::npos) {
        prons->SwapElements(j, prons->size() - 1);
        prons->RemoveLast();
        ++foreign;
      } else {
        ++j;
      }
    }
  }
  if (foreign > 0) {
    LexiconProto kept;
    int dropped = 0;
    for (auto& entry : *lex_.mutable_w()) {
      if (entry.p_size() == 0) {
        if (removed != nullptr) removed->insert(entry.id());
        ++dropped;
      } else {
        // Swapping moves the contents without copying them and keeps the remaining words in order.
        kept.add_w()->Swap(&entry);
      }
    }
    // The kept entries now live in `kept` (an unchanged lexicon too), and
    // the index pointed into the old ones. The spelling index must not name
    // the dropped words.
    lex_.mutable_w()->Swap(kept.mutable_w());
    MakeWordIdIndex();
    // The spelling index holds ids, so moving entries does not affect it; only dropped words do.
    // It is cleared first because MakeSpellingIndex() appends.
    if (dropped > 0) {
      spelling_index_.clear();
      MakeSpellingIndex();
    }
    SONEL_INFO("Filtered out %d foreign pronunciations", foreign);
    SONEL_INFO("Filtered out %d words (%d remaining)", dropped, Size());
  }
  if (Size() == 0) {
    SONEL_WARN("All entries have been filtered out. Wrong variant code (\"%s\") specified?",
               code.c_str());
  }
}

// Removes the entries whose comment contains `text`, except for the ids in `keep`. An empty text
// is found in any comment, so only the ids in `keep` would remain.
void CombinedLexicon::PruneCommentContains(const std::string& text,
                                           const std::set<std::string>& keep) {
  bool removed = false;
  for (int i = 0; i < lex_.w_size();) {
    const LexiconProto_Entry& entry = lex_.w(i);
    if (keep.count(entry.id()) == 0 && entry.c().find(text) != std::string::npos) {
      // `entry` refers to this position and must not be used after the removal.
      RemoveAt(i);
      removed = true;
    } else {
      ++i;
    }
  }
  if (removed) MakeWordIdIndex();
  if (Size() == 0) SONEL_WARN("All entries have been pruned!");
}

// Word ids must be unique in the whole lexicon, pronunciation and spelling ids only within their
// word. Stops at the first duplicate, so one call reports at most one.
bool CombinedLexicon::VerifyIds() const {
  std::set<std::string> words;
  for (const auto& entry : lex_.w()) {
    if (!words.insert(entry.id()).second) {
      SONEL_ERROR("Duplicate wordid %s found", entry.id().c_str());
      return false;
    }
    std::set<std::string> prons;
    for (const auto& p : entry.p()) {
      if (!prons.insert(p.id()).second) {
        SONEL_ERROR("Duplicate pronunciation id %s found in word %s", p.id().c_str(),
                    entry.id().c_str());
        return false;
      }
    }
    std::set<std::string> spellings;
    for (const auto& s : entry.s()) {
      if (!spellings.insert(s.id()).second) {
        SONEL_ERROR("Duplicate spelling id %s found in word %s", s.id().c_str(),
                    entry.id().c_str());
        return false;
      }
    }
  }
  return true;
}

// Appends to what the index already holds, so running it again repeats ids; WordIdsFromSpelling
// removes the repeats.
void CombinedLexicon::MakeSpellingIndex() {
  for (const auto& entry : lex_.w()) {
    for (const auto& s : entry.s()) spelling_index_[s.v()].push_back(entry.id());
  }
}

// Must run after entries are added, removed or moved, before the next lookup by word id. If two
// entries share an id, the later one is indexed.
void CombinedLexicon::MakeWordIdIndex() {
  word_id_index_.clear();
  for (auto& entry : *lex_.mutable_w()) {
    for (auto& p : *entry.mutable_p()) {
      // Changes lex_ itself: each pronunciation is split at spaces and joined again, so that
      // lookups return them in one form.
      p.set_v(string_utils::UnSplitString(string_utils::SplitString(p.v(), ' ')));
    }
    word_id_index_[entry.id()] = &entry;
  }
  index_valid_ = true;
}

bool CombinedLexicon::ContainsSpelling(const std::string& spelling) const {
  return spelling_index_.count(spelling) > 0;
}

// The ids come in stored order, so position i matches Pron(word_id, i). `ids` is left alone when
// the word is unknown.
bool CombinedLexicon::VariantIds(const std::string& word_id, std::vector<std::string>* ids) const {
  const LexiconProto_Entry* entry = FindEntry(word_id);
  if (entry == nullptr) return false;
  ids->resize(entry->p_size());
  for (int i = 0; i < entry->p_size(); ++i) (*ids)[i] = entry->p(i).id();
  return true;
}

// Returns the first match, and an empty string without an error when the word has no such id,
// unlike the overload that takes an index.
std::string CombinedLexicon::Pron(const std::string& word_id, const std::string& pron_id) const {
  const LexiconProto_Entry* entry = FindEntry(word_id);
  if (entry == nullptr) return "";
  for (const auto& p : entry->p()) {
    if (p.id() == pron_id) return p.v();
  }
  return "";
}

std::vector<std::string> CombinedLexicon::PronAsVector(const std::string& word_id,
                                                       const std::string& pron_id) const {
  return string_utils::SplitString(Pron(word_id, pron_id), ' ');
}

std::string CombinedLexicon::Spelling(const std::string& word_id,
                                      const std::string& spelling_id) const {
  const LexiconProto_Entry* entry = FindEntry(word_id);
  if (entry == nullptr) return "";
  for (const auto& s : entry->s()) {
    if (s.id() == spelling_id) return s.v();
  }
  return "";
}

std::string CombinedLexicon::ToString() const {
  const std::string text = SingleLine(lex_);
  // The header line is added only if the printed message has no header of its own, so it does not
  // appear twice.
  return lex_.header().empty() ? kHeaderLine + text : text;
}

std::string CombinedLexicon::ToString(const LexiconProto_Entry& entry) const {
  return SingleLine(entry);
}

}  // namespace sonel
}  // namespace speech
