// speech::sonel::CombinedLexicon: the engine core's editable lexicon, held
// in memory as one LexiconProto, with a spelling index and a word-id index.
// Its file form is the text lexicon:
//
//   header: "CombinedLexicon"
//   w { id: "lead_n" p { id: "en-US.0" v: "l eh1 d" } s { id: "en.0" v: "lead" } c: "" }
//
// The word-id index maps each id to the last entry carrying it. Editing
// operations named ...NoIndexUpdate (and Clear) leave it invalid; lookups
// by id then fail with an ERROR line until MakeWordIdIndex(). The spelling
// index is only ever appended to, by MakeSpellingIndex(): callers adding
// entries call it once afterwards. Removing an entry moves the last entry
// into its place, so the order of the others changes.
//
// The const lookups keep no state and may run concurrently while nothing
// edits the lexicon.
#ifndef SPEECH_SONEL_ENGINE_PHONOLOGY_LEXICON_COMBINED_LEXICON_H_
#define SPEECH_SONEL_ENGINE_PHONOLOGY_LEXICON_COMBINED_LEXICON_H_

#include <map>
#include <set>
#include <string>
#include <vector>

#include "speech/sonel/engine/phonology/lexicon/lexicon.h"

namespace speech {
namespace sonel {

class CombinedLexicon : public Lexicon {
 public:
  CombinedLexicon();
  ~CombinedLexicon() override;

  // ---- The Lexicon interface ----
  // Empties the entries and the word-id index (left invalid); the spelling
  // index stays.
  void Clear() override;
  bool Contains(const std::string& word_id) const override;
  bool ContainsPron(const std::string& word_id, const std::string& code) const override;
  std::vector<std::string> AllProns(const std::string& word_id) const override;
  // A repeated pronunciation id keeps the later pronunciation.
  std::map<std::string, std::string> AllPronsMap(const std::string& word_id) const override;
  int NumProns(const std::string& word_id) const override;
  // Empty, after an ERROR line, for an index outside the pronunciations.
  std::string Pron(const std::string& word_id, int index) const override;
  std::string PronMap(const std::string& word_id, const std::string& pron_id) const override;
  std::vector<std::string> PronAsVector(const std::string& word_id, int index) const override;
  std::vector<std::string> AllSpellings(const std::string& word_id) const override;
  std::map<std::string, std::string> AllSpellingsMap(const std::string& word_id) const override;
  // Always empty (spellings are looked up by id).
  std::string Spelling(const std::string& word_id, int index) const override;
  LexiconProto_Entry_Syntax Syntax(const std::string& word_id) const override;
  std::string Comment(const std::string& word_id) const override;
  std::vector<std::string> WordIdsFromSpelling(const std::string& spelling) const override;
  std::vector<std::string> AllWordIds() const override;
  std::vector<std::string> AllSpellings() const override;
  std::map<std::string, std::vector<std::string>> FindHomographs() const override;
  int Size() const override { return lex_.w_size(); }
  // Adds the text lexicon read from the file to the entries, then builds
  // both indexes and returns VerifyIds().
  bool Load(tts::FileResource* file, bool flag) override;
  bool Save(tts::FileResource* file) const override;
  std::string ToString(const std::string& word_id) const override;
  bool Morphology(const std::string& word_id, LexiconProto_Morphology* out) const override;

  // ---- Loading and the entries ----
  // The same as Load(file, flag) for the whole file at `path`.
  bool Load(const std::string& path);
  const LexiconProto& lex() const { return lex_; }
  // Copies `proto` and rebuilds the word-id index.
  void set_lex(const LexiconProto& proto);
  // Entry `i`, null outside 0 to Size()-1.
  const LexiconProto_Entry* Get(int i) const;
  // Appends an empty entry (no index update).
  LexiconProto_Entry* NewEntry() { return lex_.add_w(); }
  // The entry of `word_id` through the index; null when absent, or after an
  // ERROR line while the index is invalid.
  const LexiconProto_Entry* FindEntry(const std::string& word_id) const;

  // ---- Editing ----
  // Replaces the entry of the same id (or appends) and rebuilds the index.
  bool Add(const LexiconProto_Entry& entry);
  bool AddNoIndexUpdate(const LexiconProto_Entry& entry);
  // The same with an entry in protobuf text form; false after an ERROR line
  // when it does not parse.
  bool Add(const std::string& text);
  bool AddNoIndexUpdate(const std::string& text);
  // Removes the first entry of `word_id`; false after an ERROR line when
  // there is none.
  bool Remove(const std::string& word_id);
  bool RemoveNoIndexUpdate(const std::string& word_id);
  // Removes every entry whose id is listed.
  bool Remove(const std::vector<std::string>& word_ids);
  // Keeps only the pronunciations whose id contains `code` and drops the
  // words left without any (their ids go to *removed when given).
  void Filter(const std::string& code, std::set<std::string>* removed);
  // Removes the entries whose comment contains `text`, except those in
  // `keep`.
  void PruneCommentContains(const std::string& text, const std::set<std::string>& keep);
  // False, after an ERROR line, for a repeated word id, or a pronunciation
  // or spelling id repeated within one word.
  bool VerifyIds() const;
  // Appends every entry's id to the lists of its spellings.
  void MakeSpellingIndex();
  // Rebuilds the word-id index, writing every pronunciation in normal form
  // (single spaces).
  void MakeWordIdIndex();

  // ---- Further lookups ----
  bool ContainsSpelling(const std::string& spelling) const;
  // The ids of the word's pronunciations; false for an unknown word.
  bool VariantIds(const std::string& word_id, std::vector<std::string>* ids) const;
  // By pronunciation or spelling id: the first one with that id, or empty.
  std::string Pron(const std::string& word_id, const std::string& pron_id) const;
  std::vector<std::string> PronAsVector(const std::string& word_id,
                                        const std::string& pron_id) const;
  std::string Spelling(const std::string& word_id, const std::string& spelling_id) const;
  // All entries in one-line text form, after a header line when the
  // lexicon's header is empty.
  std::string ToString() const;
  std::string ToString(const LexiconProto_Entry& entry) const;

 private:
  // Parses `text` into `lex_` (added to what is there) and builds the
  // indexes; `name` is for the error line.
  bool LoadText(const std::string& text, const std::string& name);
  // Moves the last entry to `i` and drops the last position.
  void RemoveAt(int i);
  // The position of the first entry of `word_id`, or -1.
  int FindPosition(const std::string& word_id) const;

  LexiconProto lex_;
  std::map<std::string, std::vector<std::string>> spelling_index_;
  std::map<std::string, const LexiconProto_Entry*> word_id_index_;
  bool index_valid_ = true;
};

}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_PHONOLOGY_LEXICON_COMBINED_LEXICON_H_
