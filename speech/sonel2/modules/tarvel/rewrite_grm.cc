/*
 * Rewrites each say text in place by optional NFC normalization, the grammar rule and whitespace
 * stripping, in that order.
 */
#include "speech/sonel2/modules/tarvel/rewrite_grm.h"

#include <string>

#include "i18n/unicode/unicode_utils.h"
#include "speech/sonel/engine/common/core/logger.h"
#include "strings/strip.h"

namespace speech {
namespace sonel {
namespace {

const char kRewriteRule[] = "REWRITE";

}  // namespace

bool RewriteGrm::InitGrm(const tts::TextnormParams& params, const GrmManager* manager,
                         bool shared) {
  set_grm(manager, shared);
  // Init runs last, after the grammar and the name of the rule it requires are set.
  set_required_fst_name(kRewriteRule);
  normalize_to_nfc_ = params.normalize_to_nfc();
  return Init();
}

bool RewriteGrm::Run(Utterance* utterance) const {
  tts::Sentence* sentence = utterance->mutable_utterance_proto()->mutable_input();
  for (int i = 0; i < sentence->say_size(); ++i) {
    tts::Say* say = sentence->mutable_say(i);
    if (!say->has_text()) continue;
    std::string input = say->text();
    // NFC gives the rule one form to match: e plus U+0301 reaches it as the single U+00E9. If
    // normalization fails, the original text is tried.
    if (normalize_to_nfc_) {
      std::string normalized;
      if (tts::UnicodeUtils::Utf8NormalizeToNFC(say->text(), &normalized)) {
        input = normalized;
      } else {
        SONEL_WARN("Failed to normalize input to NFC: [%s]", say->text().c_str());
      }
    }
    std::string output;
    // The text is replaced only on success, so a rejected text keeps its unnormalized form.
    if (RewriteBytes(kRewriteRule, input, &output)) {
      StripWhitespace(&output);
      say->set_text(output);
    } else {
      SONEL_WARN("Failed to rewrite input: [%s]", say->text().c_str());
    }
  }
  SONEL_DEBUG("Rewrite: Input %s", utterance->PrintInput().c_str());
  return true;
}

}  // namespace sonel
}  // namespace speech
