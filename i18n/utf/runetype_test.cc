/*
 * Checks the rune classes and simple case mappings against chosen facts of the Unicode character
 * data, many of them picked where a table from another Unicode version would answer differently.
 * Each of the two tests walks a table whose rows hold a function pointer, an input rune and the
 * wanted answer, and calls through the pointer. The expectations do not stop the loop, so one run
 * reports every wrong row by its label.
 */
#include "gtest/gtest.h"
#include "i18n/utf/utf.h"

namespace {

struct ClassCase {
  const char* what;
  // The class functions promise only a nonzero result for members, so the pointer returns int
  // while the wanted answer is a plain bool.
  int (*is)(Rune);
  Rune rune;
  bool expected;
};

TEST(RuneClassTest, AnswersTheUnicode61Facts) {
  // Many rows come in pairs that bracket the edge of a range: 0x116C9 is a digit and 0x116CA is
  // not, 0x9FBB is an ideograph and 0x9FBC is not. Others fix the data version, such as a digit
  // added in 6.0 that must be found and one added in 7.0 that must not. The title-case rows depend
  // on the mapping: 'A' counts because 'a' maps to it, while 0x01C4 does not because its own title
  // case is 0x01C5.
  const ClassCase cases[] = {
      {"byte-order mark is space", isspacerune, 0xFEFF, true},
      {"Mongolian vowel separator is not space", isspacerune, 0x180E, false},
      {"tab is space", isspacerune, 0x09, true},
      {"carriage return is space", isspacerune, 0x0D, true},
      {"ideographic space", isspacerune, 0x3000, true},
      {"zero-width space is not space", isspacerune, 0x200B, false},
      {"ASCII digit", isdigitrune, '7', true},
      {"Takri digit nine", isdigitrune, 0x116C9, true},
      {"after the Takri digits", isdigitrune, 0x116CA, false},
      {"first mathematical digit", isdigitrune, 0x1D7CE, true},
      {"last mathematical digit", isdigitrune, 0x1D7FF, true},
      {"Brahmi digit (6.0)", isdigitrune, 0x11066, true},
      {"Myanmar Tai Laing digit (7.0)", isdigitrune, 0xA9F0, false},
      {"superscript two is not a digit", isdigitrune, 0xB2, false},
      {"last unified ideograph of the table", isideographicrune, 0x9FBB, true},
      {"U+9FBC is past the table", isideographicrune, 0x9FBC, false},
      {"ideographic closing mark", isideographicrune, 0x3006, true},
      {"U+3005 is not an ideograph", isideographicrune, 0x3005, false},
      {"Hangzhou numeral", isideographicrune, 0x303A, true},
      {"extension A", isideographicrune, 0x4DB5, true},
      {"compatibility ideograph", isideographicrune, 0xFA2D, true},
      {"U+FA30 is outside the older table", isideographicrune, 0xFA30, false},
      {"extension B end", isideographicrune, 0x2A6D6, true},
      {"extension C is newer", isideographicrune, 0x2A700, false},
      {"compatibility supplement end", isideographicrune, 0x2FA1D, true},
      {"Latin letter", isalpharune, 'q', true},
      {"CJK ideograph is a letter", isalpharune, 0x4E00, true},
      {"digit is not a letter", isalpharune, '5', false},
      {"Mongolian Ali Gali baluda (Lo in 6.1)", isalpharune, 0x1885, true},
      {"Cherokee syllable is a letter", isalpharune, 0x13A0, true},
      {"letter added in 7.0", isalpharune, 0x10500, false},
      {"upper-case A", isupperrune, 'A', true},
      {"lower-case a is not upper", isupperrune, 'a', false},
      {"Cherokee was not cased in 6.1", isupperrune, 0x13A0, false},
      {"Roman numeral one is upper", isupperrune, 0x2160, true},
      {"circled capital A is upper", isupperrune, 0x24B6, true},
      {"title-case letter is not upper", isupperrune, 0x01C5, false},
      {"Latin capital U+A7AA (6.1)", isupperrune, 0xA7AA, true},
      {"lower-case sharp s", islowerrune, 0xDF, true},
      {"small Roman numeral is lower", islowerrune, 0x2170, true},
      {"Georgian letter was not cased in 6.1", islowerrune, 0x10D0, false},
      {"modifier letter is not lower", islowerrune, 0x02B0, false},
      {"dotless i", islowerrune, 0x131, true},
      {"title-case Dž", istitlerune, 0x01C5, true},
      {"title-case Dz", istitlerune, 0x01F2, true},
      {"DŽ is the title case of nothing", istitlerune, 0x01C4, false},
      {"capital dotted I is the title case of nothing", istitlerune, 0x130, false},
      {"capital A is the title case of a", istitlerune, 'A', true},
      {"lower-case a is not title case", istitlerune, 'a', false},
      {"Greek capital with prosgegrammeni", istitlerune, 0x1F88, true},
  };
  for (const ClassCase& c : cases) {
    // Comparing with 0 first turns any nonzero answer into true, so the test does not depend on
    // which nonzero value a class function returns.
    EXPECT_EQ(c.is(c.rune) != 0, c.expected) << c.what;
  }
}

struct CaseCase {
  const char* what;
  // One of the three mapping functions; they share this signature, so a single table can cover
  // them all.
  Rune (*map)(Rune);
  Rune rune;
  Rune expected;
};

TEST(RuneCaseTest, SimpleMappings) {
  // The mappings are one rune to one rune and need not reverse. Sharp s stays 0xDF because its
  // full upper case is the two letters SS, yet the capital 0x1E9E does map down to 0xDF. Likewise
  // 0x131 goes up to 'I', whose partner is the dotted 'i'. The last two rows hold values outside
  // Unicode, one negative and one just past 0x10FFFF, which must come back unchanged.
  const CaseCase cases[] = {
      {"ASCII upper", toupperrune, 'a', 'A'},
      {"sharp s has no simple upper case", toupperrune, 0xDF, 0xDF},
      {"y with diaeresis", toupperrune, 0xFF, 0x178},
      {"dotless i", toupperrune, 0x131, 'I'},
      {"long s", toupperrune, 0x17F, 'S'},
      {"alternating Latin Extended-A", toupperrune, 0x101, 0x100},
      {"Cyrillic", toupperrune, 0x44F, 0x42F},
      {"micro sign", toupperrune, 0xB5, 0x39C},
      {"no mapping to a 7.0 letter", toupperrune, 0x29E, 0x29E},
      {"no mapping to Georgian Mtavruli", toupperrune, 0x10D0, 0x10D0},
      {"Deseret (a four-byte range)", toupperrune, 0x10428, 0x10400},
      {"upper stays", toupperrune, 'Q', 'Q'},
      {"capital dotted I", tolowerrune, 0x130, 'i'},
      {"Kelvin sign", tolowerrune, 0x212A, 'k'},
      {"sharp s capital", tolowerrune, 0x1E9E, 0xDF},
      {"title-case Dž", tolowerrune, 0x1C5, 0x1C6},
      {"Cherokee had no lower case", tolowerrune, 0x13A0, 0x13A0},
      {"Georgian Asomtavruli", tolowerrune, 0x10A0, 0x2D00},
      {"Greek final sigma has no lower mapping", tolowerrune, 0x3C2, 0x3C2},
      {"dž to title case", totitlerune, 0x1C6, 0x1C5},
      {"DŽ to title case", totitlerune, 0x1C4, 0x1C5},
      {"a to title case", totitlerune, 'a', 'A'},
      {"negative rune", totitlerune, -5, -5},
      {"beyond Unicode", tolowerrune, 0x110000, 0x110000},
  };
  for (const CaseCase& c : cases) {
    // The mapped rune must match exactly; a rune without a mapping is expected to equal its input.
    EXPECT_EQ(c.map(c.rune), c.expected) << c.what;
  }
}

}  // namespace
