/*
 * Builds the case maps and the class flag bytes from character ranges at compile time and
 * publishes them as plain constant arrays. MakeTables fills one struct for all 256 byte values,
 * and the macros list its elements as initialisers of the exported arrays. The header's inline
 * functions index those arrays, so changing a range here changes their answers.
 */
#include "strings/ascii_ctype.h"

namespace {

// The tables are computed once at compile time from the class rules, so
// that they cannot drift from them.
struct AsciiTables {
  char to_lower[256];
  char to_upper[256];
  unsigned char bits[256];
};

constexpr AsciiTables MakeTables() {
  AsciiTables t{};
  for (int i = 0; i < 256; ++i) {
    const bool upper = i >= 'A' && i <= 'Z';
    const bool lower = i >= 'a' && i <= 'z';
    const bool digit = i >= '0' && i <= '9';
    // Classes overlap, so flags add up: 'a' collects 0x01, 0x04 and 0x80 and ends as 0x85, a tab
    // collects 0x08, 0x20 and 0x40 and ends as 0x68.
    unsigned char b = 0;
    if (upper || lower) b |= 0x01;
    if (upper || lower || digit) b |= 0x04;
    if ((i >= 0x09 && i <= 0x0D) || i == 0x20) b |= 0x08;
    if ((i >= 0x21 && i <= 0x2F) || (i >= 0x3A && i <= 0x40) ||
        (i >= 0x5B && i <= 0x60) || (i >= 0x7B && i <= 0x7E)) {
      b |= 0x10;
    }
    if (i == 0x09 || i == 0x20) b |= 0x20;
    if (i <= 0x1F || i == 0x7F) b |= 0x40;
    if (digit || (i >= 'A' && i <= 'F') || (i >= 'a' && i <= 'f')) b |= 0x80;
    t.bits[i] = b;
    t.to_lower[i] = static_cast<char>(upper ? i - 'A' + 'a' : i);
    t.to_upper[i] = static_cast<char>(lower ? i - 'a' + 'A' : i);
  }
  return t;
}

constexpr AsciiTables kTables = MakeTables();

}  // namespace

// Constant-initialised copies of the computed tables (no load-time code).
#define ASCII_16(F, i)                                                       \
  kTables.F[i], kTables.F[i + 1], kTables.F[i + 2], kTables.F[i + 3],        \
      kTables.F[i + 4], kTables.F[i + 5], kTables.F[i + 6], kTables.F[i + 7], \
      kTables.F[i + 8], kTables.F[i + 9], kTables.F[i + 10],                 \
      kTables.F[i + 11], kTables.F[i + 12], kTables.F[i + 13],               \
      kTables.F[i + 14], kTables.F[i + 15]
// An array cannot be initialised from another array, so every element is spelled out, in sixteen
// blocks that must stay in index order.
#define ASCII_256(F)                                                          \
  ASCII_16(F, 0), ASCII_16(F, 16), ASCII_16(F, 32), ASCII_16(F, 48),          \
      ASCII_16(F, 64), ASCII_16(F, 80), ASCII_16(F, 96), ASCII_16(F, 112),    \
      ASCII_16(F, 128), ASCII_16(F, 144), ASCII_16(F, 160), ASCII_16(F, 176), \
      ASCII_16(F, 192), ASCII_16(F, 208), ASCII_16(F, 224), ASCII_16(F, 240)

extern const char kAsciiToLower[256] = {ASCII_256(to_lower)};
extern const char kAsciiToUpper[256] = {ASCII_256(to_upper)};
extern const unsigned char kAsciiPropertyBits[256] = {ASCII_256(bits)};
