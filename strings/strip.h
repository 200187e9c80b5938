// Stripping and trimming of ASCII text.
//
// White space is the ASCII class of strings/ascii_ctype.h (0x09 to 0x0D and
// 0x20); bytes 0x80 to 0xFF are never white space. Inner white space stays
// unless a function says otherwise.
#ifndef STRINGS_STRIP_H_
#define STRINGS_STRIP_H_

#include <string>

#include "strings/stringpiece.h"

// A copy of `str` without `prefix` (`suffix`) when it has it, else a copy.
std::string StripPrefixString(StringPiece str, StringPiece prefix);
std::string StripSuffixString(StringPiece str, StringPiece suffix);
// The same into *result; returns whether the affix was there.
bool TryStripPrefixString(StringPiece str, StringPiece prefix,
                          std::string* result);
bool TryStripSuffixString(StringPiece str, StringPiece suffix,
                          std::string* result);

// Replaces every byte that occurs in `remove` by `replacewith`.
void StripString(char* str, StringPiece remove, char replacewith);
void StripString(char* str, int len, StringPiece remove, char replacewith);
void StripString(std::string* s, StringPiece remove, char replacewith);

// Removes leading and trailing white space of *s in place.
void StripWhitespace(std::string* s);
// Narrows (*str, *len) to the text without trailing, then leading, white
// space.
void StripWhitespace(const char** str, int* len);
void StripLeadingWhitespace(std::string* s);
void StripTrailingWhitespace(std::string* s);
// Removes one trailing "\n" or "\r\n"; returns whether it did.
bool StripTrailingNewline(std::string* s);
// Drops leading and trailing white space and shortens every inner run of
// white space to its last byte.
void RemoveExtraWhitespace(std::string* s);

// Erase the leading (trailing) run of bytes in `remove`; return how many.
int TrimStringLeft(std::string* s, StringPiece remove);
int TrimStringRight(std::string* s, StringPiece remove);
// Drops runs of `remove` bytes at both ends and replaces every inner run by
// the first byte of `remove`.
void TrimRunsInString(std::string* s, StringPiece remove);

// Remove every occurrence of `c` in place; return the new length.
int strrm(char* str, char c);
int memrm(char* str, int strlen, char c);
// Remove every byte that occurs in `chars`; return the new length.
int strrmm(char* str, const char* chars);
int strrmm(std::string* str, const std::string& chars);
// From `start_pos` (negative counts as 0) collapses each run of `dup_char`
// into one; returns how many bytes were removed.
int StripDupCharacters(std::string* s, char dup_char, int start_pos);
// Removes every zero byte.
void RemoveNullsInString(std::string* s);

// Removes every span from '<' to the next '>' inclusive (an unclosed '<'
// removes the rest); the second returns a stripped copy.
void StripMarkupTags(std::string* s);
std::string OutputWithMarkupTagsStripped(const std::string& s);
// Removes every span from `left` to the next `right` inclusive, as long as
// both are found; the second uses '{' and '}'.
void StripBrackets(char left, char right, std::string* s);
void StripCurlyBraces(std::string* s);

#endif  // STRINGS_STRIP_H_
