// The builder registered as "NumberSuffixWordModifierResourceBuilder": reads
// the counter-suffix rules (SuffixWordVerbalizerRules, binary or text
// format) named by the entry's DataSourceParams and stores a
// NumberSuffixWordModifier over them (a prefetcher "NumberSuffixWordModifier"
// when the entry asks for one). Failures: those of reading a protobuf data
// file (a missing file is skipped with skip_file_not_found), and
// TTS_INITIALIZATION_ERROR "Failed to initialize verbalizer!" for rules
// whose patterns do not compile.
#ifndef SPEECH_TTS_ENGINE_PIPELINE_TEXTNORM_JAPANESE_NUMBER_SUFFIX_WORD_MODIFIER_RESOURCE_BUILDER_H_
#define SPEECH_TTS_ENGINE_PIPELINE_TEXTNORM_JAPANESE_NUMBER_SUFFIX_WORD_MODIFIER_RESOURCE_BUILDER_H_

#include <memory>

#include "base/res.h"
#include "speech/tts/engine/pipeline/resources/proto_resource.h"
#include "speech/tts/engine/textnorm/japanese/number_suffix/number_suffix_word_modifier.h"
#include "speech/tts/engine/textnorm/japanese/number_suffix/suffix_word_verbalizer_rules.pb.h"

namespace speech {
namespace tts {

class JapaneseNumberSuffixWordModifierResource
    : public ProtoResource<japanese::SuffixWordVerbalizerRules> {
 public:
  typedef NumberSuffixWordModifier Value;
  Res InitImpl() override;
  std::unique_ptr<NumberSuffixWordModifier> TakeValue() { return std::move(modifier_); }

 private:
  std::unique_ptr<NumberSuffixWordModifier> modifier_;
};

class NumberSuffixWordModifierResourceBuilder
    : public ProtoResourceBuilder<JapaneseNumberSuffixWordModifierResource> {
 public:
  NumberSuffixWordModifierResourceBuilder() : ProtoResourceBuilder("NumberSuffixWordModifier") {}
};

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_PIPELINE_TEXTNORM_JAPANESE_NUMBER_SUFFIX_WORD_MODIFIER_RESOURCE_BUILDER_H_
