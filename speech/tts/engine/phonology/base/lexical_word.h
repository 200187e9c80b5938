// The value types that carry a lexicon word through pronunciation:
//
//   LexicalSyllable      onset consonants, one vowel, coda consonants, stress
//   LexicalPronunciation a sequence of syllables
//   LexicalWord          a word id with its spellings and pronunciations
//                        (each under an id of its own), syntax, comment and
//                        morphology
//
// Each has a one-line text form. A pronunciation's text is its phonemes
// separated by single spaces, " . " between syllables, the stress value
// right after the vowel ("k l a1 n . t e0").
//
// Parsing needs the language's legal vowels (Phonology::legal_vowels(): each
// vowel with its stress appended). Syllables, pronunciations and words hold
// a pointer to that list; they do not own it and it must outlive them.
// Parsers return false with an error text (logged at ERROR by the forms
// without an error output); lookups never fail.
#ifndef SPEECH_TTS_ENGINE_PHONOLOGY_BASE_LEXICAL_WORD_H_
#define SPEECH_TTS_ENGINE_PHONOLOGY_BASE_LEXICAL_WORD_H_

#include <list>
#include <map>
#include <string>
#include <vector>

#include "speech/tts/public/lexicon.pb.h"

namespace speech {
namespace tts {

// True for every syntax but the function, silence and letter classes
// (UNSPECIFIED counts as content).
bool IsContent(LexiconProto_Entry_Syntax syntax);
// The enum value's name ("CONTENT"), or "" for a value the enum lacks.
std::string LexiconSyntaxToString(LexiconProto_Entry_Syntax syntax);

class LexicalSyllable {
 public:
  LexicalSyllable();
  explicit LexicalSyllable(const std::vector<std::string>* legal_vowels);

  const std::vector<std::string>& onset() const { return onset_; }
  const std::string& vowel() const { return vowel_; }
  const std::vector<std::string>& coda() const { return coda_; }
  int stress() const { return stress_; }
  void set_onset(const std::vector<std::string>& onset) { onset_ = onset; }
  void set_onset(const std::list<std::string>& onset);
  void set_vowel(const std::string& vowel) { vowel_ = vowel; }
  void set_coda(const std::vector<std::string>& coda) { coda_ = coda; }
  void set_coda(const std::list<std::string>& coda);
  void set_stress(int stress) { stress_ = stress; }
  const std::vector<std::string>* legal_vowels() const { return legal_vowels_; }

  // Empty onset, vowel and coda; stress -1.
  void Clear();
  // Onset, the vowel without stress, coda.
  std::vector<std::string> phonemes() const;
  // Same onset, vowel, coda and stress (the legal-vowel list is ignored).
  bool IsEqual(const LexicalSyllable& other) const;
  // "k l a1 n"; the stress digits only when asked, known and not on "sil".
  std::string ToString(bool with_stress = true) const;
  // Parses one syllable's text; on failure the syllable is empty, *error
  // says why and the result is false.
  bool FromString(const std::string& text, std::string* error);
  bool FromString(const std::string& text);

 private:
  std::vector<std::string> onset_;
  std::string vowel_;
  std::vector<std::string> coda_;
  int stress_ = -1;
  const std::vector<std::string>* legal_vowels_ = nullptr;
};

class LexicalPronunciation {
 public:
  LexicalPronunciation();
  explicit LexicalPronunciation(const std::vector<std::string>* legal_vowels);

  int syllable_size() const { return static_cast<int>(syllables_.size()); }
  // Index below syllable_size().
  LexicalSyllable* syllable(int index) { return &syllables_[index]; }
  const LexicalSyllable* syllable(int index) const { return &syllables_[index]; }
  // Appends an empty syllable sharing the legal-vowel list.
  LexicalSyllable* add_syllable();
  void add_syllable(const LexicalSyllable& syllable) { syllables_.push_back(syllable); }
  LexicalSyllable* add_syllable_to_front();
  void remove_syllable(int index);
  void Clear() { syllables_.clear(); }
  const std::vector<std::string>* legal_vowels() const { return legal_vowels_; }

  std::vector<int> stresses() const;
  int stress(int index) const { return syllables_[index].stress(); }
  // Onset, vowel and coda of every syllable; with stress the vowel is
  // followed by its stress value whatever it is ("a-1", "sil0").
  std::vector<std::string> phonemes(bool with_stress = false) const;
  // The syllables' texts joined by single spaces, without boundaries.
  std::string phoneme_string(bool with_stress = false) const;
  // The syllables' texts with stress joined by " . ".
  std::string ToString() const;
  bool IsEqual(const LexicalPronunciation& other) const;
  // Parses a pronunciation text. After a failure the syllables parsed
  // before stay, followed by the emptied one that failed.
  bool FromString(const std::string& text, std::string* error);
  bool FromString(const std::string& text);

 private:
  std::vector<LexicalSyllable> syllables_;
  const std::vector<std::string>* legal_vowels_ = nullptr;
};

class LexicalWord {
 public:
  LexicalWord();
  explicit LexicalWord(const std::vector<std::string>* legal_vowels);

  const std::string& wordid() const { return wordid_; }
  void set_wordid(const std::string& wordid) { wordid_ = wordid; }
  const std::string& comment() const { return comment_; }
  void set_comment(const std::string& comment) { comment_ = comment; }
  LexiconProto_Entry_Syntax syntax() const { return syntax_; }
  void set_syntax(LexiconProto_Entry_Syntax syntax) { syntax_ = syntax; }
  const LexiconProto_Morphology& morphology() const { return morphology_; }
  LexiconProto_Morphology* mutable_morphology() { return &morphology_; }
  const std::vector<std::string>* legal_vowels() const { return legal_vowels_; }

  int p_size() const { return static_cast<int>(pronunciations_.size()); }
  int s_size() const { return static_cast<int>(spellings_.size()); }
  // Spelling id to spelling.
  const std::map<std::string, std::string>& s() const { return spellings_; }
  // The pronunciation of an id; "default" is the one with the smallest id.
  // Unknown ids (and "default" on a word without any) give the empty
  // pronunciation, or null from the non-const form.
  const LexicalPronunciation& p(const std::string& id) const;
  LexicalPronunciation* p(const std::string& id);
  // The spelling of an id, or "".
  const std::string& s(const std::string& id) const;
  bool ContainsPronunciation(const std::string& id) const;
  bool ContainsSpelling(const std::string& id) const;
  std::vector<std::string> pronunciationids() const;
  std::vector<std::string> spellingids() const;

  void SetSpelling(const std::string& id, const std::string& spelling);
  void SetPronunciation(const std::string& id, const LexicalPronunciation& pronunciation);
  // Replaces the id's pronunciation, unless an equal one remains under
  // another id (the id is then dropped).
  void SetUniquePronunciation(const std::string& id, const LexicalPronunciation& pronunciation);
  void RemovePronunciationById(const std::string& id);
  // Keeps (removes) the pronunciations whose id contains `substring`.
  void KeepPronunciation(const std::string& substring);
  void RemovePronunciation(const std::string& substring);
  // Empties pronunciations, spellings and the id; the comment, syntax and
  // morphology stay.
  void Clear();

  // Adds an entry's id, the spellings (pronunciations) whose ids start with
  // the prefixes, its comment, syntax and morphology. False, after an ERROR
  // line, when no spelling (unless the id is "sil") or no pronunciation is
  // taken or a pronunciation does not parse.
  bool FromProto(const LexiconProto_Entry& entry, const std::string& spelling_prefix,
                 const std::string& pronunciation_prefix);
  bool FromProto(const LexiconProto_Entry& entry);
  // Clears and reads the body of one entry in protobuf text format.
  bool FromString(const std::string& text);
  // One line in the text format of one `w` entry.
  std::string ToString() const;

  bool IsContentWord() const { return IsContent(syntax_); }
  bool IsFunctionWord() const;
  bool IsForeign() const;
  bool IsLetter() const;

 private:
  std::map<std::string, LexicalPronunciation> pronunciations_;
  std::map<std::string, std::string> spellings_;
  std::string wordid_;
  std::string comment_;
  LexiconProto_Entry_Syntax syntax_ = LexiconProto_Entry_Syntax_UNSPECIFIED;
  LexicalPronunciation empty_pronunciation_;
  std::string empty_spelling_;
  LexiconProto_Morphology morphology_;
  const std::vector<std::string>* legal_vowels_ = nullptr;
};

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_PHONOLOGY_BASE_LEXICAL_WORD_H_
