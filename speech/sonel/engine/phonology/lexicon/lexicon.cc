/*
 * Identifies lexicon files by their header tokens, supplies the default answers for optional
 * lexicon queries and compares two lexicons in content. The static file queries share one header
 * reader that consumes tokens, so where the file stands afterwards is part of what each of them
 * delivers. The defaults answer with an empty or false value, so a derived type overrides just the
 * queries it can serve. The comparison moves from word ids to pronunciations to spellings, and
 * each stage relies on the previous one having matched.
 */
#include "speech/sonel/engine/phonology/lexicon/lexicon.h"

#include <algorithm>

#include "speech/sonel/engine/common/core/file_utils.h"
#include "speech/sonel/engine/common/core/logger.h"

namespace speech {
namespace sonel {
namespace {

// Reads the first two header tokens; true for a text lexicon, which is
// rewound. Otherwise checks the compiled header's first three tokens and
// leaves the fourth, the format, in *format. *ok is false after an ERROR
// line when the header is no lexicon header.
bool ReadHeader(tts::FileResource* file, bool detailed_format_message, std::string* format,
                bool* ok) {
  *ok = false;
  // Both header families are told apart by these two tokens, so both are read before anything is
  // decided.
  const std::string first = file_utils::GetToken(file);
  const std::string second = file_utils::GetToken(file);
  // The quotes belong to the token; an unquoted CombinedLexicon does not match.
  if (first == "header:" && second == "\"CombinedLexicon\"") {
    // Goes to the start of the file, not to where reading began, so a text lexicon is expected at
    // offset 0.
    file->Seek(tts::FileResource::FROM_START, 0);
    *ok = true;
    return true;
  }
  // The first and second tokens are checked independently, so either first word may be combined
  // with either capitalization of the second.
  if (first != "VELARTO_WORKS" && first != "VelartoFile") {
    SONEL_ERROR("Bad Header in lexicon file");
    return false;
  }
  if (second != "lexicon" && second != "Lexicon") {
    SONEL_ERROR("File is not a lexicon file");
    return false;
  }
  // The fourth token is read before the third is checked, so *format is already overwritten when
  // this check fails.
  const std::string third = file_utils::GetToken(file);
  *format = file_utils::GetToken(file);
  if (third != "Format" && third != "Version") {
    if (detailed_format_message) {
      SONEL_ERROR("Bad header in lexicon file, expected 'Format' field, got \"%s\" instead",
                  third.c_str());
    } else {
      SONEL_ERROR("Bad Header in lexicon file, expected 'Format' field");
    }
    return false;
  }
  *ok = true;
  // False with *ok true means a compiled header. Callers therefore test the return value first and
  // *ok second.
  return false;
}

}  // namespace

bool Lexicon::ContainsPron(const std::string&, const std::string&) const {
  SONEL_ERROR("ContainsPron() method not defined for this lexicon type");
  return false;
}

// Unlike ContainsPron, this and the other map queries below log nothing, so an empty result does
// not tell an unknown word from a type without such ids.
std::map<std::string, std::string> Lexicon::AllPronsMap(const std::string&) const { return {}; }

std::string Lexicon::PronMap(const std::string&, const std::string&) const { return ""; }

std::vector<std::string> Lexicon::PronAsVectorMap(const std::string&, const std::string&) const {
  return {};
}

std::map<std::string, std::string> Lexicon::AllSpellingsMap(const std::string&) const {
  return {};
}

std::string Lexicon::SpellingMap(const std::string&, const std::string&) const { return ""; }

LexiconProto_Entry_Syntax Lexicon::Syntax(const std::string&) const {
  SONEL_WARN("Syntax field not available for this type of lexicon");
  return tts::LexiconProto_Entry_Syntax_UNSPECIFIED;
}

std::string Lexicon::Comment(const std::string&) const {
  SONEL_WARN("Comment field not available for this type of lexicon");
  return "";
}

// Works for a derived type through its own WordIdsFromSpelling; MarisaLexicon calls this version
// and then also accepts removed spellings.
bool Lexicon::IsValidSpelling(const std::string& spelling) const {
  return !WordIdsFromSpelling(spelling).empty();
}

std::map<std::string, std::vector<std::string>> Lexicon::FindHomographs() const {
  SONEL_ERROR("FindHomographs not defined for this lexicon type");
  return {};
}

bool Lexicon::CompareToOther(const Lexicon& other) const {
  return LexiconComparator::Equal(*this, other);
}

// The format is compared as text, so "05" is accepted while "5" is reported as unsupported.
Lexicon::Type Lexicon::ReadType(tts::FileResource* file, bool rewind) {
  std::string format;
  bool ok = false;
  if (ReadHeader(file, false, &format, &ok)) return COMBINED;
  // After a bad header the file stays where reading stopped, even with `rewind`.
  if (!ok) return UNDEFINED;
  // Rewinding comes before the format check, so the position is the same for supported and
  // unsupported formats.
  if (rewind) file->Seek(tts::FileResource::FROM_START, 0);
  if (format == "05") return COMPRESSED_SPELLINGS_MARISA;
  SONEL_ERROR("Lexicon cannot be parsed: Unsupported format \"%s\"", format.c_str());
  return UNDEFINED;
}

// For a text lexicon the file ends up at its start whatever `rewind` says, because ReadHeader has
// already moved it.
bool Lexicon::IsValid(tts::FileResource* file, bool rewind) {
  std::string format;
  bool ok = false;
  if (ReadHeader(file, true, &format, &ok)) return true;
  if (!ok) return false;
  if (rewind) {
    file->Seek(tts::FileResource::FROM_START, 0);
  } else {
    // Steps over one newline after the header. Any other byte is given back by seeking one byte
    // backwards; a negative result means no byte was read, so there is nothing to give back.
    const int c = file->get_char();
    if (c >= 0 && c != '\n') file->Seek(tts::FileResource::FROM_CURRENT, -1);
  }
  return true;
}

bool Lexicon::IsCompiled(tts::FileResource* file, bool rewind) {
  return ReadType(file, rewind) != COMBINED;
}

std::string Lexicon::TypeToString(Type type) {
  switch (type) {
    case COMBINED:
      return "combined";
    case COMPRESSED_SPELLINGS_MARISA:
      return "compressed_spellings_marisa";
    // Also reached by numbers without an enumerator, such as 2, since Type can hold any int.
    default:
      return "undefined or obsolete!";
  }
}

bool LexiconComparator::Equal(const Lexicon& a, const Lexicon& b) {
  // IsCompiled() holds for every type but COMBINED, so two UNDEFINED lexicons also count as equal
  // here.
  if (a.IsCompiled() && b.IsCompiled()) {
    SONEL_WARN("[lexicon] Not comparing spellings lexicons");
    return true;
  }
  SONEL_DEBUG("[lexicon] Comparing word ID lists ...");
  std::vector<std::string> ids_a = a.AllWordIds();
  std::vector<std::string> ids_b = b.AllWordIds();
  // The order of AllWordIds is not promised by the interface, so both copies are sorted: {b, a}
  // and {a, b} then agree position by position.
  std::sort(ids_a.begin(), ids_a.end());
  std::sort(ids_b.begin(), ids_b.end());
  // Equal sizes are also what lets the loop below index both lists with one counter.
  if (ids_a.size() != ids_b.size()) {
    SONEL_ERROR("Word ID list lengths mismatch: (this) %d word ids != (other) %d word ids",
                static_cast<int>(ids_a.size()), static_cast<int>(ids_b.size()));
    return false;
  }
  for (size_t i = 0; i < ids_a.size(); ++i) {
    if (ids_a[i] != ids_b[i]) {
      SONEL_ERROR("Mismatch: (this) \"%s\" <--> (other) \"%s\"\n", ids_a[i].c_str(),
                  ids_b[i].c_str());
      return false;
    }
  }
  SONEL_DEBUG("[lexicon] Comparing pronunciations ...");
  // The id lists are known to be identical here, so walking one of them covers both lexicons.
  for (const std::string& id : ids_a) {
    const std::vector<std::string> pron_a = a.PronAsVector(id, 0);
    const std::vector<std::string> pron_b = b.PronAsVector(id, 0);
    if (pron_a.size() != pron_b.size()) {
      SONEL_ERROR("Test failed for word ID \"%s\": Mismatching number of phonemes", id.c_str());
      return false;
    }
    for (size_t i = 0; i < pron_a.size(); ++i) {
      if (pron_a[i] != pron_b[i]) {
        SONEL_ERROR("Test failed for word ID \"%s\": (this) \"%s\" != (other) \"%s\"", id.c_str(),
                    pron_a[i].c_str(), pron_b[i].c_str());
        return false;
      }
    }
  }
  auto spelled = [](Lexicon::Type type) {
    return type == Lexicon::COMBINED || type == Lexicon::COMPRESSED_SPELLINGS_MARISA;
  };
  // With an UNDEFINED lexicon on either side the result rests on word ids and pronunciations
  // alone.
  if (!spelled(a.type()) || !spelled(b.type())) return true;
  SONEL_DEBUG("[lexicon] Comparing spellings ...");
  std::vector<std::string> spellings_a = a.AllSpellings();
  std::vector<std::string> spellings_b = b.AllSpellings();
  std::sort(spellings_a.begin(), spellings_a.end());
  std::sort(spellings_b.begin(), spellings_b.end());
  if (spellings_a.size() != spellings_b.size()) {
    SONEL_ERROR("Spelling list lengths mismatch: (this) %d spellings != (other) %d spellings",
                static_cast<int>(spellings_a.size()), static_cast<int>(spellings_b.size()));
    return false;
  }
  for (size_t i = 0; i < spellings_a.size(); ++i) {
    if (spellings_a[i] != spellings_b[i]) {
      SONEL_ERROR("Mismatch: (this) \"%s\" <--> (other) \"%s\"\n", spellings_a[i].c_str(),
                  spellings_b[i].c_str());
      return false;
    }
  }
  for (const std::string& spelling : spellings_a) {
    // These lists are compared unsorted because the interface promises them in sorted order.
    const std::vector<std::string> words_a = a.WordIdsFromSpelling(spelling);
    const std::vector<std::string> words_b = b.WordIdsFromSpelling(spelling);
    if (words_a.size() != words_b.size()) {
      SONEL_ERROR("Word ID lists mismatch for spelling \"%s\": (this) %d != (other) %d",
                  spelling.c_str(), static_cast<int>(words_a.size()),
                  static_cast<int>(words_b.size()));
      return false;
    }
    for (size_t i = 0; i < words_a.size(); ++i) {
      if (words_a[i] != words_b[i]) {
        // The logged position counts from 0.
        SONEL_ERROR("Word IDs number %d mismatch for spelling \"%s\": (this) %s != (other) %s",
                    static_cast<int>(i), spelling.c_str(), words_a[i].c_str(),
                    words_b[i].c_str());
        return false;
      }
    }
  }
  return true;
}

}  // namespace sonel
}  // namespace speech
