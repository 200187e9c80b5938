// string_utils: the engine core's own text helpers (number conversions,
// quoting, splitting, trimming), used by the tagged values, the tree maps and
// the voice-file readers.
//
// Every function works on bytes with ASCII rules; none decodes UTF-8. "Blank"
// is a space or a tab, "newline" a line feed or a carriage return. Functions
// that change their argument in place say so; the others return new strings.
// Conversions report nothing: test with IsInt / IsDouble first.
#ifndef SPEECH_SONEL_ENGINE_COMMON_CORE_STRING_UTILS_H_
#define SPEECH_SONEL_ENGINE_COMMON_CORE_STRING_UTILS_H_

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace speech {
namespace sonel {

// The engine core's hash map keyed by text.
template <typename T>
using StringHashMap = std::unordered_map<std::string, T>;

namespace string_utils {

std::string ToString(int value);                 // "%d"
std::string ToString(unsigned char value);       // "%u"
std::string ToString(long long value);           // decimal
std::string ToString(unsigned long long value);  // decimal
std::string ToString(float value);               // "%f"
std::string ToString(double value);              // "%f"
std::string ToString(float value, int precision);   // "%.*f"
std::string ToString(double value, int precision);  // "%.*f"
std::string EToString(float value);                 // "%e"
// The items with `separator` between them.
std::string ToString(const std::vector<std::string>& items, const std::string& separator);
// The items joined with " ".
std::string UnSplitString(const std::vector<std::string>& items);

// True when the whole text is a base-10 integer (leading white space
// allowed; the empty text counts) strictly inside the 32-bit range: the
// saturated values 2147483647 and -2147483648 do not count.
bool IsInt(const std::string& text);
// True when the C library's strtod consumes the whole text.
bool IsDouble(const std::string& text);
// Leading number of the text, trailing garbage ignored; ToInt saturates to
// the 32-bit range.
int ToInt(const std::string& text);
int64_t ToInt64(const std::string& text);
double ToDouble(const std::string& text);
float ToFloat(const std::string& text);
// True for "t" and "true" in any case.
bool ToBool(const std::string& text);
// Strips the text and converts each piece between single spaces (an empty
// piece gives 0).
std::vector<float> ToFloatVector(const std::string& text);
// Strips the text and converts each piece between `separator` characters
// with atoi.
std::vector<int> ToIntVector(const std::string& text, char separator);
std::vector<char> ToCharVector(const std::string& text);
std::string ToLower(const std::string& text);
std::string ToUpper(const std::string& text);

bool IsSpace(char c);    // space or tab
bool IsNewline(char c);  // line feed or carriage return

// In place: removes leading blanks and trailing blanks and newlines.
void StripWhitespace(std::string* text);
// In place: removes a double quote at the start and one at the end.
void StripQuotes(std::string* text);
// In place: removes the first and last characters when the text has two or
// more, they are equal and one of `marks`.
void StripQuoteMarks(std::string* text, const std::string& marks);
// In place: removes an apostrophe at the front (`front`) or at the end.
void TrimSingleQuote(std::string* text, bool front);

// The text between double quotes, with a backslash before every double
// quote and backslash inside it.
std::string QuoteString(const std::string& text);
// Drops each backslash that stands before a double quote or a backslash,
// and a lone final backslash; keeps every other backslash.
std::string UnescapeString(const std::string& text);
// True when text[pos] is a double quote preceded by an even number of
// backslashes; false for positions outside the text.
bool IsUnescapedQuote(const std::string& text, int pos);
// A backslash before every character of the text that is one of `chars`.
void EscapeStringInPlace(std::string* text, const std::string& chars);
std::string EscapeString(const std::string& text, const std::string& chars);

// The non-empty pieces between separators (one character, or any of a set).
std::vector<std::string> SplitString(const std::string& text, char separator);
std::vector<std::string> SplitString(const std::string& text, const std::string& separators);
// Removes every '{' and '}', then splits as SplitString.
std::vector<std::string> SplitBracketedString(const std::string& text, char separator);
// The texts between successive pairs of double quotes; an unmatched final
// double quote and what follows it are dropped.
std::vector<std::string> SplitQuotedStrings(const std::string& text);

// The text before the first (rbefore: last) occurrence; all of it when absent.
std::string before(const std::string& text, char c);
std::string before(const std::string& text, const std::string& s);
std::string rbefore(const std::string& text, char c);
std::string rbefore(const std::string& text, const std::string& s);
// The text after the first occurrence; empty when absent.
std::string after(const std::string& text, char c);
std::string after(const std::string& text, const std::string& s);
bool contains(const std::string& text, char c);
bool contains(const std::string& text, const std::string& s);
// First / last byte; 0 for the empty text.
char front(const std::string& text);
char back(const std::string& text);
// In place: inserts at `pos` (clamped to the end).
void insert(std::string* text, int pos, char c);
void insert(std::string* text, int pos, const std::string& s);
// In place: removes every occurrence of `c`.
void remove(std::string* text, char c);
// In place: replaces every occurrence of `from` by `to`, scanning on after
// each replacement; an empty `from` changes nothing.
void gsub(std::string* text, const std::string& from, const std::string& to);
// Sets (*dictionary)[item] = value for every item.
void StringListToDict(const std::vector<std::string>& items, StringHashMap<bool>* dictionary,
                      bool value);

}  // namespace string_utils
}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_COMMON_CORE_STRING_UTILS_H_
