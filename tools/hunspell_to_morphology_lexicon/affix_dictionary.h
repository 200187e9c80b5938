// A reader of the text form of an affix dictionary (a ".aff" file of affix
// classes and a ".dic" file of stems with their class flags) and the
// expander that makes every word form of a stem, plus the tag table that
// gives the forms their analyses.
//
// Read from the .aff file: "SET <encoding>" (UTF-8 or ISO8859-2; the other
// text is converted to UTF-8) and suffix classes:
//   SFX <flag> <cross> <count>
//   SFX <flag> <strip> <add>[/<flags>] <condition>
// "0" stands for an empty strip or add; the condition is matched against
// the end of the stem ("." any letter, "[abc]" and "[^abc]" classes). Flags
// are single characters. Prefix classes, continuation flags and the other
// directives are skipped. The .dic file: a count line, then "stem[/flags]"
// lines.
//
// Tag table (UTF-8 lines, "#" comments):
//   class <flag> <POS>                the part of speech of a class
//   stem <flag> <sets>                analyses of the dictionary word itself
//   ending <flag> <ending> <sets>     analyses of a form ending so
//   other <POS>                       the part of speech of stems without
//                                     a class (prepositions, particles...)
// <sets> is "|"-separated, each set "name=value,name=value" or "-" for none;
// a set without "POS" takes the class's.
// A form takes the sets of the longest listed ending of its class; a form
// no ending covers gets the part of speech only. The stem's class is the
// first of its flags that has a "class" line, in table order.
#ifndef TOOLS_HUNSPELL_TO_MORPHOLOGY_LEXICON_AFFIX_DICTIONARY_H_
#define TOOLS_HUNSPELL_TO_MORPHOLOGY_LEXICON_AFFIX_DICTIONARY_H_

#include <map>
#include <string>
#include <vector>

namespace morphology_tools {

typedef std::map<std::string, std::string> Analysis;

struct AffixRule {
  std::string strip;      // UTF-8
  std::string add;        // UTF-8
  std::string condition;  // as written
};

class AffixDictionary {
 public:
  // Reads the .aff text; false with *error set on a malformed class.
  bool ParseAffixes(const std::string& aff, std::string* error);
  // Converts dictionary text to UTF-8 with the .aff file's encoding.
  bool ToUtf8(const std::string& text, std::string* out) const;

  // The forms of `stem` made by the rules of `flag` (none for an unknown
  // flag), in rule order.
  std::vector<std::string> Expand(const std::string& stem, char flag) const;

  const std::map<char, std::vector<AffixRule>>& suffixes() const { return suffixes_; }
  const std::string& encoding() const { return encoding_; }

 private:
  std::string encoding_ = "UTF-8";
  std::map<char, std::vector<AffixRule>> suffixes_;
};

// Whether the end of `word` matches the rule condition.
bool MatchesCondition(const std::string& word, const std::string& condition);

class TagTable {
 public:
  bool Parse(const std::string& text, std::string* error);
  // The class of a stem with `flags`: its first flag with a class line, in
  // table order; 0 when none.
  char StemClass(const std::string& flags) const;
  const std::string* Pos(char flag) const;
  // The part of speech of stems without a class; empty when not given.
  const std::string& other_pos() const { return other_pos_; }
  // The analyses of a form of class `flag` (the stem itself when `is_stem`);
  // *full: an ending or stem line gave them.
  std::vector<Analysis> Tags(char flag, const std::string& form, bool is_stem, bool* full) const;

 private:
  struct Class {
    std::string pos;
    bool has_stem = false;
    std::vector<Analysis> stem;
    std::map<std::string, std::vector<Analysis>> endings;
  };
  std::string other_pos_;
  std::vector<char> order_;
  std::map<char, Class> classes_;
};

// Splits a form into its (form, lemma) lemma rule for the suffix lexicon:
// "<strip>_<new ending>_0_0__0_" with strip counted in characters.
std::string LemmaRule(const std::string& form, const std::string& lemma);

}  // namespace morphology_tools

#endif  // TOOLS_HUNSPELL_TO_MORPHOLOGY_LEXICON_AFFIX_DICTIONARY_H_
