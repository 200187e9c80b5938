// The hook through which UnicodeUtils reaches an NFC/NFKC normaliser.
//
// The engine has no normalisation tables of its own: on the device the host's
// Java code normalises (speech::tts::JniUtils), and whoever provides that
// installs its two functions here, once, before text is normalised (for
// example from a static initialiser of its own source file). Until then
// UnicodeUtils::Utf8NormalizeToNFC and Utf8NormalizeToNFKC fail.
#ifndef I18N_UNICODE_UTF8_NORMALIZERS_H_
#define I18N_UNICODE_UTF8_NORMALIZERS_H_

#include <string>

namespace speech {
namespace tts {

// Normalises the UTF-8 text `in` into *out: true on success; false on
// failure, *out then holding no meaningful result.
typedef bool (*Utf8NormalizeFunction)(const std::string& in, std::string* out);

// Installs the NFC and NFKC normalisers; null uninstalls one. Safe to call
// from any thread, but calls racing with normalisation see either function.
void SetUtf8Normalizers(Utf8NormalizeFunction nfc, Utf8NormalizeFunction nfkc);

}  // namespace tts
}  // namespace speech

#endif  // I18N_UNICODE_UTF8_NORMALIZERS_H_
