// Decoding and encoding of single runes.
#include "i18n/utf/utf.h"

namespace {

constexpr unsigned char kContinuationMask = 0xC0;
constexpr unsigned char kContinuation = 0x80;

// Sequence shapes by lead byte: the lead's payload mask and the smallest
// value that needs this many bytes.
struct Shape {
  int length;
  unsigned char payload_mask;
  Rune min_value;
};

// The shape that `lead` starts; length 0 for a byte that cannot lead.
Shape ShapeOf(unsigned char lead) {
  if (lead < 0x80) return {1, 0x7F, 0};
  if (lead < 0xC0) return {0, 0, 0};
  if (lead < 0xE0) return {2, 0x1F, 0x80};
  if (lead < 0xF0) return {3, 0x0F, 0x800};
  if (lead < 0xF8) return {4, 0x07, 0x10000};
  return {0, 0, 0};
}

// Decodes with at most `available` bytes readable (-1: up to a NUL, which is
// never a continuation byte). Returns the length, 0 when `available` cuts the
// sequence short.
int Decode(Rune* rune, const char* str, int available) {
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(str);
  const Shape shape = ShapeOf(bytes[0]);
  if (shape.length == 0) {
    *rune = Runeerror;
    return 1;
  }
  Rune value = bytes[0] & shape.payload_mask;
  for (int i = 1; i < shape.length; ++i) {
    if (available >= 0 && i >= available) {
      *rune = Runeerror;
      return 0;
    }
    if ((bytes[i] & kContinuationMask) != kContinuation) {
      *rune = Runeerror;
      return 1;
    }
    value = (value << 6) | (bytes[i] & 0x3F);
  }
  if (value < shape.min_value) {  // longer than needed
    *rune = Runeerror;
    return 1;
  }
  *rune = value;
  return shape.length;
}

}  // namespace

extern "C" {

int chartorune(Rune* rune, const char* str) { return Decode(rune, str, -1); }

int charntorune(Rune* rune, const char* str, int length) {
  if (length <= 0) {
    *rune = Runeerror;
    return 0;
  }
  return Decode(rune, str, length);
}

int isvalidcharntorune(const char* str, int length, Rune* rune, int* consumed) {
  *consumed = charntorune(rune, str, length);
  if (*rune != Runeerror) return 1;
  // Only the three-byte form of U+FFFD decodes to it with length 3.
  return *consumed == 3;
}

int runetochar(char* str, const Rune* rune) {
  Rune c = *rune;
  if (c >= 0 && c < 0x80) {
    str[0] = static_cast<char>(c);
    return 1;
  }
  if (c >= 0 && c <= 0x7FF) {
    str[0] = static_cast<char>(0xC0 | (c >> 6));
    str[1] = static_cast<char>(0x80 | (c & 0x3F));
    return 2;
  }
  if (c < 0 || c > Runemax) c = Runeerror;
  if (c <= 0xFFFF) {
    str[0] = static_cast<char>(0xE0 | (c >> 12));
    str[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    str[2] = static_cast<char>(0x80 | (c & 0x3F));
    return 3;
  }
  str[0] = static_cast<char>(0xF0 | (c >> 18));
  str[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
  str[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  str[3] = static_cast<char>(0x80 | (c & 0x3F));
  return 4;
}

int runelen(Rune rune) {
  char str[UTFmax];
  return runetochar(str, &rune);
}

int runenlen(const Rune* runes, int count) {
  int total = 0;
  for (int i = 0; i < count; ++i) {
    const Rune c = runes[i];
    if (c < 0x80) {
      total += 1;
    } else if (c < 0x800) {
      total += 2;
    } else if (c > 0xFFFF) {
      total += 4;
    } else {
      total += 3;
    }
  }
  return total;
}

int fullrune(const char* str, int length) {
  if (length <= 0) return 0;
  const unsigned char lead = static_cast<unsigned char>(str[0]);
  if (lead < 0x80) return 1;
  if (length == 1) return 0;
  if (lead < 0xE0) return 1;
  if (length == 2) return 0;
  return length > 3 || lead < 0xF0;
}

}  // extern "C"
