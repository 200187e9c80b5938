/*
 * Passes the text of each Say through a single grammar rule and writes the result back in place.
 * InitGrm stores the manager, the rule name and the NFC switch before Init checks them, so it has
 * to succeed before Run, which only reads that state.
 */
#include "speech/tts/engine/textnorm/rewrite_grm.h"

#include <string>

#include "i18n/unicode/unicode_utils.h"
#include "speech/portable/compat/logging.h"
#include "speech/tts/engine/pipeline/resources/proto_data_file.h"
#include "strings/strip.h"

namespace speech {
namespace tts {
namespace {

const char kRewriteRule[] = "REWRITE";

}  // namespace

RewriteGrm::RewriteGrm() : GrmAlgorithm("rewrite_grm") {}

bool RewriteGrm::InitGrm(const TextnormParams& params, const GrmManager* manager) {
  set_grm(manager);
  set_required_fst_name(kRewriteRule);
  normalize_to_nfc_ = params.normalize_to_nfc();
  return Init();
}

bool RewriteGrm::Run(Utterance* utterance, bool diagnostics) const {
  TextnormDiagnostics* record = GetDiagnostics(utterance, diagnostics);
  Sentence* sentence = utterance->mutable_sentence();
  for (int i = 0; i < sentence->say_size(); ++i) {
    Say* say = sentence->mutable_say(i);
    if (!say->has_text()) continue;
    // Works on a copy, so a rejected rewrite leaves the Say and the logged text as they came, not
    // in NFC form.
    std::string input = say->text();
    if (normalize_to_nfc_) {
      std::string normalized;
      if (UnicodeUtils::Utf8NormalizeToNFC(say->text(), &normalized)) {
        input = normalized;
      } else {
        LOG(WARNING) << "Failed to normalize input to NFC: [" << say->text() << "]";
      }
    }
    std::string output;
    if (RewriteBytes(kRewriteRule, input, "", &output, record)) {
      // Stripping follows the recorded rewrite: for "ax" the test's diagnostics show "a " while
      // the Say gets "a".
      StripWhitespace(&output);
      say->set_text(output);
    } else {
      LOG(WARNING) << "Failed to rewrite input: [" << say->text() << "]";
    }
  }
  if (compat::FLAGS_v > 0) LOG(INFO) << "Rewrite: Input " << PrintToString(*sentence, true, false);
  return true;
}

}  // namespace tts
}  // namespace speech
