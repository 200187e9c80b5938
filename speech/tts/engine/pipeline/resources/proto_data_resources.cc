/*
 * Registers the resource builders by class name, so that a definition entry can reach one through
 * its class word plus "ResourceBuilder".
 */
#include "speech/tts/engine/pipeline/resources/proto_data_resources.h"

#include "speech/mirel3/core/object_registry.h"

namespace speech {
namespace tts {

REGISTER_CLASS(CompactRankerModelResourceBuilder);
REGISTER_CLASS(ClassificationModelResourceBuilder);
REGISTER_CLASS(AcousticFrameConfigResourceBuilder);
REGISTER_CLASS(VoiceModResourceBuilder);
REGISTER_CLASS(FrameStreamSpecResourceBuilder);

}  // namespace tts
}  // namespace speech
