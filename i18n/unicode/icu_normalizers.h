// Unicode normalisation of UTF-8 text by ICU, for processes without a Java
// VM (command-line tools, native hosts, tests).
//
// The engine's NFC and NFKC callers go through UnicodeUtils and the hook of
// utf8_normalizers.h; InstallIcuNormalizers makes ICU the normaliser there.
// The controller's library installs a normaliser that asks the host's Java
// VM when there is one and ICU otherwise (speech/tts/engine/controller/
// jni_normalizers.cc), so a native process linking it needs no call.
#ifndef I18N_UNICODE_ICU_NORMALIZERS_H_
#define I18N_UNICODE_ICU_NORMALIZERS_H_

#include <string>

namespace speech {
namespace tts {

enum class NormalizationForm { kNfc, kNfkc, kNfd, kNfkd };

// Normalises the UTF-8 text `in` into *out in `form`. Ill-formed UTF-8 is
// kept as it is. False, after an ERROR line, when ICU fails (its data
// missing, out of memory); *out then holds no meaningful result.
bool IcuUtf8Normalize(NormalizationForm form, const std::string& in, std::string* out);

// The four forms with the signature of utf8_normalizers.h.
bool IcuUtf8NormalizeToNFC(const std::string& in, std::string* out);
bool IcuUtf8NormalizeToNFKC(const std::string& in, std::string* out);
bool IcuUtf8NormalizeToNFD(const std::string& in, std::string* out);
bool IcuUtf8NormalizeToNFKD(const std::string& in, std::string* out);

// Installs ICU's NFC and NFKC as the engine's normalisers
// (SetUtf8Normalizers).
void InstallIcuNormalizers();

}  // namespace tts
}  // namespace speech

#endif  // I18N_UNICODE_ICU_NORMALIZERS_H_
