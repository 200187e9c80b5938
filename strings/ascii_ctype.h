// ASCII character classes and case tables, independent of the C locale.
//
// Bytes 0x80 to 0xFF are never letters, digits or spaces and are never
// changed by a case mapping. Every table is indexed by the byte taken as
// unsigned.
#ifndef STRINGS_ASCII_CTYPE_H_
#define STRINGS_ASCII_CTYPE_H_

// 'A'-'Z' to 'a'-'z'; every other byte maps to itself.
extern const char kAsciiToLower[256];
// 'a'-'z' to 'A'-'Z'; every other byte maps to itself.
extern const char kAsciiToUpper[256];
// One flag byte per character: 0x01 letter, 0x04 letter or digit, 0x08 white
// space (0x09-0x0D, 0x20), 0x10 punctuation, 0x20 blank (tab, space),
// 0x40 control, 0x80 hexadecimal digit. Bit 0x02 is unused.
extern const unsigned char kAsciiPropertyBits[256];

inline unsigned char ascii_bits(char c) {
  return kAsciiPropertyBits[static_cast<unsigned char>(c)];
}
inline bool ascii_isalpha(char c) { return (ascii_bits(c) & 0x01) != 0; }
inline bool ascii_isalnum(char c) { return (ascii_bits(c) & 0x04) != 0; }
inline bool ascii_isspace(char c) { return (ascii_bits(c) & 0x08) != 0; }
inline bool ascii_ispunct(char c) { return (ascii_bits(c) & 0x10) != 0; }
inline bool ascii_isblank(char c) { return (ascii_bits(c) & 0x20) != 0; }
inline bool ascii_iscntrl(char c) { return (ascii_bits(c) & 0x40) != 0; }
inline bool ascii_isxdigit(char c) { return (ascii_bits(c) & 0x80) != 0; }
inline bool ascii_isdigit(char c) { return c >= '0' && c <= '9'; }
inline bool ascii_isupper(char c) { return c >= 'A' && c <= 'Z'; }
inline bool ascii_islower(char c) { return c >= 'a' && c <= 'z'; }
inline char ascii_tolower(char c) {
  return kAsciiToLower[static_cast<unsigned char>(c)];
}
inline char ascii_toupper(char c) {
  return kAsciiToUpper[static_cast<unsigned char>(c)];
}

#endif  // STRINGS_ASCII_CTYPE_H_
