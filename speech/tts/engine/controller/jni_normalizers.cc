// Makes the host's Java normaliser the engine's NFC/NFKC normaliser
// (UnicodeUtils::Utf8NormalizeToNFC and Utf8NormalizeToNFKC) when the
// library loads.
#include "i18n/unicode/utf8_normalizers.h"
#include "speech/tts/engine/controller/jni_utils.h"

namespace speech {
namespace tts {
namespace {

const bool kJavaNormalizersInstalled =
    (SetUtf8Normalizers(&JniUtils::Utf8NormalizeToNFC, &JniUtils::Utf8NormalizeToNFKC), true);

}  // namespace
}  // namespace tts
}  // namespace speech
