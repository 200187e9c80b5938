#include "i18n/unicode/icu_normalizers.h"

#include <string>

#include "gtest/gtest.h"
#include "i18n/unicode/unicode_utils.h"
#include "i18n/unicode/utf8_normalizers.h"

namespace speech {
namespace tts {
namespace {

// Pairs from the Unicode Character Database's decompositions and
// compositions: canonical ones apply in all four forms, compatibility ones
// only in NFKC and NFKD; NFC and NFKC compose, NFD and NFKD decompose and
// order the marks by combining class.
TEST(IcuNormalizersTest, FourForms) {
  const struct {
    const char* what;
    const char* in;
    const char* nfc;
    const char* nfd;
    const char* nfkc;
    const char* nfkd;
  } cases[] = {
      {"ASCII", "Hello world.", "Hello world.", "Hello world.", "Hello world.", "Hello world."},
      {"e acute", "e\u0301t\u00e9", "\u00e9t\u00e9", "e\u0301te\u0301", "\u00e9t\u00e9",
       "e\u0301te\u0301"},
      {"Russian short i", "\u0438\u0306", "\u0439", "\u0438\u0306", "\u0439", "\u0438\u0306"},
      {"Polish z dot", "\u017c\u00f3\u0142w", "\u017c\u00f3\u0142w", "z\u0307o\u0301\u0142w",
       "\u017c\u00f3\u0142w", "z\u0307o\u0301\u0142w"},
      {"angstrom sign", "\u212b", "\u00c5", "A\u030a", "\u00c5", "A\u030a"},
      {"marks reordered", "q\u0307\u0323", "q\u0323\u0307", "q\u0323\u0307", "q\u0323\u0307",
       "q\u0323\u0307"},
      {"ligature", "\ufb01", "\ufb01", "\ufb01", "fi", "fi"},
      {"full-width letter", "\uff21", "\uff21", "\uff21", "A", "A"},
      {"half-width katakana", "\uff76\uff9e", "\uff76\uff9e", "\uff76\uff9e", "\u30ac",
       "\u30ab\u3099"},
      {"circled digit", "\u2460", "\u2460", "\u2460", "1", "1"},
      {"empty", "", "", "", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const struct {
      NormalizationForm form;
      const char* expected;
    } forms[] = {{NormalizationForm::kNfc, c.nfc},
                 {NormalizationForm::kNfd, c.nfd},
                 {NormalizationForm::kNfkc, c.nfkc},
                 {NormalizationForm::kNfkd, c.nfkd}};
    for (const auto& f : forms) {
      std::string out = "stale";
      ASSERT_TRUE(IcuUtf8Normalize(f.form, c.in, &out));
      EXPECT_EQ(f.expected, out) << static_cast<int>(f.form);
    }
  }
  std::string out;
  ASSERT_TRUE(IcuUtf8NormalizeToNFD("\u00e9", &out));
  EXPECT_EQ("e\u0301", out);
  ASSERT_TRUE(IcuUtf8NormalizeToNFKD("\ufb01", &out));
  EXPECT_EQ("fi", out);
}

// Installed, ICU serves the engine's NFC and NFKC callers.
TEST(IcuNormalizersTest, ServesUnicodeUtils) {
  InstallIcuNormalizers();
  std::string out;
  EXPECT_TRUE(UnicodeUtils::Utf8NormalizeToNFC("\u0438\u0306", &out));
  EXPECT_EQ("\u0439", out);
  EXPECT_TRUE(UnicodeUtils::Utf8NormalizeToNFKC("\uff76\uff9e", &out));
  EXPECT_EQ("\u30ac", out);
  SetUtf8Normalizers(nullptr, nullptr);
}

// Ill-formed UTF-8 does not fail the normalisation.
TEST(IcuNormalizersTest, IllFormedInput) {
  std::string out;
  EXPECT_TRUE(IcuUtf8Normalize(NormalizationForm::kNfc, std::string("a\xff\xc3(e\xcc\x81"), &out));
  EXPECT_NE(std::string::npos, out.find("\u00e9")) << out;
}

}  // namespace
}  // namespace tts
}  // namespace speech
