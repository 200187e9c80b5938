/*
 * Works on ASCII text in C strings, sized buffers and StringPiece views: case mapping, searching,
 * replacing, splitting and formatting. Case is handled byte by byte through the ASCII helpers, and
 * the variants that ignore case compare with memcasecmp or ascii_tolower, with one use of
 * strncasecmp. Functions with a length stay within it, and the others rely on a terminator.
 * Returned pointers and views mostly point into the caller's text; the duplicating functions
 * return memory that the caller has to release. Replacing functions build a new string beside the
 * old one, because their views still read the old text.
 */
#include "strings/strutil.h"

#include <algorithm>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "speech/portable/compat/logging.h"
#include "strings/ascii_ctype.h"

namespace {

// Maps a zero-terminated string in place through a case table.
void MapInPlace(char* s, const char* table) {
  // The cast matters where char is signed: byte 0xE9 would otherwise index the table at a negative
  // position.
  for (; *s != '\0'; ++s) *s = table[static_cast<unsigned char>(*s)];
}

void MapInPlace(std::string* s, const char* table) {
  for (char& c : *s) c = table[static_cast<unsigned char>(c)];
}

void MapToBuf(const char* s, char* buf, int n, const char* table) {
  if (n <= 0) return;
  // Leaves the last place for the terminator: "HELLO" lowered with n = 4 gives "hel". The zero of
  // `s` is copied as well, and nothing behind it is read.
  for (int i = 0; i < n - 1; ++i) {
    buf[i] = table[static_cast<unsigned char>(s[i])];
    if (s[i] == '\0') break;
  }
  buf[n - 1] = '\0';
}

// Whether the `n` bytes at `a` and `b` are equal, ignoring ASCII case.
bool CaseEqual(const char* a, const char* b, size_t n) {
  return memcasecmp(a, b, n) == 0;
}

// The suffix test shared by strnsuffix and strncasesuffix.
const char* Suffix(const char* haystack, int haystack_size, const char* needle,
                   int needle_size, bool ignore_case) {
  // The size test keeps `start` from falling in front of the text. For "file.txt" and ".txt" it is
  // 8 - 4 = 4, and a match returns that position, not the end.
  if (haystack == nullptr || needle_size > haystack_size) return nullptr;
  const char* start = haystack + (haystack_size - needle_size);
  const bool equal = ignore_case
                         ? CaseEqual(start, needle, needle_size)
                         : memcmp(start, needle, needle_size) == 0;
  return equal ? start : nullptr;
}

}  // namespace

void LowerString(std::string* s) { MapInPlace(s, kAsciiToLower); }
void LowerString(char* s) { MapInPlace(s, kAsciiToLower); }
void UpperString(std::string* s) { MapInPlace(s, kAsciiToUpper); }
void UpperString(char* s) { MapInPlace(s, kAsciiToUpper); }

void LowerStringToBuf(const char* s, char* buf, int n) {
  MapToBuf(s, buf, n, kAsciiToLower);
}
void UpperStringToBuf(const char* s, char* buf, int n) {
  MapToBuf(s, buf, n, kAsciiToUpper);
}

void TitlecaseString(std::string* s, StringPiece delimiters) {
  // Only the first byte and those behind a delimiter are changed; the others keep their case.
  // "hello wORLD" with a space becomes "Hello WORLD".
  bool upper_next = true;
  for (char& c : *s) {
    if (upper_next) c = ascii_toupper(c);
    upper_next = delimiters.find(c) != StringPiece::npos;
  }
}

CapsType GetCapitalization(const char* s) {
  int letters = 0;
  int uppers = 0;
  bool first_upper = false;
  for (; *s != '\0'; ++s) {
    if (!ascii_isalpha(*s)) continue;
    const bool upper = ascii_isupper(*s);
    if (letters == 0) first_upper = upper;
    ++letters;
    if (upper) ++uppers;
  }
  if (letters == 0) return CAPS_NOALPHA;
  if (uppers == 0) return CAPS_LOWER;
  // Tested before CAPS_FIRST, so a single capital such as "A" counts as CAPS_UPPER. Bytes that are
  // not letters have no effect: "1Abc" is CAPS_FIRST.
  if (uppers == letters) return CAPS_UPPER;
  if (first_upper && uppers == 1) return CAPS_FIRST;
  return CAPS_MIXED;
}

int CaseCompare(StringPiece s1, StringPiece s2) {
  // Compares the shared length first and lets the sizes decide a tie: "ABC" against "ab" is equal
  // over two bytes and then gives 1.
  const int common = std::min(s1.size(), s2.size());
  const int r = memcasecmp(s1.data(), s2.data(), static_cast<size_t>(common));
  if (r != 0) return r;
  return s1.size() < s2.size() ? -1 : (s1.size() > s2.size() ? 1 : 0);
}

int memcasecmp(const char* s1, const char* s2, size_t len) {
  for (size_t i = 0; i < len; ++i) {
    // Subtracting unsigned values orders bytes from 0x80 up behind ASCII. Zero bytes are compared
    // like others and do not end the loop.
    const int diff =
        static_cast<unsigned char>(ascii_tolower(s1[i])) -
        static_cast<unsigned char>(ascii_tolower(s2[i]));
    if (diff != 0) return diff;
  }
  return 0;
}

void StringReplace(StringPiece s, StringPiece oldsub, StringPiece newsub,
                   bool replace_all, std::string* res) {
  // An empty `oldsub` would be found at `start` without moving it, so with replace_all the loop
  // would not end. Note that *res is appended to, not cleared.
  if (oldsub.empty()) {
    s.AppendToString(res);
    return;
  }
  StringPiece::size_type start = 0;
  StringPiece::size_type pos;
  do {
    pos = s.find(oldsub, start);
    if (pos == StringPiece::npos) break;
    res->append(s.data() + start, pos - start);
    newsub.AppendToString(res);
    // Goes on behind the match in the source, so inserted text is not searched again: replacing
    // "aa" by "b" in "aaa" gives "ba".
    start = pos + oldsub.size();
  } while (replace_all);
  res->append(s.data() + start, s.size() - start);
}

std::string StringReplace(StringPiece s, StringPiece oldsub,
                          StringPiece newsub, bool replace_all) {
  std::string result;
  StringReplace(s, oldsub, newsub, replace_all, &result);
  return result;
}

int GlobalReplaceSubstring(StringPiece substring, StringPiece replacement,
                           std::string* s) {
  CHECK(s != NULL);
  if (s->empty() || substring.empty()) return 0;
  std::string result;
  int replaced = 0;
  // Views *s itself, so *s must stay unchanged until the swap after the last append.
  StringPiece text(*s);
  StringPiece::size_type start = 0;
  for (StringPiece::size_type pos = text.find(substring, start);
       pos != StringPiece::npos; pos = text.find(substring, start)) {
    ++replaced;
    result.append(text.data() + start, pos - start);
    replacement.AppendToString(&result);
    start = pos + substring.size();
  }
  // Without a match *s is left untouched.
  if (replaced == 0) return 0;
  result.append(text.data() + start, text.size() - start);
  s->swap(result);
  return replaced;
}

void UniformInsertString(std::string* s, int interval, const char* separator) {
  const size_t separator_len = strlen(separator);
  if (interval < 1 || s->empty() || separator_len == 0) return;
  // The -1 keeps a separator from landing at the very end: six bytes at interval 3 get (6 - 1) / 3
  // = 1 separator, seven bytes get 2.
  const int num_inserts = (static_cast<int>(s->size()) - 1) / interval;
  if (num_inserts == 0) return;
  std::string result;
  result.reserve(s->size() + num_inserts * separator_len);
  for (int i = 0; i < num_inserts; ++i) {
    result.append(*s, static_cast<size_t>(i) * interval, interval);
    result.append(separator, separator_len);
  }
  result.append(*s, static_cast<size_t>(num_inserts) * interval,
                std::string::npos);
  s->swap(result);
}

void InsertString(std::string* s, const std::vector<uint32_t>& indices,
                  const char* separator) {
  if (indices.empty()) return;
  std::string result;
  result.reserve(s->size() + indices.size() * strlen(separator));
  size_t last = 0;
  for (uint32_t index : indices) {
    // An index beyond the end counts as the end. "abcdef" with indices 2 and 4 and "-" becomes
    // "ab-cd-ef"; a repeated index inserts the separator twice in the same place.
    const size_t at = std::min<size_t>(index, s->size());
    if (at < last) continue;  // Not ascending: ignored.
    result.append(*s, last, at - last);
    result.append(separator);
    last = at;
  }
  result.append(*s, last, std::string::npos);
  s->swap(result);
}

namespace strings {

int EscapeStrForCSV(const char* src, char* dest, int dest_len) {
  int used = 0;
  // The last position behind a whole source byte that can take the zero,
  // so that a result that does not fit is still a terminated prefix.
  int last_fit = 0;
  for (; *src != '\0'; ++src) {
    // Room for two bytes before each source byte.
    if (used + 1 >= dest_len) break;
    // Doubles quotes but adds none around the field. With dest_len 3, "ab" fits and returns 2. The
    // text a" needs three bytes and a terminator, so dest is cut back to "a" and the result is -1.
    if (*src == '"') dest[used++] = '"';
    dest[used++] = *src;
    if (used < dest_len) last_fit = used;
  }
  if (*src != '\0' || used >= dest_len) {
    if (dest_len > 0) dest[last_fit] = '\0';
    return -1;
  }
  dest[used] = '\0';
  return used;
}

// Accepts 0x20 to 0x7E, so tabs and line ends fail; an empty view passes.
bool IsPrint(StringPiece str) {
  for (char c : str) {
    if (static_cast<unsigned char>(c) < 0x20 ||
        static_cast<unsigned char>(c) > 0x7E) {
      return false;
    }
  }
  return true;
}

StringPiece ScanForFirstWord(StringPiece input) {
  const char* p = input.begin();
  const char* end = input.end();
  while (p < end && ascii_isspace(*p)) ++p;
  const char* start = p;
  while (p < end && !ascii_isspace(*p)) ++p;
  // Without a word, this is an empty view at the end of the input.
  return StringPiece(start, static_cast<int>(p - start));
}

std::pair<StringPiece::size_type, int> FindEol(StringPiece s) {
  for (int i = 0; i < s.size(); ++i) {
    if (s[i] == '\n') return {static_cast<StringPiece::size_type>(i), 1};
    if (s[i] == '\r') {
      // "ab\r\nc" gives {2, 2}. A '\r' that is the last byte of the view counts as a line end of
      // length 1, whatever follows outside it. Without a line end the result is {size, 0}.
      const int len = (i + 1 < s.size() && s[i + 1] == '\n') ? 2 : 1;
      return {static_cast<StringPiece::size_type>(i), len};
    }
  }
  return {static_cast<StringPiece::size_type>(s.size()), 0};
}

}  // namespace strings

const char* strnstr(const char* haystack, const char* needle, size_t n) {
  const size_t needle_len = strlen(needle);
  if (needle_len == 0) return haystack;
  // A match has to fit into the first n bytes as a whole. strncmp stops at the terminator, so a
  // short haystack is not overrun.
  for (size_t i = 0; i + needle_len <= n && haystack[i] != '\0'; ++i) {
    if (haystack[i] == needle[0] &&
        strncmp(haystack + i, needle, needle_len) == 0) {
      return haystack + i;
    }
  }
  return nullptr;
}

const char* strnprefix(const char* haystack, int haystack_size,
                       const char* needle, int needle_size) {
  if (needle_size > haystack_size) return nullptr;
  // Returns the position behind the prefix, where the remaining text starts; the suffix functions
  // return where the suffix starts.
  return memcmp(haystack, needle, needle_size) == 0 ? haystack + needle_size
                                                    : nullptr;
}

const char* strncaseprefix(const char* haystack, int haystack_size,
                           const char* needle, int needle_size) {
  if (needle_size > haystack_size) return nullptr;
  return CaseEqual(haystack, needle, needle_size) ? haystack + needle_size
                                                  : nullptr;
}

const char* strcasesuffix(const char* str, const char* suffix) {
  // Both strings are measured here, so neither may be null.
  return Suffix(str, static_cast<int>(strlen(str)), suffix,
                static_cast<int>(strlen(suffix)), true);
}

const char* strnsuffix(const char* haystack, int haystack_size,
                       const char* needle, int needle_size) {
  return Suffix(haystack, haystack_size, needle, needle_size, false);
}

const char* strncasesuffix(const char* haystack, int haystack_size,
                           const char* needle, int needle_size) {
  return Suffix(haystack, haystack_size, needle, needle_size, true);
}

const char* strchrnth(const char* str, char c, int n) {
  if (str == nullptr || n < 1) return str;
  // Handled apart because a string has one terminator, and the loop below would step past it in
  // search of a second.
  if (c == '\0') return n == 1 ? str + strlen(str) : nullptr;
  for (const char* p = str;; ++p) {
    p = strchr(p, c);
    // The loop's ++p then moves past the hit. In "a,b,c" the second ',' is at 3.
    if (p == nullptr || --n == 0) return p;
  }
}

const char* AdjustedLastPos(const char* str, char separator, int n) {
  if (str == nullptr) return nullptr;
  const char* pos = n > 0 ? strchrnth(str, separator, n) : nullptr;
  // With fewer than n separators the last one is taken: n = 5 on "a,b,c" gives the ',' at 3.
  // Without a separator the result is null.
  return pos != nullptr ? pos : strrchr(str, separator);
}

bool IsAscii(const char* str, int len) {
  for (int i = 0; i < len; ++i) {
    if ((static_cast<unsigned char>(str[i]) & 0x80) != 0) return false;
  }
  return true;
}

const char* gstrcasestr(const char* haystack, const char* needle) {
  const size_t needle_len = strlen(needle);
  if (needle_len == 0) return haystack;
  for (; *haystack != '\0'; ++haystack) {
    // Comparing the first byte here avoids a strncasecmp call at most positions that cannot match.
    if (ascii_tolower(*haystack) == ascii_tolower(*needle) &&
        strncasecmp(haystack, needle, needle_len) == 0) {
      return haystack;
    }
  }
  return nullptr;
}

const char* gstrncasestr(const char* haystack, const char* needle,
                         size_t len) {
  const size_t needle_len = strlen(needle);
  if (needle_len == 0) return haystack;
  for (size_t i = 0; i + needle_len <= len && haystack[i] != '\0'; ++i) {
    // The needle contains no zero, so memcasecmp ends at the haystack's terminator at the latest.
    if (CaseEqual(haystack + i, needle, needle_len)) return haystack + i;
  }
  return nullptr;
}

const char* gstrncasestr_split(const char* str, const char* prefix,
                               char non_alpha, const char* suffix, size_t n) {
  const size_t prelen = prefix == nullptr ? 0 : strlen(prefix);
  const size_t suflen = suffix == nullptr ? 0 : strlen(suffix);
  if (prelen + 1 + suflen > n) return nullptr;
  // `i` is the place of the separator byte, with the prefix before it and the suffix behind it.
  // For "foo", '-' and "bar" in "my foo-bar", i is 6 and the result points at 3.
  for (size_t i = 0; i + suflen < n && str[i] != '\0'; ++i) {
    if (i < prelen || str[i] != non_alpha) continue;
    if (prelen > 0 && !CaseEqual(str + i - prelen, prefix, prelen)) continue;
    if (suflen > 0 &&
        (strnlen(str + i + 1, suflen) < suflen ||
         !CaseEqual(str + i + 1, suffix, suflen))) {
      continue;
    }
    return str + i - prelen;
  }
  return nullptr;
}

const char* strcasestr_alnum(const char* haystack, const char* needle) {
  // Moves to the next letter or digit. Applied to both texts, it lets "a-b c" match "ABC".
  auto skip = [](const char* p) {
    while (*p != '\0' && !ascii_isalnum(*p)) ++p;
    return p;
  };
  const char* first_needle = skip(needle);
  if (*first_needle == '\0') return haystack;
  for (const char* start = skip(haystack); *start != '\0';
       start = skip(start + 1)) {
    const char* h = start;
    const char* n = first_needle;
    while (*n != '\0' && *h != '\0' && ascii_tolower(*h) == ascii_tolower(*n)) {
      h = skip(h + 1);
      n = skip(n + 1);
    }
    if (*n == '\0') return start;
    // The haystack ran out before the needle. Later starts leave even fewer letters and digits, so
    // none can match.
    if (*h == '\0') return nullptr;
  }
  return nullptr;
}

int CountSubstring(StringPiece text, StringPiece substring) {
  // An empty substring is refused, as it would match at each position.
  CHECK_GT(substring.length(), 0);
  int count = 0;
  for (StringPiece::size_type pos = text.find(substring);
       pos != StringPiece::npos; pos = text.find(substring, pos + 1)) {
    ++count;
  }
  return count;
}

const char* strstr_delimited(const char* haystack, const char* needle,
                             char delim) {
  if (needle == nullptr) return nullptr;
  if (*needle == '\0' || haystack == nullptr) return haystack;
  const size_t needle_len = strlen(needle);
  const char* field = haystack;
  while (true) {
    const char* field_end = strchr(field, delim);
    const size_t field_len =
        field_end == nullptr ? strlen(field) : field_end - field;
    // A field has to match in full: in "ab,abc" the needle "abc" is found at 3, while "b" is not
    // found.
    if (field_len == needle_len && memcmp(field, needle, needle_len) == 0) {
      return field;
    }
    if (field_end == nullptr) return nullptr;
    field = field_end + 1;
  }
}

// Cuts the text in place by writing a zero over the delimiter. "a,,b" gives "a", "" and "b"; after
// the last token *stringp is null, and the next call returns null.
char* gstrsep(char** stringp, const char* delim) {
  char* token = *stringp;
  if (token == nullptr) return nullptr;
  char* p = token + strcspn(token, delim);
  if (*p == '\0') {
    *stringp = nullptr;
  } else {
    *p = '\0';
    *stringp = p + 1;
  }
  return token;
}

StringPiece::size_type FindNth(StringPiece s, char c, int n) {
  StringPiece::size_type pos = StringPiece::npos;
  for (int i = 0; i < n; ++i) {
    pos = s.find(c, pos + 1);  // npos + 1 wraps to 0.
    if (pos == StringPiece::npos) return pos;
  }
  return n > 0 ? pos : StringPiece::npos;
}

StringPiece::size_type ReverseFindNth(StringPiece s, char c, int n) {
  if (n <= 0) return StringPiece::npos;
  StringPiece::size_type pos = StringPiece::npos;
  for (int i = 0; i < n; ++i) {
    // A hit at 0 has nothing before it, and pos - 1 would wrap to npos and restart from the end.
    if (i > 0 && pos == 0) return StringPiece::npos;
    pos = s.rfind(c, i == 0 ? StringPiece::npos : pos - 1);
    if (pos == StringPiece::npos) return pos;
  }
  return pos;
}

// An empty view has no byte that could fail, so it counts as white space.
bool OnlyWhitespace(StringPiece s) {
  for (char c : s) {
    if (!ascii_isspace(c)) return false;
  }
  return true;
}

// Returns the position behind the identifier: for "ab1+c" that is the '+'. A leading digit gives
// null.
const char* AdvanceIdentifier(const char* str) {
  if (str == nullptr || !(ascii_isalpha(*str) || *str == '_')) return nullptr;
  ++str;
  while (ascii_isalnum(*str) || *str == '_') ++str;
  return str;
}

bool IsIdentifier(const char* str) {
  const char* end = AdvanceIdentifier(str);
  return end != nullptr && *end == '\0';
}

const char* ScanForFirstWord(const char* the_string, const char** end_ptr) {
  CHECK(end_ptr != NULL) << ": precondition violated";
  // On both null returns *end_ptr is left as it was, so it may be read only after a result that is
  // not null.
  if (the_string == nullptr) return nullptr;
  while (ascii_isspace(*the_string)) ++the_string;
  if (*the_string == '\0') return nullptr;
  const char* end = the_string;
  while (*end != '\0' && !ascii_isspace(*end)) ++end;
  *end_ptr = end;
  return the_string;
}

size_t memspn(const char* s, size_t slen, const char* accept) {
  size_t i = 0;
  while (i < slen && s[i] != '\0' && strchr(accept, s[i]) != nullptr) ++i;
  // A zero byte is never in a zero-terminated set.
  return i;
}

size_t memcspn(const char* s, size_t slen, const char* reject) {
  size_t i = 0;
  while (i < slen && (s[i] == '\0' || strchr(reject, s[i]) == nullptr)) ++i;
  return i;
}

char* mempbrk(const char* s, size_t slen, const char* accept) {
  const size_t i = memcspn(s, slen, accept);
  // An index equal to slen means that no byte was found.
  return i < slen ? const_cast<char*>(s + i) : nullptr;
}

const char* memmatch(const char* haystack, size_t haylen, const char* needle,
                     size_t neelen) {
  if (neelen == 0) return haystack;
  if (haylen < neelen) return nullptr;
  // The last place where the needle still fits. With 5 and 2 bytes it is offset 3, so memchr first
  // looks at 4 places.
  const char* last = haystack + (haylen - neelen);
  for (const char* p = haystack; p <= last;) {
    p = static_cast<const char*>(memchr(p, needle[0], last - p + 1));
    if (p == nullptr) return nullptr;
    if (memcmp(p + 1, needle + 1, neelen - 1) == 0) return p;
    ++p;
  }
  return nullptr;
}

const char* int_memmatch(const char* haystack, size_t haylen,
                         const char* needle, size_t neelen,
                         bool case_sensitive) {
  if (neelen == 0) return haystack;
  // Adding instead of subtracting avoids wrapping below zero when the needle is longer than the
  // haystack.
  for (size_t i = 0; i + neelen <= haylen; ++i) {
    size_t j = 0;
    for (; j < neelen; ++j) {
      const char a = haystack[i + j];
      const char b = needle[j];
      if (case_sensitive ? a != b : ascii_tolower(a) != ascii_tolower(b)) {
        break;
      }
    }
    if (j == neelen) return haystack + i;
  }
  return nullptr;
}

char* memdup(const char* s, size_t slen) {
  // One byte is requested for empty input, so null means that memory ran out. The caller releases
  // the copy with free, and no terminator is added.
  void* copy = malloc(slen == 0 ? 1 : slen);
  if (copy == nullptr) return nullptr;
  if (slen > 0) memcpy(copy, s, slen);
  return static_cast<char*>(copy);
}

char* strndup_with_new(const char* the_string, int max_length) {
  if (the_string == nullptr) return nullptr;
  // Reads at most max_length bytes, so the text may lack a terminator within them. A negative
  // limit gives an empty string; the caller releases the result with delete[].
  const size_t len = strnlen(the_string, max_length < 0 ? 0 : max_length);
  char* result = new char[len + 1];
  memcpy(result, the_string, len);
  result[len] = '\0';
  return result;
}

char* strdup_with_new(const char* the_string) {
  if (the_string == nullptr) return nullptr;
  return strndup_with_new(the_string, static_cast<int>(strlen(the_string)));
}

std::string PrefixSuccessor(StringPiece prefix) {
  std::string limit = prefix.ToString();
  while (!limit.empty()) {
    const size_t index = limit.size() - 1;
    // 0xFF cannot be raised, so it is dropped and the byte before it is raised: "ab\xff" becomes
    // "ac". A prefix of only 0xFF bytes gives the empty string, meaning no upper bound.
    if (static_cast<unsigned char>(limit[index]) == 0xFF) {
      limit.erase(index);
    } else {
      ++limit[index];
      return limit;
    }
  }
  return std::string();
}

std::string ImmediateSuccessor(StringPiece s) {
  std::string out = s.ToString();
  // Adding a zero byte gives the next string in byte order; nothing sorts between the two.
  out.push_back('\0');
  return out;
}

void FindShortestSeparator(StringPiece start, StringPiece limit,
                           std::string* separator) {
  const int min_length = std::min(start.size(), limit.size());
  int diff = 0;
  while (diff < min_length && start[diff] == limit[diff]) ++diff;
  start.CopyToString(separator);
  if (diff >= min_length) return;  // One is a prefix of the other.
  const unsigned char byte = static_cast<unsigned char>(start[diff]);
  // If the differing byte is the last of `start`, cutting there would save nothing.
  if (diff + 1 == start.size() || byte == 0xFF) return;
  std::string candidate(start.data(), diff + 1);
  ++candidate[diff];
  // "abcdef" and "abzz" give "abd". For "abcx" and "abd" the candidate equals the limit, so the
  // separator stays "abcx".
  if (StringPiece(candidate) < limit) separator->swap(candidate);
}

void FastStringAppend(std::string* s, const char* data, int len) {
  // Skipping negative lengths keeps the cast from turning them into huge sizes.
  if (len > 0) s->append(data, static_cast<size_t>(len));
}

char* FastTimeToBuffer(time_t s, char* buffer) {
  // 0 stands for the current time, so the epoch itself cannot be formatted.
  if (s == 0) s = time(nullptr);
  struct tm tm;
  if (gmtime_r(&s, &tm) == nullptr || tm.tm_year + 1900 > 9999) {
    snprintf(buffer, 30, "Invalid:%lld", static_cast<long long>(s));
    return buffer;
  }
  static const char kDays[7][4] = {"Sun", "Mon", "Tue", "Wed",
                                   "Thu", "Fri", "Sat"};
  static const char kMonths[12][4] = {"Jan", "Feb", "Mar", "Apr",
                                      "May", "Jun", "Jul", "Aug",
                                      "Sep", "Oct", "Nov", "Dec"};
  CHECK(tm.tm_wday >= 0 && tm.tm_wday < 7) << "tm.tm_wday: " << tm.tm_wday;
  CHECK(tm.tm_mon >= 0 && tm.tm_mon < 12) << "tm.tm_mon: " << tm.tm_mon;
  char text[64];  // 29 bytes in practice; room for what snprintf may fear.
  snprintf(text, sizeof(text), "%s, %02d %s %04d %02d:%02d:%02d GMT",
           kDays[tm.tm_wday], tm.tm_mday, kMonths[tm.tm_mon],
           tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
  // The buffer must have room for 30 bytes: 29 of text and the terminator.
  memcpy(buffer, text, 30);
  buffer[29] = '\0';
  return buffer;
}

int SafeSnprintf(char* str, size_t size, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  const int n = vsnprintf(str, size, format, ap);
  va_end(ap);
  // A cut or failed result returns 0, the same as empty output, so the count never exceeds what is
  // in `str`.
  return n >= 0 && static_cast<size_t>(n) < size ? n : 0;
}

bool GetlineFromStdioFile(FILE* file, std::string* str, char delim) {
  str->clear();
  while (true) {
    // Kept as an int, so that byte 0xFF differs from EOF.
    const int c = getc(file);
    // Text without a final delimiter also ends here: for "a\nb" the second call returns false with
    // "b" in *str.
    if (c == EOF) return false;
    if (c == static_cast<unsigned char>(delim)) return true;
    str->push_back(static_cast<char>(c));
  }
}
