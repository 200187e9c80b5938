// The language table: conversions between i18n::languages::Language values,
// their names and their codes, and a few predicates over languages.
//
// Every function may be called from any thread. Lookups by name or code use
// indexes built once, on first use, and kept for the life of the process.
// Returned texts are constants of the table.
#ifndef I18N_LANGUAGES_LANGUAGES_H_
#define I18N_LANGUAGES_LANGUAGES_H_

#include "i18n/languages/proto/languages.pb.h"

namespace i18n {
namespace languages {

// "ENGLISH" and "invalid_language".
const char* default_language_name();
const char* invalid_language_name();
// "en" and " invalid_language_code" (with its leading blank).
const char* default_language_code();
const char* invalid_language_code();

// The language's code: its two-letter ISO 639-1 code (older forms kept: "iw"
// for Hebrew, "jw" for Javanese), else its ISO 639-2 code, else its alternate
// code ("un" for UNKNOWN_LANGUAGE, "zh-TW" for CHINESE_T).
// invalid_language_code() for a value above the last language.
const char* LanguageCode(Language language);
// "zh-CN" for CHINESE, else LanguageCode().
const char* LanguageCodeWithDialects(Language language);
// The ISO 639-1 or ISO 639-2 code (bibliographic: "ger", "fre", "chi");
// invalid_language_code() when the language has none or is out of range.
const char* LanguageCodeISO639_1(Language language);
const char* LanguageCodeISO639_2(Language language);

// The display name ("Japanese" for JAPANESE); invalid_language_name() out of
// range.
const char* LanguageName(Language language);
// The enumeration name ("JAPANESE"); "NUM_LANGUAGES" out of range.
const char* LanguageEnumName(Language language);

// Look a name (ignoring ASCII case) or a code (ignoring ASCII case, '-' and
// '_' alike; ISO 639-1, ISO 639-2 and alternate codes, and "und", "mul",
// "lif") up. On success store the language and return true; otherwise store
// UNKNOWN_LANGUAGE and return false. A null text is not found.
bool LanguageFromName(const char* name, Language* language);
bool LanguageFromCode(const char* code, Language* language);
// LanguageFromCode(), then LanguageFromName().
bool LanguageFromCodeOrName(const char* text, Language* language);
// LanguageName() of the language with this code, or invalid_language_name().
const char* LanguageNameFromCode(const char* code);

// Writes `code` into `buffer` with '_' for each '-' or '_', the letters before
// the first separator lower-cased and those after it upper-cased ("pt-br"
// becomes "pt_BR"). Writes an empty text first when buffer_size is positive;
// false, leaving it empty, when the code does not fit with its terminator.
bool LanguageCodeToUnderscoreForm(const char* code, char* buffer, int buffer_size);

// Country-style codes that always name one language: "cn" CHINESE, "tw"
// CHINESE_T, "kr" KOREAN, "jp" JAPANESE, "it" ITALIAN, "ch" GERMAN (exact,
// case-sensitive). Anything else stores UNKNOWN_LANGUAGE and returns false.
bool AlwaysPutInExpectedRestrict(const char* code, Language* language);

bool IsCJKLanguage(Language language);
bool IsChineseLanguage(Language language);
bool IsNorwegianLanguage(Language language);
bool IsPortugueseLanguage(Language language);
bool IsRomanianLanguage(Language language);
bool IsRightToLeftLanguage(Language language);
// The right-to-left languages and those also written in a right-to-left
// script.
bool IsMaybeRightToLeftLanguage(Language language);
// Equal languages, or two of one group (Chinese, Norwegian, Portuguese,
// Romanian); false when either is out of range.
bool IsSameLanguage(Language a, Language b);
// True for script numbers 9 to 17.
bool IsScriptRequiringLongerSnippets(int script);

}  // namespace languages
}  // namespace i18n

#endif  // I18N_LANGUAGES_LANGUAGES_H_
