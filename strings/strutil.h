// ASCII text helpers: case mapping, replacing, searching and byte buffers.
//
// Everything here works on bytes with ASCII rules (strings/ascii_ctype.h):
// bytes 0x80 to 0xFF are never letters, digits or spaces and are never
// changed by a case mapping. Stripping and trimming are in strings/strip.h.
// Functions that return a pointer into a text return null for "not found".
// Passing a null pointer where a text or output is required is a
// programming error unless a function says otherwise.
#ifndef STRINGS_STRUTIL_H_
#define STRINGS_STRUTIL_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "strings/stringpiece.h"

// ---------------------------------------------------------------------------
// Case.

// Maps every byte of *s through kAsciiToLower (kAsciiToUpper), in place.
void LowerString(std::string* s);
void LowerString(char* s);
void UpperString(std::string* s);
void UpperString(char* s);
// Copies the mapped bytes of `s` into `buf`: at most n - 1 bytes, stopping
// after the terminating zero of `s`; buf[n - 1] is always zero (n > 0).
void LowerStringToBuf(const char* s, char* buf, int n);
void UpperStringToBuf(const char* s, char* buf, int n);
// Upper-cases the first byte and every byte that follows a byte of
// `delimiters`.
void TitlecaseString(std::string* s, StringPiece delimiters);

// The capitalization of the ASCII letters of a text (other bytes skipped).
enum CapsType {
  CAPS_LOWER = 0,   // All letters lower case.
  CAPS_UPPER = 1,   // All letters upper case.
  CAPS_FIRST = 2,   // First letter upper case, all others lower case.
  CAPS_MIXED = 3,   // Anything else.
  CAPS_NOALPHA = 4  // No letter at all.
};
CapsType GetCapitalization(const char* s);

// Compares as memcasecmp over the common length; on a tie the shorter view
// is less. Negative, 0 or positive.
int CaseCompare(StringPiece s1, StringPiece s2);
// The difference of the first pair of bytes that differ after kAsciiToLower
// (as unsigned bytes), else 0.
int memcasecmp(const char* s1, const char* s2, size_t len);

// ---------------------------------------------------------------------------
// Replacing.

// `s` with the first occurrence of `oldsub` (every non-overlapping one, left
// to right, with `replace_all`) replaced by `newsub`; an empty `oldsub`
// leaves the text unchanged. The second form appends the result to *res.
std::string StringReplace(StringPiece s, StringPiece oldsub,
                          StringPiece newsub, bool replace_all);
void StringReplace(StringPiece s, StringPiece oldsub, StringPiece newsub,
                   bool replace_all, std::string* res);
// Replaces every non-overlapping occurrence of `substring` in *s, left to
// right, and returns how many it replaced (0 for an empty *s or substring).
// A null `s` is fatal.
int GlobalReplaceSubstring(StringPiece substring, StringPiece replacement,
                           std::string* s);

// Inserts `separator` after every `interval` bytes, never at the end.
void UniformInsertString(std::string* s, int interval, const char* separator);
// Inserts `separator` before each of the ascending positions `indices` of
// the original *s.
void InsertString(std::string* s, const std::vector<uint32_t>& indices,
                  const char* separator);

namespace strings {

// Copies `src` into `dest` with every double quote written twice, and a
// terminating zero. Returns the number of bytes before the zero, or -1 when
// the result does not fit in `dest_len` bytes; `dest` then holds the
// escaped form of the longest prefix of `src` that fits with its zero (when
// dest_len > 0), never half of an escaped quote.
int EscapeStrForCSV(const char* src, char* dest, int dest_len);

// True when every byte is from 0x20 to 0x7E.
bool IsPrint(StringPiece str);

// The first word delimited by white space, empty if none.
StringPiece ScanForFirstWord(StringPiece input);

// The position and length of the first line ending ("\n", "\r" or "\r\n");
// (size, 0) when there is none.
std::pair<StringPiece::size_type, int> FindEol(StringPiece s);

}  // namespace strings

// ---------------------------------------------------------------------------
// Searching in C strings and byte buffers.

// The first occurrence of `needle` wholly within the first `n` bytes of
// `haystack` (which may end earlier at its zero); an empty needle gives
// `haystack`.
const char* strnstr(const char* haystack, const char* needle, size_t n);
// The position behind `needle` when `haystack` starts with it (ignoring case
// in the second form), else null.
const char* strnprefix(const char* haystack, int haystack_size,
                       const char* needle, int needle_size);
const char* strncaseprefix(const char* haystack, int haystack_size,
                           const char* needle, int needle_size);
// Where `suffix` begins when the text ends with it, else null.
const char* strcasesuffix(const char* str, const char* suffix);
const char* strnsuffix(const char* haystack, int haystack_size,
                       const char* needle, int needle_size);
const char* strncasesuffix(const char* haystack, int haystack_size,
                           const char* needle, int needle_size);
// The n-th occurrence of `c` (null when fewer); a null `str` or n < 1 gives
// `str` itself.
const char* strchrnth(const char* str, char c, int n);
// The n-th occurrence of `separator` when n > 0 and it exists, else the
// last one; null for a null `str`.
const char* AdjustedLastPos(const char* str, char separator, int n);
// True when no byte has its top bit set.
bool IsAscii(const char* str, int len);
// strstr ignoring ASCII case (within the first `len` bytes in the second
// form); an empty needle gives `haystack`.
const char* gstrcasestr(const char* haystack, const char* needle);
const char* gstrncasestr(const char* haystack, const char* needle, size_t len);
// Within the first `n` bytes, an occurrence of `non_alpha` preceded by
// `prefix` and followed by `suffix` (both ignoring case, either may be
// null); returns where the prefix begins.
const char* gstrncasestr_split(const char* str, const char* prefix,
                               char non_alpha, const char* suffix, size_t n);
// Searches ignoring ASCII case and every byte that is not a letter or digit
// in both texts; returns where the match begins in `haystack`.
const char* strcasestr_alnum(const char* haystack, const char* needle);
// Occurrences of `substring`, overlapping ones included. An empty substring
// is fatal.
int CountSubstring(StringPiece text, StringPiece substring);
// `needle` as a whole field of a `delim`-separated list: where it starts,
// null when absent or `needle` is null; an empty needle or null list gives
// `haystack`.
const char* strstr_delimited(const char* haystack, const char* needle,
                             char delim);
// strsep: returns the current token of *stringp, ends it with a zero at the
// first byte of `delim` and moves *stringp behind it, or sets it to null at
// the end.
char* gstrsep(char** stringp, const char* delim);
// The position of the n-th occurrence of `c` from the front (back); npos if
// there are fewer.
StringPiece::size_type FindNth(StringPiece s, char c, int n);
StringPiece::size_type ReverseFindNth(StringPiece s, char c, int n);
// True when every byte is white space (also for an empty view).
bool OnlyWhitespace(StringPiece s);
// A letter or '_' followed by letters, digits or '_': the pointer behind the
// leading identifier, or null; whether the whole string is one.
const char* AdvanceIdentifier(const char* str);
bool IsIdentifier(const char* str);
// Skips white space: the first word, with *end_ptr behind it; null when
// there is none. A null `end_ptr` is fatal.
const char* ScanForFirstWord(const char* the_string, const char** end_ptr);

// Byte buffers. (memrchr is the C library's.)
size_t memspn(const char* s, size_t slen, const char* accept);
size_t memcspn(const char* s, size_t slen, const char* reject);
char* mempbrk(const char* s, size_t slen, const char* accept);
// The first occurrence of the needle, or null; an empty needle gives
// `haystack`.
const char* memmatch(const char* haystack, size_t haylen, const char* needle,
                     size_t neelen);
// The same byte by byte, exact or ignoring ASCII case.
const char* int_memmatch(const char* haystack, size_t haylen,
                         const char* needle, size_t neelen,
                         bool case_sensitive);
// A malloc'ed copy; null when allocation fails.
char* memdup(const char* s, size_t slen);
// Zero-terminated copies in new[] arrays (delete[] them); null for null.
char* strndup_with_new(const char* the_string, int max_length);
char* strdup_with_new(const char* the_string);

// ---------------------------------------------------------------------------
// Ordering helpers.

// The shortest string greater than every string with this prefix; empty
// when there is none (all bytes 0xFF).
std::string PrefixSuccessor(StringPiece prefix);
// The text with one zero byte appended.
std::string ImmediateSuccessor(StringPiece s);
// A short string between `start` (inclusive) and `limit` (exclusive): a
// prefix of `start` with one byte incremented when that works, else `start`.
void FindShortestSeparator(StringPiece start, StringPiece limit,
                           std::string* separator);

// ---------------------------------------------------------------------------
// Miscellaneous.

void FastStringAppend(std::string* s, const char* data, int len);
// The time `s` (now when 0) in UTC as "Sun, 01 Jan 2023 12:34:56 GMT" (29
// bytes and a zero); "Invalid:<seconds>" when the year is beyond 9999 or the
// time cannot be converted. `buffer` holds at least 30 bytes.
char* FastTimeToBuffer(time_t s, char* buffer);
// vsnprintf: the count when it fitted, else 0.
int SafeSnprintf(char* str, size_t size, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
// Clears *str and reads bytes until `delim` (true; not stored), or until end
// of file or an error (false).
bool GetlineFromStdioFile(FILE* file, std::string* str, char delim);

#endif  // STRINGS_STRUTIL_H_
