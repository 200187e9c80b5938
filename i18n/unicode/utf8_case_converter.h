// speech::tts::Utf8CaseConverter: lower-, upper- and title-cases UTF-8 text
// with the simple (one to one) Unicode case mappings, ASCII through the ASCII
// table. The language code it is made for is kept for the caller; no
// conversion consults it.
//
// The output is always valid UTF-8: each byte that does not start a valid
// sequence, and each encoded surrogate or value above U+10FFFF, comes out as
// U+FFFD, the character the decoder reads there.
#ifndef I18N_UNICODE_UTF8_CASE_CONVERTER_H_
#define I18N_UNICODE_UTF8_CASE_CONVERTER_H_

#include <string>

#include "i18n/languages/proto/languages.pb.h"

namespace speech {
namespace tts {

class Utf8CaseConverter {
 public:
  explicit Utf8CaseConverter(const std::string& language_code);
  // Made for LanguageCode(language).
  explicit Utf8CaseConverter(i18n::languages::Language language);

  // Replaces the stored language code.
  void Initialize(const std::string& language_code);
  const std::string& language_code() const { return language_code_; }

  // Every character mapped to lower or upper case. ToUpper writes "SS" for
  // the sharp s (U+00DF), which has no one-character upper case.
  std::string ToLower(const std::string& text) const;
  std::string ToUpper(const std::string& text) const;

  // Only the first character changes: unless it is already upper case, it is
  // replaced by its title-case form; the rest is kept as it is (invalid
  // bytes aside, see above).
  std::string ToTitle(const std::string& text) const;

 private:
  std::string language_code_;
};

}  // namespace tts
}  // namespace speech

#endif  // I18N_UNICODE_UTF8_CASE_CONVERTER_H_
