/*
 * Checks the language table from both directions: hand-written cases pin the exact texts of
 * selected languages, and loops over all values confirm that the table agrees with the schema and
 * that each language can be found again by its own texts. Lookup tests start from a language other
 * than the expected failure result, so a lookup that forgets to store anything is noticed. Further
 * tests cover concurrent lookups, buffer limits and the full membership of the predicates.
 */
#include "i18n/languages/languages.h"

#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"

namespace i18n {
namespace languages {
namespace {

// The enumerator that counts the languages serves as the first value without a row.
const Language kOutOfRange = static_cast<Language>(NUM_LANGUAGES);

TEST(LanguagesTest, CodesAndNamesOfLanguages) {
  // The cases cover each way a code can be chosen: a two-letter code, an ISO 639-2 code alone
  // (CHEROKEE), an alternate code alone (CHINESE_T), and a two-letter code without an ISO 639-2
  // one (SERBO_CROATIAN). WARAY_PHILIPPINES is the last row, next to the first value out of range.
  const struct {
    Language language;
    const char* code;
    const char* iso639_1;
    const char* iso639_2;
    const char* name;
    const char* enum_name;
  } cases[] = {
      {ENGLISH, "en", "en", "eng", "ENGLISH", "ENGLISH"},
      {HEBREW, "iw", "iw", "heb", "HEBREW", "HEBREW"},
      {JAPANESE, "ja", "ja", "jpn", "Japanese", "JAPANESE"},
      {CHINESE, "zh", "zh", "chi", "Chinese", "CHINESE"},
      {UNKNOWN_LANGUAGE, "un", " invalid_language_code", " invalid_language_code", "Unknown",
       "UNKNOWN_LANGUAGE"},
      {CHINESE_T, "zh-TW", " invalid_language_code", " invalid_language_code", "ChineseT",
       "CHINESE_T"},
      {PORTUGUESE_B, "pt-BR", " invalid_language_code", " invalid_language_code", "PORTUGUESE_B",
       "PORTUGUESE_B"},
      {CHEROKEE, "chr", " invalid_language_code", "chr", "CHEROKEE", "CHEROKEE"},
      {SERBO_CROATIAN, "sh", "sh", " invalid_language_code", "SERBO_CROATIAN", "SERBO_CROATIAN"},
      {WARAY_PHILIPPINES, "war", " invalid_language_code", "war", "WARAY_PHILIPPINES",
       "WARAY_PHILIPPINES"},
      {kOutOfRange, " invalid_language_code", " invalid_language_code", " invalid_language_code",
       "invalid_language", "NUM_LANGUAGES"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.enum_name);
    EXPECT_STREQ(LanguageCode(c.language), c.code);
    EXPECT_STREQ(LanguageCodeISO639_1(c.language), c.iso639_1);
    EXPECT_STREQ(LanguageCodeISO639_2(c.language), c.iso639_2);
    EXPECT_STREQ(LanguageName(c.language), c.name);
    EXPECT_STREQ(LanguageEnumName(c.language), c.enum_name);
  }
  EXPECT_STREQ(LanguageCodeWithDialects(CHINESE), "zh-CN");
  EXPECT_STREQ(LanguageCodeWithDialects(CHINESE_T), "zh-TW");
  EXPECT_STREQ(LanguageCodeWithDialects(GERMAN), "de");
  EXPECT_STREQ(default_language_name(), "ENGLISH");
  EXPECT_STREQ(invalid_language_name(), "invalid_language");
  EXPECT_STREQ(default_language_code(), "en");
  EXPECT_STREQ(invalid_language_code(), " invalid_language_code");
}

// Compares the table with the names generated from the protocol buffer enumeration. This catches
// swapped rows, which the compile-time count in the table's source can't see.
TEST(LanguagesTest, EnumNamesMatchTheSchema) {
  // The upper bound is included, since NUM_LANGUAGES is an enumerator with a name of its own.
  for (int i = 0; i <= NUM_LANGUAGES; ++i) {
    const Language language = static_cast<Language>(i);
    EXPECT_EQ(LanguageEnumName(language), Language_Name(language)) << i;
  }
  // Shows that NUM_LANGUAGES is the last enumerator of the schema, directly after the languages.
  EXPECT_TRUE(Language_IsValid(NUM_LANGUAGES));
  EXPECT_FALSE(Language_IsValid(NUM_LANGUAGES + 1));
}

// A round trip for every language. It also exercises the keys added beside the table, because the
// enumeration names of UNKNOWN_LANGUAGE and CHINESE_T are not their display names.
TEST(LanguagesTest, EveryLanguageIsFoundByItsCodesAndName) {
  for (int i = 0; i < NUM_LANGUAGES; ++i) {
    const Language language = static_cast<Language>(i);
    Language found = ENGLISH;
    EXPECT_TRUE(LanguageFromCode(LanguageCode(language), &found)) << i;
    EXPECT_EQ(found, language);
    EXPECT_TRUE(LanguageFromName(LanguageName(language), &found)) << i;
    EXPECT_EQ(found, language);
    EXPECT_TRUE(LanguageFromName(LanguageEnumName(language), &found)) << i;
    EXPECT_EQ(found, language);
  }
}

// Covers both kinds of folding ("HE", "zh_tw"), all three code columns and the extra codes. A name
// such as "english" must not be found here.
TEST(LanguagesTest, LookupByCode) {
  const struct {
    const char* code;
    bool found;
    Language language;
  } cases[] = {
      {"he", true, HEBREW},       {"HE", true, HEBREW},
      {"iw", true, HEBREW},       {"heb", true, HEBREW},
      {"zh_tw", true, CHINESE_T}, {"ZH-tw", true, CHINESE_T},
      {"zh-CN", true, CHINESE},   {"und", true, UNKNOWN_LANGUAGE},
      {"mul", true, TG_UNKNOWN_LANGUAGE}, {"lif", true, LIMBU},
      {"sit_np", true, LIMBU},    {"nb", true, NORWEGIAN},
      {"fil", true, TAGALOG},     {"sr-latn", true, SERBO_CROATIAN},
      {"xx", false, UNKNOWN_LANGUAGE}, {"", false, UNKNOWN_LANGUAGE},
      {"english", false, UNKNOWN_LANGUAGE}, {nullptr, false, UNKNOWN_LANGUAGE},
  };
  for (const auto& c : cases) {
    // Set to a language that no failing case expects, so UNKNOWN_LANGUAGE can only come from the
    // lookup itself.
    Language found = ENGLISH;
    // The null case needs a substitute text, as a null character pointer must not be streamed.
    EXPECT_EQ(LanguageFromCode(c.code, &found), c.found) << (c.code ? c.code : "null");
    EXPECT_EQ(found, c.language) << (c.code ? c.code : "null");
  }
  EXPECT_STREQ(LanguageNameFromCode("ja"), "Japanese");
  EXPECT_STREQ(LanguageNameFromCode("xx"), "invalid_language");
}

// Names ignore case but not separators, so "scots-gaelic" fails. The code "en" is not accepted as
// a name.
TEST(LanguagesTest, LookupByName) {
  const struct {
    const char* name;
    bool found;
    Language language;
  } cases[] = {
      {"japanese", true, JAPANESE},
      {"CHINESE_T", true, CHINESE_T},
      {"chineset", true, CHINESE_T},
      {"HATIAN_CREOLE", true, HAITIAN_CREOLE},
      {"Quechau", true, QUECHUA},
      {"unknown_language", true, UNKNOWN_LANGUAGE},
      {"scots-gaelic", false, UNKNOWN_LANGUAGE},
      {"en", false, UNKNOWN_LANGUAGE},
  };
  for (const auto& c : cases) {
    Language found = ENGLISH;
    EXPECT_EQ(LanguageFromName(c.name, &found), c.found) << c.name;
    EXPECT_EQ(found, c.language) << c.name;
  }
  Language found = ENGLISH;
  EXPECT_TRUE(LanguageFromCodeOrName("de", &found));
  EXPECT_EQ(found, GERMAN);
  EXPECT_TRUE(LanguageFromCodeOrName("german", &found));
  EXPECT_EQ(found, GERMAN);
  EXPECT_FALSE(LanguageFromCodeOrName("klingon", &found));
  EXPECT_EQ(found, UNKNOWN_LANGUAGE);
}

TEST(LanguagesTest, FirstLookupsFromManyThreadsAgree) {
  std::vector<std::thread> threads;
  // Sized before the threads start and not resized later, so each thread can write its own element
  // without a lock. A thread whose lookups fail leaves ENGLISH behind, and the final comparison
  // reports it.
  std::vector<Language> results(8, ENGLISH);
  for (size_t i = 0; i < results.size(); ++i) {
    threads.emplace_back([&results, i] {
      Language language;
      // Uses both indexes. The second lookup overwrites the language stored by the first, so
      // KOREAN is the value kept.
      if (LanguageFromCode("pt_br", &language) && LanguageFromName("Korean", &language)) {
        results[i] = language;
      }
    });
  }
  // The results may be read only after every thread has finished.
  for (std::thread& t : threads) t.join();
  for (Language language : results) EXPECT_EQ(language, KOREAN);
}

// The first two cases sit on either side of the size limit: five characters and a terminator need
// six bytes. The empty code fits into a single byte.
TEST(LanguagesTest, UnderscoreForm) {
  const struct {
    const char* code;
    int size;
    bool ok;
    const char* written;
  } cases[] = {
      {"pt-br", 6, true, "pt_BR"},  {"pt-br", 5, false, ""},
      {"ZH_hant-tw", 16, true, "zh_HANT_TW"}, {"EN", 3, true, "en"},
      {"", 1, true, ""},
  };
  for (const auto& c : cases) {
    char buffer[32];
    // Filling the buffer means that a missing terminator would show up as trailing x characters in
    // the comparison.
    std::memset(buffer, 'x', sizeof(buffer));
    EXPECT_EQ(LanguageCodeToUnderscoreForm(c.code, buffer, c.size), c.ok) << c.code;
    EXPECT_STREQ(buffer, c.written) << c.code;
  }
  char untouched = 'x';
  // With a size of zero not even the empty text may be written.
  EXPECT_FALSE(LanguageCodeToUnderscoreForm("en", &untouched, 0));
  EXPECT_EQ(untouched, 'x');
}

// Exact matching is part of the contract: "CN" is refused, and so is "de", although it is a valid
// language code.
TEST(LanguagesTest, RestrictedCountryCodes) {
  const struct {
    const char* code;
    bool found;
    Language language;
  } cases[] = {
      {"cn", true, CHINESE},  {"tw", true, CHINESE_T}, {"kr", true, KOREAN},
      {"jp", true, JAPANESE}, {"it", true, ITALIAN},   {"ch", true, GERMAN},
      {"CN", false, UNKNOWN_LANGUAGE}, {"de", false, UNKNOWN_LANGUAGE},
  };
  for (const auto& c : cases) {
    Language found = ENGLISH;
    EXPECT_EQ(AlwaysPutInExpectedRestrict(c.code, &found), c.found) << c.code;
    EXPECT_EQ(found, c.language) << c.code;
  }
}

// Lists each predicate's complete membership, so adding or removing a language there requires the
// same change here.
TEST(LanguagesTest, Predicates) {
  const struct {
    const char* what;
    bool (*predicate)(Language);
    std::set<Language> members;
  } cases[] = {
      {"CJK", IsCJKLanguage, {JAPANESE, KOREAN, CHINESE, CHINESE_T}},
      {"Chinese", IsChineseLanguage, {CHINESE, CHINESE_T}},
      {"Norwegian", IsNorwegianLanguage, {NORWEGIAN, NORWEGIAN_N}},
      {"Portuguese", IsPortugueseLanguage, {PORTUGUESE, PORTUGUESE_P, PORTUGUESE_B}},
      {"Romanian", IsRomanianLanguage, {ROMANIAN, MOLDAVIAN}},
      {"right to left", IsRightToLeftLanguage,
       {HEBREW, URDU, ARABIC, PERSIAN, YIDDISH, UIGHUR, SINDHI, DHIVEHI, SYRIAC, PASHTO, KASHMIRI}},
      {"maybe right to left", IsMaybeRightToLeftLanguage,
       {HEBREW, URDU, ARABIC, PERSIAN, YIDDISH, UIGHUR, SINDHI, DHIVEHI, SYRIAC, PASHTO, KASHMIRI,
        PUNJABI, UZBEK, AZERBAIJANI, TURKMEN, KYRGYZ, KURDISH, KAZAKH, TAJIK, TATAR, WOLOF,
        HAUSA}},
  };
  for (const auto& c : cases) {
    // Goes one past the last language; that value is in no set, so every predicate has to reject
    // it.
    for (int i = 0; i <= NUM_LANGUAGES; ++i) {
      const Language language = static_cast<Language>(i);
      EXPECT_EQ(c.predicate(language), c.members.count(language) == 1) << c.what << " " << i;
    }
  }
}

TEST(LanguagesTest, SameLanguage) {
  EXPECT_TRUE(IsSameLanguage(PORTUGUESE_B, PORTUGUESE));
  EXPECT_TRUE(IsSameLanguage(MOLDAVIAN, ROMANIAN));
  EXPECT_TRUE(IsSameLanguage(CHINESE_T, CHINESE));
  EXPECT_TRUE(IsSameLanguage(DANISH, DANISH));
  EXPECT_FALSE(IsSameLanguage(NORWEGIAN, DANISH));
  EXPECT_FALSE(IsSameLanguage(NORWEGIAN, PORTUGUESE));
  // Equal values are still not the same language when they are out of range.
  EXPECT_FALSE(IsSameLanguage(kOutOfRange, kOutOfRange));
  EXPECT_FALSE(IsScriptRequiringLongerSnippets(8));
  EXPECT_TRUE(IsScriptRequiringLongerSnippets(9));
  EXPECT_TRUE(IsScriptRequiringLongerSnippets(17));
  EXPECT_FALSE(IsScriptRequiringLongerSnippets(18));
}

}  // namespace
}  // namespace languages
}  // namespace i18n
