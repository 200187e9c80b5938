// Makes the engine's NFC/NFKC normaliser (UnicodeUtils::Utf8NormalizeToNFC
// and Utf8NormalizeToNFKC) the host's Java code when the library loads:
// once a native call has recorded the Java VM every normalisation asks it;
// in a process without one (tts_cli, a native host) ICU normalises.
#include "i18n/unicode/icu_normalizers.h"
#include "i18n/unicode/utf8_normalizers.h"
#include "speech/tts/engine/controller/jni_utils.h"

namespace speech {
namespace tts {
namespace {

bool Nfc(const std::string& in, std::string* out) {
  return JniUtils::jvm_ != nullptr ? JniUtils::Utf8NormalizeToNFC(in, out)
                                   : IcuUtf8NormalizeToNFC(in, out);
}

bool Nfkc(const std::string& in, std::string* out) {
  return JniUtils::jvm_ != nullptr ? JniUtils::Utf8NormalizeToNFKC(in, out)
                                   : IcuUtf8NormalizeToNFKC(in, out);
}

const bool kNormalizersInstalled = (SetUtf8Normalizers(&Nfc, &Nfkc), true);

}  // namespace
}  // namespace tts
}  // namespace speech
