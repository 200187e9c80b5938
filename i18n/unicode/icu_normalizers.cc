/*
 * Normalises UTF-8 text with ICU and can make ICU the engine's normaliser. IcuUtf8Normalize does
 * the work: it looks up the normaliser of the form, writes into a local string and hands that over
 * only on success. The four fixed-form functions wrap it to get the plain signature that
 * SetUtf8Normalizers takes for NFC and NFKC.
 */
#include "i18n/unicode/icu_normalizers.h"

#include <unicode/bytestream.h>
#include <unicode/normalizer2.h>
#include <unicode/stringpiece.h>
#include <unicode/utypes.h>

#include "i18n/unicode/utf8_normalizers.h"
#include "speech/portable/compat/logging.h"

namespace speech {
namespace tts {
namespace {

const char* FormName(NormalizationForm form) {
  switch (form) {
    case NormalizationForm::kNfc:
      return "NFC";
    case NormalizationForm::kNfkc:
      return "NFKC";
    case NormalizationForm::kNfd:
      return "NFD";
    case NormalizationForm::kNfkd:
      return "NFKD";
  }
  // Reached only by a value outside the enumerators; Instance gives such a value an error status,
  // and the log line then prints this mark.
  return "?";
}

// ICU's shared normaliser of a form (owned by ICU), or null with `status`
// set.
const icu::Normalizer2* Instance(NormalizationForm form, UErrorCode* status) {
  switch (form) {
    case NormalizationForm::kNfc:
      return icu::Normalizer2::getNFCInstance(*status);
    case NormalizationForm::kNfkc:
      return icu::Normalizer2::getNFKCInstance(*status);
    case NormalizationForm::kNfd:
      return icu::Normalizer2::getNFDInstance(*status);
    case NormalizationForm::kNfkd:
      return icu::Normalizer2::getNFKDInstance(*status);
  }
  *status = U_ILLEGAL_ARGUMENT_ERROR;
  return nullptr;
}

}  // namespace

bool IcuUtf8Normalize(NormalizationForm form, const std::string& in, std::string* out) {
  // ICU calls do nothing when handed a failed status, so it has to start as U_ZERO_ERROR.
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* normalizer = Instance(form, &status);
  std::string result;
  if (U_SUCCESS(status) && normalizer != nullptr) {
    icu::StringByteSink<std::string> sink(&result, static_cast<int32_t>(in.size()));
    // Options 0 makes ICU write unchanged stretches too, so the sink receives the whole text.
    normalizer->normalizeUTF8(0, icu::StringPiece(in.data(), static_cast<int32_t>(in.size())),
                              sink, nullptr, status);
  }
  if (U_FAILURE(status)) {
    LOG(ERROR) << "ICU cannot normalise text to " << FormName(form) << ": "
               << u_errorName(status);
    return false;
  }
  // Kept apart until here, the result leaves *out untouched on failure, and `in` and *out may be
  // the same string.
  out->swap(result);
  return true;
}

bool IcuUtf8NormalizeToNFC(const std::string& in, std::string* out) {
  return IcuUtf8Normalize(NormalizationForm::kNfc, in, out);
}
bool IcuUtf8NormalizeToNFKC(const std::string& in, std::string* out) {
  return IcuUtf8Normalize(NormalizationForm::kNfkc, in, out);
}
bool IcuUtf8NormalizeToNFD(const std::string& in, std::string* out) {
  return IcuUtf8Normalize(NormalizationForm::kNfd, in, out);
}
bool IcuUtf8NormalizeToNFKD(const std::string& in, std::string* out) {
  return IcuUtf8Normalize(NormalizationForm::kNfkd, in, out);
}

void InstallIcuNormalizers() {
  SetUtf8Normalizers(&IcuUtf8NormalizeToNFC, &IcuUtf8NormalizeToNFKC);
}

}  // namespace tts
}  // namespace speech
