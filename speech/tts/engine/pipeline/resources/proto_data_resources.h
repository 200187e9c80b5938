// Resources that are one protobuf data file each, stored as the message
// itself for the stages and builders that read them:
//
//   definition class word   stored message              prefetch type word
//   "CompactRankerModel"    CompactRankerModel          "CompactRankerModel"
//   "ClassificationModel"   ClassificationModel         "ClassificationModel"
//   "AcousticFrameConfig"   AcousticFrameConfig         "AcousticFrameConfig"
//   "VoiceMod"              VoiceMod                    "VoiceMod"
//   "FrameStreamSpec"       speech::sonel::FrameStreamSpec "FrameStreamSpec"
//
// Each entry's parameters carry a DataSourceParams naming the file (binary
// or text format); failures are those of ProtoResourceBuilder.
#ifndef SPEECH_TTS_ENGINE_PIPELINE_RESOURCES_PROTO_DATA_RESOURCES_H_
#define SPEECH_TTS_ENGINE_PIPELINE_RESOURCES_PROTO_DATA_RESOURCES_H_

#include "speech/sonel2/arch/frame.pb.h"
#include "speech/tts/engine/nlp/maxent_ranker/ranker_model.pb.h"
#include "speech/tts/engine/pipeline/resources/proto_resource.h"
#include "speech/tts/engine/textnorm/select_variants/variant_model.pb.h"
#include "speech/tts/engine/utterance/acoustic_frame_config.pb.h"
#include "speech/tts/public/voice_mod.pb.h"

namespace speech {
namespace tts {

class CompactRankerModelResource : public ProtoResource<CompactRankerModel> {};
class CompactRankerModelResourceBuilder
    : public ProtoResourceBuilder<CompactRankerModelResource> {
 public:
  CompactRankerModelResourceBuilder() : ProtoResourceBuilder("CompactRankerModel") {}
};

class ClassificationModelResource : public ProtoResource<ClassificationModel> {};
class ClassificationModelResourceBuilder
    : public ProtoResourceBuilder<ClassificationModelResource> {
 public:
  ClassificationModelResourceBuilder() : ProtoResourceBuilder("ClassificationModel") {}
};

class AcousticFrameConfigResource : public ProtoResource<AcousticFrameConfig> {};
class AcousticFrameConfigResourceBuilder
    : public ProtoResourceBuilder<AcousticFrameConfigResource> {
 public:
  AcousticFrameConfigResourceBuilder() : ProtoResourceBuilder("AcousticFrameConfig") {}
};

class VoiceModResource : public ProtoResource<VoiceMod> {};
class VoiceModResourceBuilder : public ProtoResourceBuilder<VoiceModResource> {
 public:
  VoiceModResourceBuilder() : ProtoResourceBuilder("VoiceMod") {}
};

class FrameStreamSpecResource : public ProtoResource<sonel::FrameStreamSpec> {};
class FrameStreamSpecResourceBuilder : public ProtoResourceBuilder<FrameStreamSpecResource> {
 public:
  FrameStreamSpecResourceBuilder() : ProtoResourceBuilder("FrameStreamSpec") {}
};

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_PIPELINE_RESOURCES_PROTO_DATA_RESOURCES_H_
