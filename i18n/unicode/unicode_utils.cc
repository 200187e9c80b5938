/*
 * Walks UTF-8 text character by character with the rune functions of utf.h, and forwards
 * normalisation to functions installed at run time. Conversion, splitting and reversal advance a
 * byte offset by the length the decoder reports, which is one for an invalid byte. Capitalisation
 * instead validates the bytes first, then runs a small state machine over the cased characters.
 * The only shared state is a pair of atomic function pointers, which SetUtf8Normalizers has to
 * fill before normalisation can succeed.
 */
#include "i18n/unicode/unicode_utils.h"

#include <atomic>
#include <cwctype>

#include "grammar/utf8/utf8_utils.h"
#include "i18n/unicode/utf8_normalizers.h"
#include "i18n/utf/utf.h"
#include "speech/portable/compat/logging.h"

namespace speech {
namespace tts {
namespace {

constexpr Rune kMaxCodePoint = 0x10FFFF;

// Null means that none is installed; Normalize then fails without touching *out.
std::atomic<Utf8NormalizeFunction> g_nfc{nullptr};
std::atomic<Utf8NormalizeFunction> g_nfkc{nullptr};

bool Normalize(const std::atomic<Utf8NormalizeFunction>& normalizer, const char* form,
               const std::string& in, std::string* out) {
  // Loaded once, so the pointer tested is the pointer called even if another thread replaces it
  // meanwhile. Acquire pairs with the release stores in SetUtf8Normalizers.
  const Utf8NormalizeFunction normalize = normalizer.load(std::memory_order_acquire);
  if (normalize == nullptr) {
    LOG(ERROR) << "No " << form << " normaliser is installed";
    return false;
  }
  return normalize(in, out);
}

// The byte length of the character at `offset` (an invalid byte counts as one).
int CharacterLength(const std::string& text, int offset) {
  Rune rune;
  return chartorune(&rune, text.c_str() + offset);
}

}  // namespace

// Two separate stores: a concurrent reader may see the new NFC function with the old NFKC one.
// Null arguments uninstall.
void SetUtf8Normalizers(Utf8NormalizeFunction nfc, Utf8NormalizeFunction nfkc) {
  g_nfc.store(nfc, std::memory_order_release);
  g_nfkc.store(nfkc, std::memory_order_release);
}

// The caller has to test *offset against the size first: at the terminating zero this decodes
// U+0000 and steps past the end.
bool UnicodeUtils::DecodeUtf8Char(const char* text, int* offset, wchar_t* code_point) {
  Rune rune;
  *offset += chartorune(&rune, text + *offset);
  *code_point = rune;
  return true;
}

bool UnicodeUtils::EncodeUtf8Char(wchar_t code_point, int* length, char* buffer) {
  // Compared as a signed 32-bit value: wchar_t is unsigned on ARM, where a
  // negative value would otherwise count as one above U+10FFFF.
  const Rune rune = static_cast<Rune>(code_point);
  if (rune > kMaxCodePoint) return false;
  *length = runetochar(buffer, &rune);
  return true;
}

std::vector<wchar_t> UnicodeUtils::Utf8ToUnicode(const std::string& text) {
  std::vector<wchar_t> code_points;
  code_points.reserve(text.size());
  const int size = static_cast<int>(text.size());
  int offset = 0;
  // The size ends the loop, not a zero byte, so an embedded zero becomes a code point of its own.
  while (offset < size) {
    wchar_t code_point;
    if (!DecodeUtf8Char(text.c_str(), &offset, &code_point)) {
      LOG(ERROR) << "Failed to read UTF8 character at byte offset " << offset;
      return std::vector<wchar_t>();
    }
    code_points.push_back(code_point);
  }
  return code_points;
}

bool UnicodeUtils::UnicodeToUtf8(const std::vector<wchar_t>& code_points, std::string* text) {
  text->clear();
  text->reserve(code_points.size());
  for (size_t i = 0; i < code_points.size(); ++i) {
    char buffer[UTFmax];
    int length = 0;
    if (!EncodeUtf8Char(code_points[i], &length, buffer)) {
      LOG(ERROR) << "Failed to encode unicode character at offset " << i;
      return false;
    }
    text->append(buffer, length);
  }
  return true;
}

std::vector<std::string> UnicodeUtils::Utf8StringToVector(const std::string& text) {
  std::vector<std::string> characters;
  characters.reserve(text.size());
  const int size = static_cast<int>(text.size());
  for (int offset = 0; offset < size;) {
    const int length = CharacterLength(text, offset);
    characters.emplace_back(text, offset, length);
    offset += length;
  }
  return characters;
}

std::string UnicodeUtils::ReverseUtf8(const std::string& text) {
  std::string reversed(text.size(), '\0');
  const int size = static_cast<int>(text.size());
  for (int offset = 0; offset < size;) {
    const int length = CharacterLength(text, offset);
    // Bytes [offset, offset + length) land as far from the end as they were from the start. In
    // "ab€" (5 bytes) a goes to index 4, b to 3, and the three bytes of € to 0.
    text.copy(&reversed[size - offset - length], length, offset);
    offset += length;
  }
  return reversed;
}

bool UnicodeUtils::IsWideAlpha(wchar_t code_point) { return isalpharune(code_point); }
bool UnicodeUtils::IsWideDigit(wchar_t code_point) { return isdigitrune(code_point); }
bool UnicodeUtils::IsWideWhitespace(wchar_t code_point) { return isspacerune(code_point); }
bool UnicodeUtils::IsWideUpper(wchar_t code_point) { return isupperrune(code_point); }
bool UnicodeUtils::IsWideLower(wchar_t code_point) { return islowerrune(code_point); }
bool UnicodeUtils::IsWideTitle(wchar_t code_point) { return istitlerune(code_point); }
// Unlike the rune functions above, iswpunct may answer differently under another C locale.
bool UnicodeUtils::IsWidePunct(wchar_t code_point) { return std::iswpunct(code_point) != 0; }

bool UnicodeUtils::Utf8NormalizeToNFC(const std::string& in, std::string* out) {
  return Normalize(g_nfc, "NFC", in, out);
}

bool UnicodeUtils::Utf8NormalizeToNFKC(const std::string& in, std::string* out) {
  return Normalize(g_nfkc, "NFKC", in, out);
}

int UnicodeUtils::GetCapitalizationFromUTF8String(const std::string& text) {
  return GetCapitalizationFromUTF8StringImpl(text.data(), static_cast<int>(text.size()));
}

// `first` and `second` hold the classes of the first two cased characters; later ones are compared
// with `second`. "HeLLo" sets upper, then lower, and its first L returns kMixed.
int UnicodeUtils::GetCapitalizationFromUTF8StringImpl(const char* text, int length) {
  if (!Utf8Utils::IsStructurallyValid(text, length)) {
    LOG(ERROR) << "UTF8 string invalid!";
    return kInvalidUtf8;
  }
  enum Case { kNone, kLower, kUpper };  // kUpper includes title case
  Case first = kNone;
  Case second = kNone;
  for (int offset = 0; offset < length;) {
    Rune rune;
    int consumed = 0;
    // Given the bytes that remain, because `text` comes with a length and need not end in a zero.
    if (!isvalidcharntorune(text + offset, length - offset, &rune, &consumed)) {
      LOG(ERROR) << "Failed to decode UTF8 char!";
      return kInvalidUtf8;
    }
    offset += consumed;
    if (second != kNone) {
      if ((second == kLower && IsWideUpper(rune)) || (second == kUpper && IsWideLower(rune))) {
        return kMixed;
      }
      continue;
    }
    Case found = kNone;
    if (IsWideLower(rune)) {
      found = kLower;
    } else if (IsWideUpper(rune) || IsWideTitle(rune)) {
      found = kUpper;
    }
    if (found == kNone) continue;
    if (first == kNone) {
      first = found;
    } else {
      second = found;
      // After this return, a lower-case `first` can only be followed by a lower or unset `second`,
      // which the last return of the function relies on.
      if (first == kLower && second == kUpper) return kMixed;
    }
  }
  if (first == kNone) return kNoCase;
  // A single cased character cannot tell an initial capital from all capitals: "Q" gives
  // kAllUpper.
  if (second == kNone) return first == kUpper ? kAllUpper : kAllLower;
  if (first == kUpper) return second == kUpper ? kAllUpper : kInitialUpper;
  return kAllLower;
}

}  // namespace tts
}  // namespace speech
