// UTF-8 runes: decoding and encoding of single code points, and Unicode
// character classes and simple case mappings over built-in range tables
// (Unicode 6.1; the ideograph table is older, see rune_tables.inc).
//
// C linkage. A Rune is a signed 32-bit code point; invalid input decodes as
// Runeerror (U+FFFD). Every function is pure and may be called from any thread;
// nothing allocates.
#ifndef I18N_UTF_UTF_H_
#define I18N_UTF_UTF_H_

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef int32_t Rune;

enum {
  UTFmax = 4,          // the most bytes one rune encodes to
  Runeself = 0x80,     // bytes below this are a rune of their own
  Runeerror = 0xFFFD,  // what invalid input decodes to
  Runemax = 0x10FFFF,  // the largest encodable code point
};

// Decodes one sequence from the zero-terminated `str` into *rune and returns
// its length (1 to 4). Leads 0xC0-0xDF, 0xE0-0xEF and 0xF0-0xF7 start two-,
// three- and four-byte sequences; longer-than-needed forms are invalid,
// surrogates are not, and values reach 21 bits (0x1FFFFF). An invalid
// sequence yields Runeerror and length 1.
int chartorune(Rune* rune, const char* str);

// Like chartorune, within `length` bytes: a length of 0 or less, or a
// sequence that the length cuts short, yields Runeerror and returns 0.
int charntorune(Rune* rune, const char* str, int length);

// Runs charntorune and stores the length in *consumed. True unless the result
// is Runeerror, except that a genuine encoding of U+FFFD counts as valid.
int isvalidcharntorune(const char* str, int length, Rune* rune, int* consumed);

// Writes the UTF-8 bytes of *rune (at most UTFmax) and returns their count.
// A value above Runemax or below 0 writes the encoding of U+FFFD (3 bytes).
int runetochar(char* str, const Rune* rune);

// The number of bytes runetochar writes for `rune`.
int runelen(Rune rune);

// The summed byte counts of `count` runes, judged by value alone: below 128
// one, below 2048 two, above 0xFFFF four, otherwise three.
int runenlen(const Rune* runes, int count);

// Whether the first `length` bytes hold a complete sequence, judged by its
// lead byte alone.
int fullrune(const char* str, int length);

// Character classes; nonzero when `rune` belongs to the class.
int isideographicrune(Rune rune);  // CJK ideographs (the older table)
int isspacerune(Rune rune);        // white space, with U+FEFF and without U+180E
int isdigitrune(Rune rune);        // decimal digits (Nd)
int isalpharune(Rune rune);        // letters (L*)
int isupperrune(Rune rune);        // upper case: Lu, upper-case Roman numerals, circled and squared letters
int islowerrune(Rune rune);        // lower case: Ll, lower-case Roman numerals, circled letters
int istitlerune(Rune rune);        // title-case letters and the title-case mapping of any letter

// Simple (one to one) case mappings; `rune` itself when it has none.
Rune toupperrune(Rune rune);
Rune tolowerrune(Rune rune);
Rune totitlerune(Rune rune);

#ifdef __cplusplus
}  // extern "C"
#endif

#endif  // I18N_UTF_UTF_H_
