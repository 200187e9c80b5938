/*
 * Splits text into tokens and lines, from a FileResource or a NUL-terminated string, and cuts
 * paths at slashes and dots. The resource readers move the resource's own position, so successive
 * calls continue where the last one stopped. The character versions keep no state and report
 * through *count how far the caller has to advance before the next call.
 */
#include "speech/sonel/engine/common/core/file_utils.h"

#include <cctype>
#include <cstring>

#include "speech/sonel/engine/common/core/logger.h"
#include "speech/sonel/engine/common/core/string_utils.h"

namespace speech {
namespace sonel {
namespace file_utils {
namespace {

// gets() is handed this much; a piece of one less is a line cut short.
constexpr int kLineBuffer = 2048;

// Negative results of get_char are ruled out before this is called, since isspace and iscntrl
// accept unsigned char values and EOF alone.
bool IsTokenBreak(int c) { return isspace(c) || iscntrl(c); }

}  // namespace

std::string GetToken(tts::FileResource* resource) {
  std::string token;
  int c;
  do {
    c = resource->get_char();
    if (c < 0) return token;
  } while (IsTokenBreak(c));
  token += static_cast<char>(c);
  // Stopping at the length limit reads no further character, so nothing of a longer run is lost:
  // 8196 characters come back as 8191 and then 5.
  while (!resource->eof() && static_cast<int>(token.size()) < kMaxTokenLength) {
    c = resource->get_char();
    if (c < 0 || IsTokenBreak(c)) break;
    token += static_cast<char>(c);
  }
  return token;
}

bool Expect(const std::string& keyword, tts::FileResource* resource) {
  // The token is consumed even when it does not match, so a failed Expect cannot be repeated on it
  // with another keyword.
  const std::string token = GetToken(resource);
  if (token != keyword) {
    SONEL_ERROR("Error in reading voice file. Expected '%s', got '%s'", keyword.c_str(),
                token.c_str());
    return false;
  }
  return true;
}

std::string getline(tts::FileResource* resource) {
  std::string line;
  ReadLine(resource, &line);
  return line;
}

bool ReadLine(tts::FileResource* resource, std::string* line) {
  line->clear();
  bool read = false;
  char buffer[kLineBuffer];
  // A piece holds at most 2047 characters: a line of 3000 arrives as 2047, then 953 with the
  // newline, which ends the loop.
  while (resource->gets(buffer, kLineBuffer) != nullptr) {
    read = true;
    const size_t n = strlen(buffer);
    line->append(buffer, n);
    // A full buffer means the line goes on, unless the piece ends exactly
    // with its newline.
    if (n != kLineBuffer - 1 || buffer[n - 1] == '\n') break;
  }
  string_utils::StripWhitespace(line);
  return read;
}

bool GetTokenFromChars(const char* chars, std::string* token, int* count) {
  token->clear();
  int i = 0;
  while (chars[i] == ' ' || chars[i] == '\t' || chars[i] == '\n') ++i;
  if (chars[i] == '\0') {
    *count = 0;
    return true;
  }
  const int start = i;
  while (chars[i] != '\0' && chars[i] != ' ' && chars[i] != '\t' && chars[i] != '\n') ++i;
  token->assign(chars + start, i - start);
  // The carriage return leaves the token but stays in the count: "ab\r\ncd" gives "ab" and 3, the
  // index of the line feed.
  if (!token->empty() && token->back() == '\r') token->pop_back();
  *count = i;
  // Trailing white space still counts as text: "ab " returns false, and the next call, starting at
  // the space, finds no token and returns true.
  return chars[i] == '\0';
}

bool getlineFromChars(const char* chars, std::string* line, int* count) {
  const char* newline = strchr(chars, '\n');
  line->clear();
  if (newline == nullptr) {
    *count = 0;
    return true;
  }
  const int length = static_cast<int>(newline - chars);
  line->assign(chars, length);
  if (!line->empty() && line->back() == '\r') line->pop_back();
  *count = length + 1;
  return false;
}

std::string Filename(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos || slash + 1 == path.size()) return path;
  return path.substr(slash + 1);
}

std::string Directory(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return path;
  return path.substr(0, slash + 1);
}

std::string Basename(const std::string& path, const std::string& extension) {
  const size_t slash = path.rfind('/');
  // The directory goes first, so that a dot in it is not taken for the start of an extension.
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  size_t cut = std::string::npos;
  if (extension == "*") {
    cut = name.rfind('.');
  } else if (extension == "?") {
    cut = name.find('.');
  } else if (!extension.empty()) {
    cut = name.find(extension);
  }
  return cut == std::string::npos ? name : name.substr(0, cut);
}

}  // namespace file_utils
}  // namespace sonel
}  // namespace speech
