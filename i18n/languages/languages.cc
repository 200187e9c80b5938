/*
 * Keeps one constant table of languages, indexed by the Language value, and answers every
 * conversion from it. Going from a language to text is a range check and an array access. Going
 * from text to a language uses two hash indexes, one for names and one for codes, which are filled
 * from the table plus a few extra keys on first use and only read afterwards. The predicates at
 * the end don't touch the table's texts: they compare a value with short lists of languages.
 */
#include "i18n/languages/languages.h"

#include <cstring>
#include <string>
#include <unordered_map>

#include "speech/portable/compat/logging.h"

namespace i18n {
namespace languages {
namespace {

// One row of the table. The name is set in every row, while a null code means the language has
// none of that kind. Each row has at least one of the three codes, and LanguageCode() relies on
// this to return a non-null text.
struct LanguageInfo {
  const char* name;
  const char* code;           // ISO 639-1 where there is one
  const char* code_639_2;     // bibliographic ISO 639-2
  const char* code_alternate; // newer or region-qualified form
};

// One row per Language value, in value order.
const LanguageInfo kLanguages[] = {
    {"ENGLISH", "en", "eng", nullptr},  // 0
    {"DANISH", "da", "dan", nullptr},  // 1
    {"DUTCH", "nl", "dut", nullptr},  // 2
    {"FINNISH", "fi", "fin", nullptr},  // 3
    {"FRENCH", "fr", "fre", nullptr},  // 4
    {"GERMAN", "de", "ger", nullptr},  // 5
    {"HEBREW", "iw", "heb", "he"},  // 6
    {"ITALIAN", "it", "ita", nullptr},  // 7
    {"Japanese", "ja", "jpn", nullptr},  // 8
    {"Korean", "ko", "kor", nullptr},  // 9
    {"NORWEGIAN", "no", "nor", "nb"},  // 10
    {"POLISH", "pl", "pol", nullptr},  // 11
    {"PORTUGUESE", "pt", "por", nullptr},  // 12
    {"RUSSIAN", "ru", "rus", nullptr},  // 13
    {"SPANISH", "es", "spa", nullptr},  // 14
    {"SWEDISH", "sv", "swe", nullptr},  // 15
    {"Chinese", "zh", "chi", "zh-CN"},  // 16
    {"CZECH", "cs", "cze", nullptr},  // 17
    {"GREEK", "el", "gre", nullptr},  // 18
    {"ICELANDIC", "is", "ice", nullptr},  // 19
    {"LATVIAN", "lv", "lav", nullptr},  // 20
    {"LITHUANIAN", "lt", "lit", nullptr},  // 21
    {"ROMANIAN", "ro", "rum", nullptr},  // 22
    {"HUNGARIAN", "hu", "hun", nullptr},  // 23
    {"ESTONIAN", "et", "est", nullptr},  // 24
    {"TG_UNKNOWN_LANGUAGE", nullptr, nullptr, "ut"},  // 25
    {"Unknown", nullptr, nullptr, "un"},  // 26
    {"BULGARIAN", "bg", "bul", nullptr},  // 27
    {"CROATIAN", "hr", "scr", nullptr},  // 28
    {"SERBIAN", "sr", "scc", nullptr},  // 29
    {"IRISH", "ga", "gle", nullptr},  // 30
    {"GALICIAN", "gl", "glg", nullptr},  // 31
    {"TAGALOG", "tl", "tgl", "fil"},  // 32
    {"TURKISH", "tr", "tur", nullptr},  // 33
    {"UKRAINIAN", "uk", "ukr", nullptr},  // 34
    {"HINDI", "hi", "hin", nullptr},  // 35
    {"MACEDONIAN", "mk", "mac", nullptr},  // 36
    {"BENGALI", "bn", "ben", nullptr},  // 37
    {"INDONESIAN", "id", "ind", "in"},  // 38
    {"LATIN", "la", "lat", nullptr},  // 39
    {"MALAY", "ms", "may", nullptr},  // 40
    {"MALAYALAM", "ml", "mal", nullptr},  // 41
    {"WELSH", "cy", "wel", nullptr},  // 42
    {"NEPALI", "ne", "nep", nullptr},  // 43
    {"TELUGU", "te", "tel", nullptr},  // 44
    {"ALBANIAN", "sq", "alb", nullptr},  // 45
    {"TAMIL", "ta", "tam", nullptr},  // 46
    {"BELARUSIAN", "be", "bel", nullptr},  // 47
    {"JAVANESE", "jw", "jav", "jv"},  // 48
    {"OCCITAN", "oc", "oci", nullptr},  // 49
    {"URDU", "ur", "urd", nullptr},  // 50
    {"BIHARI", "bh", "bih", nullptr},  // 51
    {"GUJARATI", "gu", "guj", nullptr},  // 52
    {"THAI", "th", "tha", nullptr},  // 53
    {"ARABIC", "ar", "ara", nullptr},  // 54
    {"CATALAN", "ca", "cat", nullptr},  // 55
    {"ESPERANTO", "eo", "epo", nullptr},  // 56
    {"BASQUE", "eu", "baq", nullptr},  // 57
    {"INTERLINGUA", "ia", "ina", nullptr},  // 58
    {"KANNADA", "kn", "kan", nullptr},  // 59
    {"PUNJABI", "pa", "pan", nullptr},  // 60
    {"SCOTS_GAELIC", "gd", "gla", nullptr},  // 61
    {"SWAHILI", "sw", "swa", nullptr},  // 62
    {"SLOVENIAN", "sl", "slv", nullptr},  // 63
    {"MARATHI", "mr", "mar", nullptr},  // 64
    {"MALTESE", "mt", "mlt", nullptr},  // 65
    {"VIETNAMESE", "vi", "vie", nullptr},  // 66
    {"FRISIAN", "fy", "fry", nullptr},  // 67
    {"SLOVAK", "sk", "slo", nullptr},  // 68
    {"ChineseT", nullptr, nullptr, "zh-TW"},  // 69
    {"FAROESE", "fo", "fao", nullptr},  // 70
    {"SUNDANESE", "su", "sun", nullptr},  // 71
    {"UZBEK", "uz", "uzb", nullptr},  // 72
    {"AMHARIC", "am", "amh", nullptr},  // 73
    {"AZERBAIJANI", "az", "aze", nullptr},  // 74
    {"GEORGIAN", "ka", "geo", nullptr},  // 75
    {"TIGRINYA", "ti", "tir", nullptr},  // 76
    {"PERSIAN", "fa", "per", nullptr},  // 77
    {"BOSNIAN", "bs", "bos", nullptr},  // 78
    {"SINHALESE", "si", "sin", nullptr},  // 79
    {"NORWEGIAN_N", "nn", "nno", nullptr},  // 80
    {"PORTUGUESE_P", nullptr, nullptr, "pt-PT"},  // 81
    {"PORTUGUESE_B", nullptr, nullptr, "pt-BR"},  // 82
    {"XHOSA", "xh", "xho", nullptr},  // 83
    {"ZULU", "zu", "zul", nullptr},  // 84
    {"GUARANI", "gn", "grn", nullptr},  // 85
    {"SESOTHO", "st", "sot", nullptr},  // 86
    {"TURKMEN", "tk", "tuk", nullptr},  // 87
    {"KYRGYZ", "ky", "kir", nullptr},  // 88
    {"BRETON", "br", "bre", nullptr},  // 89
    {"TWI", "tw", "twi", nullptr},  // 90
    {"YIDDISH", "yi", "yid", "ji"},  // 91
    {"SERBO_CROATIAN", "sh", nullptr, "sr-Latn"},  // 92
    {"SOMALI", "so", "som", nullptr},  // 93
    {"UIGHUR", "ug", "uig", nullptr},  // 94
    {"KURDISH", "ku", "kur", nullptr},  // 95
    {"MONGOLIAN", "mn", "mon", nullptr},  // 96
    {"ARMENIAN", "hy", "arm", nullptr},  // 97
    {"LAOTHIAN", "lo", "lao", nullptr},  // 98
    {"SINDHI", "sd", "snd", nullptr},  // 99
    {"RHAETO_ROMANCE", "rm", "roh", nullptr},  // 100
    {"AFRIKAANS", "af", "afr", nullptr},  // 101
    {"LUXEMBOURGISH", "lb", "ltz", nullptr},  // 102
    {"BURMESE", "my", "bur", nullptr},  // 103
    {"KHMER", "km", "khm", nullptr},  // 104
    {"TIBETAN", "bo", "tib", nullptr},  // 105
    {"DHIVEHI", "dv", "div", nullptr},  // 106
    {"CHEROKEE", nullptr, "chr", nullptr},  // 107
    {"SYRIAC", nullptr, "syr", nullptr},  // 108
    {"LIMBU", nullptr, nullptr, "sit-NP"},  // 109
    {"ORIYA", "or", "ori", nullptr},  // 110
    {"ASSAMESE", "as", "asm", nullptr},  // 111
    {"CORSICAN", "co", "cos", nullptr},  // 112
    {"INTERLINGUE", "ie", "ine", nullptr},  // 113
    {"KAZAKH", "kk", "kaz", nullptr},  // 114
    {"LINGALA", "ln", "lin", nullptr},  // 115
    {"MOLDAVIAN", "mo", "mol", "ro-MD"},  // 116
    {"PASHTO", "ps", "pus", nullptr},  // 117
    {"QUECHUA", "qu", "que", nullptr},  // 118
    {"SHONA", "sn", "sna", nullptr},  // 119
    {"TAJIK", "tg", "tgk", nullptr},  // 120
    {"TATAR", "tt", "tat", nullptr},  // 121
    {"TONGA", "to", "tog", nullptr},  // 122
    {"YORUBA", "yo", "yor", nullptr},  // 123
    {"CREOLES_AND_PIDGINS_ENGLISH_BASED", nullptr, "cpe", nullptr},  // 124
    {"CREOLES_AND_PIDGINS_FRENCH_BASED", nullptr, "cpf", nullptr},  // 125
    {"CREOLES_AND_PIDGINS_PORTUGUESE_BASED", nullptr, "cpp", nullptr},  // 126
    {"CREOLES_AND_PIDGINS_OTHER", nullptr, "crp", nullptr},  // 127
    {"MAORI", "mi", "mao", nullptr},  // 128
    {"WOLOF", "wo", "wol", nullptr},  // 129
    {"ABKHAZIAN", "ab", "abk", nullptr},  // 130
    {"AFAR", "aa", "aar", nullptr},  // 131
    {"AYMARA", "ay", "aym", nullptr},  // 132
    {"BASHKIR", "ba", "bak", nullptr},  // 133
    {"BISLAMA", "bi", "bis", nullptr},  // 134
    {"DZONGKHA", "dz", "dzo", nullptr},  // 135
    {"FIJIAN", "fj", "fij", nullptr},  // 136
    {"GREENLANDIC", "kl", "kal", nullptr},  // 137
    {"HAUSA", "ha", "hau", nullptr},  // 138
    {"HAITIAN_CREOLE", "ht", "hat", nullptr},  // 139
    {"INUPIAK", "ik", "ipk", nullptr},  // 140
    {"INUKTITUT", "iu", "iku", nullptr},  // 141
    {"KASHMIRI", "ks", "kas", nullptr},  // 142
    {"KINYARWANDA", "rw", "kin", nullptr},  // 143
    {"MALAGASY", "mg", "mlg", nullptr},  // 144
    {"NAURU", "na", "nau", nullptr},  // 145
    {"OROMO", "om", "orm", nullptr},  // 146
    {"RUNDI", "rn", "run", nullptr},  // 147
    {"SAMOAN", "sm", "smo", nullptr},  // 148
    {"SANGO", "sg", "sag", nullptr},  // 149
    {"SANSKRIT", "sa", "san", nullptr},  // 150
    {"SISWANT", "ss", "ssw", nullptr},  // 151
    {"TSONGA", "ts", "tso", nullptr},  // 152
    {"TSWANA", "tn", "tsn", nullptr},  // 153
    {"VOLAPUK", "vo", "vol", nullptr},  // 154
    {"ZHUANG", "za", "zha", nullptr},  // 155
    {"KHASI", nullptr, "kha", nullptr},  // 156
    {"SCOTS", nullptr, "sco", nullptr},  // 157
    {"GANDA", "lg", "lug", nullptr},  // 158
    {"MANX", "gv", "glv", nullptr},  // 159
    {"MONTENEGRIN", nullptr, nullptr, "sr-ME"},  // 160
    {"AKAN", "ak", "aka", nullptr},  // 161
    {"IGBO", "ig", "ibo", nullptr},  // 162
    {"MAURITIAN_CREOLE", nullptr, "mfe", nullptr},  // 163
    {"HAWAIIAN", nullptr, "haw", nullptr},  // 164
    {"CEBUANO", nullptr, "ceb", nullptr},  // 165
    {"EWE", "ee", "ewe", nullptr},  // 166
    {"GA", nullptr, "gaa", nullptr},  // 167
    {"HMONG", nullptr, "hmn", nullptr},  // 168
    {"KRIO", nullptr, "kri", nullptr},  // 169
    {"LOZI", nullptr, "loz", nullptr},  // 170
    {"LUBA_LULUA", nullptr, "lua", nullptr},  // 171
    {"LUO_KENYA_AND_TANZANIA", nullptr, "luo", nullptr},  // 172
    {"NEWARI", nullptr, "new", nullptr},  // 173
    {"NYANJA", "ny", "nya", nullptr},  // 174
    {"OSSETIAN", "os", "oss", nullptr},  // 175
    {"PAMPANGA", nullptr, "pam", nullptr},  // 176
    {"PEDI", nullptr, "nso", nullptr},  // 177
    {"RAJASTHANI", nullptr, "raj", nullptr},  // 178
    {"SESELWA_CREOLE_FRENCH", nullptr, "crs", nullptr},  // 179
    {"TUMBUKA", nullptr, "tum", nullptr},  // 180
    {"VENDA", "ve", "ven", nullptr},  // 181
    {"WARAY_PHILIPPINES", nullptr, "war", nullptr},  // 182
};

constexpr int kNumLanguages = sizeof(kLanguages) / sizeof(kLanguages[0]);
// This compares only the number of rows with the enumeration. Two swapped rows would still compile
// and give each language the other's texts, so a new row must go at the position of its value.
static_assert(kNumLanguages == NUM_LANGUAGES, "one row per language");

// Guards every access to the table, since a Language can be made by casting any integer.
// NUM_LANGUAGES itself is out of range: it equals the row count and has no row.
bool InRange(Language language) { return language >= 0 && language < kNumLanguages; }

// ASCII case only, whatever the process's locale.
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Keys of the name index compare ignoring ASCII case; keys of the code index
// also read '_' as '-'.
template <bool kSeparatorsAlike>
char Fold(char c) {
  // With separators alike, "zh_TW" and "ZH-tw" both fold to "zh-tw". In the name index '_' stays
  // as it is, so "scots-gaelic" does not match "SCOTS_GAELIC".
  if (kSeparatorsAlike && c == '_') return '-';
  return Lower(c);
}

// Hashes the folded characters rather than the stored ones. Keys that FoldedEqual calls equal must
// get the same hash, or the map would look in the wrong bucket and miss them, so both have to use
// the same Fold.
template <bool kSeparatorsAlike>
struct FoldedHash {
  size_t operator()(const std::string& key) const {
    size_t h = 5381;
    // The unsigned arithmetic wraps on long keys, which is harmless for a hash. For "HE" and "he"
    // alike the first step gives 5381 * 33 + 104 = 177677.
    for (char c : key) h = h * 33 + static_cast<unsigned char>(Fold<kSeparatorsAlike>(c));
    return h;
  }
};

// Equality under the same folding as FoldedHash. Folding replaces one character by one character,
// so keys of different length can never be equal.
template <bool kSeparatorsAlike>
struct FoldedEqual {
  bool operator()(const std::string& a, const std::string& b) const {
    // Also keeps the loop below from reading past the end of b.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
      if (Fold<kSeparatorsAlike>(a[i]) != Fold<kSeparatorsAlike>(b[i])) return false;
    }
    return true;
  }
};

// A text-to-language map that refuses duplicate keys.
template <bool kSeparatorsAlike>
class LanguageIndex {
 public:
  using Map = std::unordered_map<std::string, Language, FoldedHash<kSeparatorsAlike>,
                                 FoldedEqual<kSeparatorsAlike>>;

  // `kind` is "name" or "code"; `tail` ends the duplicate message.
  void Add(const char* key, int language, const char* kind, const char* tail) {
    // The lookup folds the key, so a key differing from an earlier one only in case counts as a
    // duplicate. The key must not be null, because a std::string is built from it here.
    const auto it = map_.find(key);
    // Without this check emplace would silently keep the first entry, and the later language could
    // not be found by its text.
    CHECK(it == end()) << "The " << kind << " " << key << " is already defined" << tail;
    map_.emplace(key, static_cast<Language>(language));
  }

  // Always stores a result: the language found, or UNKNOWN_LANGUAGE. The return value is what
  // tells a failed lookup from a successful one for UNKNOWN_LANGUAGE, such as the code "und".
  bool Find(const char* key, Language* language) const {
    // A std::string can't be built from a null pointer, so null has to be turned away before the
    // map is asked.
    if (key != nullptr) {
      const auto it = map_.find(key);
      if (it != end()) {
        *language = it->second;
        return true;
      }
    }
    *language = UNKNOWN_LANGUAGE;
    return false;
  }

 private:
  typename Map::const_iterator end() const { return map_.end(); }

  // Filled while the index is being built and then reached only through const references, which is
  // why concurrent lookups need no lock.
  Map map_;
};

using NameIndex = LanguageIndex<false>;
using CodeIndex = LanguageIndex<true>;

// The initialiser of a function-local static runs once even when several threads arrive together;
// the others wait until the index is complete.
const NameIndex& Names() {
  // Built once, on first use, and never freed.
  static const NameIndex* const index = [] {
    auto* names = new NameIndex;
    for (int i = 0; i < kNumLanguages; ++i) names->Add(kLanguages[i].name, i, "name", ".");
    // The first two keys accept alternative spellings. The last two are enumeration names whose
    // table names differ ("Unknown", "ChineseT"). JAPANESE, KOREAN and CHINESE must not be added
    // likewise: they equal their table names apart from case and would fail the duplicate check.
    names->Add("HATIAN_CREOLE", HAITIAN_CREOLE, "name", ".");
    names->Add("QUECHAU", QUECHUA, "name", ".");
    names->Add("UNKNOWN_LANGUAGE", UNKNOWN_LANGUAGE, "name", ".");
    names->Add("CHINESE_T", CHINESE_T, "name", ".");
    return names;
  }();
  return *index;
}

// Maps each code a language has to that language, so "iw", "heb" and "he" all lead to HEBREW. As
// in Names(), the index is built once and never freed.
const CodeIndex& Codes() {
  static const CodeIndex* const index = [] {
    auto* codes = new CodeIndex;
    for (int i = 0; i < kNumLanguages; ++i) {
      for (const char* code :
           {kLanguages[i].code, kLanguages[i].code_639_2, kLanguages[i].code_alternate}) {
        // Missing codes are skipped, as Add() can't take a null key. The codes left must be unique
        // across all rows and all three columns, compared without regard to case or separator.
        if (code != nullptr) codes->Add(code, i, "code", "");
      }
    }
    // Additional codes that no row holds. Giving one of them to a row as well would fail the
    // duplicate check on the first lookup by code.
    codes->Add("lif", LIMBU, "code", "");
    codes->Add("mul", TG_UNKNOWN_LANGUAGE, "code", "");
    codes->Add("und", UNKNOWN_LANGUAGE, "code", "");
    return codes;
  }();
  return *index;
}

bool OneOf(Language language, std::initializer_list<Language> set) {
  for (Language member : set) {
    if (language == member) return true;
  }
  return false;
}

}  // namespace

const char* default_language_name() { return "ENGLISH"; }
const char* invalid_language_name() { return "invalid_language"; }
const char* default_language_code() { return "en"; }
// The leading blank is part of the value, so a caller comparing against a literal has to include
// it. No key in the code index matches this text.
const char* invalid_language_code() { return " invalid_language_code"; }

// Takes the first code present, in the order of the table's columns. CHEROKEE has no two-letter
// code and gives "chr"; CHINESE_T has neither ISO code and gives "zh-TW".
const char* LanguageCode(Language language) {
  if (!InRange(language)) return invalid_language_code();
  const LanguageInfo& info = kLanguages[language];
  if (info.code != nullptr) return info.code;
  if (info.code_639_2 != nullptr) return info.code_639_2;
  // Not null, because a row without both ISO codes has an alternate one.
  return info.code_alternate;
}

// Only CHINESE needs a case of its own, since its row puts "zh" before "zh-CN". CHINESE_T and the
// two regional Portuguese values already come out in region-qualified form.
const char* LanguageCodeWithDialects(Language language) {
  return language == CHINESE ? "zh-CN" : LanguageCode(language);
}

// Unlike LanguageCode(), this does not fall back to another column: CHEROKEE gives the invalid
// code here, although it has "chr". The range test must come first, as it protects the table
// access after it.
const char* LanguageCodeISO639_1(Language language) {
  if (!InRange(language) || kLanguages[language].code == nullptr) return invalid_language_code();
  return kLanguages[language].code;
}

const char* LanguageCodeISO639_2(Language language) {
  if (!InRange(language) || kLanguages[language].code_639_2 == nullptr) {
    return invalid_language_code();
  }
  return kLanguages[language].code_639_2;
}

const char* LanguageName(Language language) {
  return InRange(language) ? kLanguages[language].name : invalid_language_name();
}

// The cases are the rows whose table name is not spelled like the enumerator; the others share one
// text for both. A new language with a differing display name needs a case here too.
const char* LanguageEnumName(Language language) {
  switch (language) {
    case JAPANESE:
      return "JAPANESE";
    case KOREAN:
      return "KOREAN";
    case CHINESE:
      return "CHINESE";
    case UNKNOWN_LANGUAGE:
      return "UNKNOWN_LANGUAGE";
    case CHINESE_T:
      return "CHINESE_T";
    default:
      // Reached with NUM_LANGUAGES itself as well as with values beyond it or below zero.
      return InRange(language) ? kLanguages[language].name : "NUM_LANGUAGES";
  }
}

bool LanguageFromName(const char* name, Language* language) {
  return Names().Find(name, language);
}

bool LanguageFromCode(const char* code, Language* language) {
  return Codes().Find(code, language);
}

// Codes win over names. "german" is no code and is then found as a name, but "GA" gives IRISH,
// whose code is "ga", and not the language named GA. When the code lookup fails it stores
// UNKNOWN_LANGUAGE, which the name lookup then overwrites.
bool LanguageFromCodeOrName(const char* text, Language* language) {
  return LanguageFromCode(text, language) || LanguageFromName(text, language);
}

const char* LanguageNameFromCode(const char* code) {
  Language language;
  // A code that is known but stands for no particular language still counts as found, so "und"
  // gives "Unknown" and not the invalid name.
  return LanguageFromCode(code, &language) ? LanguageName(language) : invalid_language_name();
}

// The code must not be null and must not share memory with the buffer: the first write would cut
// it off before it is measured.
bool LanguageCodeToUnderscoreForm(const char* code, char* buffer, int buffer_size) {
  if (buffer_size > 0) buffer[0] = '\0';
  const size_t length = std::strlen(code);
  // The sign is tested before the cast, because a negative size would turn into a huge unsigned
  // one. The terminator needs a place too: "pt-br" has length 5, so a buffer of 6 is enough and
  // one of 5 is refused.
  if (buffer_size <= 0 || length >= static_cast<size_t>(buffer_size)) return false;
  bool after_separator = false;
  for (size_t i = 0; i < length; ++i) {
    const char c = code[i];
    if (c == '-' || c == '_') {
      buffer[i] = '_';
      // Never reset, so every part after the first separator is upper-cased: "ZH_hant-tw" becomes
      // "zh_HANT_TW".
      after_separator = true;
    } else {
      buffer[i] = after_separator ? Upper(c) : Lower(c);
    }
  }
  buffer[length] = '\0';
  return true;
}

// Separate from the code index, with which it can disagree: "tw" is CHINESE_T here, while
// LanguageFromCode() finds TWI.
bool AlwaysPutInExpectedRestrict(const char* code, Language* language) {
  static const struct {
    const char* code;
    Language language;
  } kRestricted[] = {
      {"cn", CHINESE}, {"tw", CHINESE_T}, {"kr", KOREAN},
      {"jp", JAPANESE}, {"it", ITALIAN},  {"ch", GERMAN},
  };
  for (const auto& entry : kRestricted) {
    // The null test protects strcmp; a null code matches no entry and ends up as not found.
    if (code != nullptr && std::strcmp(code, entry.code) == 0) {
      *language = entry.language;
      return true;
    }
  }
  *language = UNKNOWN_LANGUAGE;
  return false;
}

bool IsCJKLanguage(Language language) {
  return OneOf(language, {JAPANESE, KOREAN, CHINESE, CHINESE_T});
}

bool IsChineseLanguage(Language language) { return OneOf(language, {CHINESE, CHINESE_T}); }

bool IsNorwegianLanguage(Language language) { return OneOf(language, {NORWEGIAN, NORWEGIAN_N}); }

bool IsPortugueseLanguage(Language language) {
  return OneOf(language, {PORTUGUESE, PORTUGUESE_P, PORTUGUESE_B});
}

bool IsRomanianLanguage(Language language) { return OneOf(language, {ROMANIAN, MOLDAVIAN}); }

bool IsRightToLeftLanguage(Language language) {
  return OneOf(language, {HEBREW, URDU, ARABIC, PERSIAN, YIDDISH, UIGHUR, SINDHI, DHIVEHI, SYRIAC,
                          PASHTO, KASHMIRI});
}

// Builds on the strict predicate, so a language added there is covered here without being listed
// again.
bool IsMaybeRightToLeftLanguage(Language language) {
  return IsRightToLeftLanguage(language) ||
         OneOf(language, {PUNJABI, UZBEK, AZERBAIJANI, TURKMEN, KYRGYZ, KURDISH, KAZAKH, TAJIK,
                          TATAR, WOLOF, HAUSA});
}

bool IsSameLanguage(Language a, Language b) {
  // Comes before the equality test, so that an out-of-range value is not even the same as itself.
  if (!InRange(a) || !InRange(b)) return false;
  if (a == b) return true;
  // Two languages match when one group holds both, as with MOLDAVIAN and ROMANIAN. The groups have
  // no member in common, which keeps the relation transitive; a group overlapping another would
  // break that.
  for (bool (*group)(Language) :
       {IsChineseLanguage, IsNorwegianLanguage, IsPortugueseLanguage, IsRomanianLanguage}) {
    if (group(a) && group(b)) return true;
  }
  return false;
}

// Both ends are included: 9 and 17 give true, 8 and 18 give false.
bool IsScriptRequiringLongerSnippets(int script) { return script >= 9 && script <= 17; }

}  // namespace languages
}  // namespace i18n
