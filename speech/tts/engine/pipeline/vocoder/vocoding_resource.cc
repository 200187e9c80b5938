/*
 * Gathers the frame configuration from the resource manager and up to two protobuf messages from
 * data sources, then combines them into one VocodingData. Each step returns on its first error,
 * and out is set only after the combined data has initialised.
 */
#include "speech/tts/engine/pipeline/vocoder/vocoding_resource.h"

#include <memory>
#include <string>

#include "speech/mirel3/core/status_codes.h"
#include "speech/tts/engine/pipeline/resources/data_source.h"
#include "speech/tts/engine/pipeline/resources/file_resource.h"
#include "speech/tts/engine/pipeline/resources/proto_data_file.h"
#include "speech/tts/engine/utterance/acoustic_frame_config.pb.h"

namespace speech {
namespace tts {
namespace {

// Reads one message from the data source; the two failure texts name `what`.
Res ReadMessage(const std::string& search_path, const DataSourceParams& source,
                const std::string& what, google::protobuf::Message* message) {
  // The file is owned here and released on every return; the caller keeps just the parsed message.
  std::unique_ptr<FileResource> file(DataSource::Create(search_path, source));
  if (file == nullptr) {
    return Res(TTS_INITIALIZATION_ERROR, "Failed to open " + what + " params data resource.");
  }
  if (!ReadProtoFromFileResource(file.get(), message)) {
    return Res(TTS_INITIALIZATION_ERROR, "Failed to read " + what + " params data resource.");
  }
  return Res(0);
}

}  // namespace

Res VocodingResourceBuilder::Init(const mirel::Params& /*params*/,
                                  const VocodingResourceParams& vocoding_params,
                                  const mirel::ResourceManager& manager,
                                  const std::string& search_path,
                                  std::unique_ptr<VocodingData>* out) const {
  const AcousticFrameConfig* config = nullptr;
  Res res = manager.Get<AcousticFrameConfig>(vocoding_params.acoustic_frame_config_ref(), &config);
  if (!res.ok()) return res;
  sonel::CorvaneParams corvane_params;
  res = ReadMessage(search_path, vocoding_params.corvane_params(), "corvane", &corvane_params);
  if (!res.ok()) return res;
  // Without a morphing_palette the message stays empty and is still passed to VocodingData::Init,
  // so a voice without morphing takes the same path.
  sonel::SpeechMorphingTransformPalette palette;
  if (vocoding_params.has_morphing_palette()) {
    res = ReadMessage(search_path, vocoding_params.morphing_palette(), "morphing", &palette);
    if (!res.ok()) return res;
    if (vocoding_params.has_default_target_speaker_reference()) {
      // Set after the file has been read, so this value replaces the one stored in the palette. A
      // default_target_speaker_reference without a morphing_palette has no effect.
      palette.set_default_speaker_reference(vocoding_params.default_target_speaker_reference());
    }
  }
  auto data = std::make_unique<VocodingData>();
  // The config pointer is valid here because its lookup succeeded above; a refusal drops the new
  // data through its unique_ptr.
  if (!data->Init(*config, corvane_params, palette)) {
    return Res(TTS_INITIALIZATION_ERROR, "Failed to initialize VocodingResource");
  }
  *out = std::move(data);
  return Res(0);
}

REGISTER_CLASS(VocodingResourceBuilder);

}  // namespace tts
}  // namespace speech
