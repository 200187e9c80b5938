// file_utils: reading whitespace-delimited tokens and lines of engine-core
// text files (voice files, parameter files) from a FileResource, and cutting
// paths into directory, file name and base name.
#ifndef SPEECH_SONEL_ENGINE_COMMON_CORE_FILE_UTILS_H_
#define SPEECH_SONEL_ENGINE_COMMON_CORE_FILE_UTILS_H_

#include <string>

#include "speech/tts/engine/pipeline/resources/file_resource.h"

namespace speech {
namespace sonel {
namespace file_utils {

// The longest token GetToken returns; a longer run of characters comes back
// as several tokens of at most this length.
constexpr int kMaxTokenLength = 8191;

// The next token: white-space and control characters before it are
// skipped; it ends at the next such character (consumed), at the end of the
// resource, or after kMaxTokenLength characters. Empty at the end.
std::string GetToken(tts::FileResource* resource);
// Reads one token; false after the ERROR "Error in reading voice file.
// Expected '<keyword>', got '<token>'" when it is not `keyword`.
bool Expect(const std::string& keyword, tts::FileResource* resource);
// The next line of any length, stripped as string_utils::StripWhitespace
// does (its newline goes); empty at the end.
std::string getline(tts::FileResource* resource);
// The same into *line; false when not one byte could be read (at the end,
// or when the resource fails to read without ever reaching its end).
bool ReadLine(tts::FileResource* resource, std::string* line);

// The same over a NUL-terminated text. GetTokenFromChars skips spaces,
// tabs and line feeds, takes the token up to the next one of them (a final
// carriage return dropped) and sets *count to the index after it (0 when
// there is none); true when the text ends right after the token or no token
// was found.
bool GetTokenFromChars(const char* chars, std::string* token, int* count);
// Up to the first line feed: the line without it (and without a carriage
// return before it), *count = its length + 1, false. With no line feed
// left: an empty line, *count = 0, true (a final unterminated piece is not
// returned).
bool getlineFromChars(const char* chars, std::string* line, int* count);

// The text after the last '/'; the whole path when there is none or it is
// the last character.
std::string Filename(const std::string& path);
// The text up to and including the last '/'; the whole path when there is
// none.
std::string Directory(const std::string& path);
// The file name (empty when the path ends in '/'), then: "*" cuts at the
// last '.', "?" at the first '.', another non-empty extension at its first
// occurrence, an empty one nowhere.
std::string Basename(const std::string& path, const std::string& extension);

}  // namespace file_utils
}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_COMMON_CORE_FILE_UTILS_H_
