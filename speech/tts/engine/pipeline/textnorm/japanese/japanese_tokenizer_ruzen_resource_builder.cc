/*
 * Builds a tokenizer from a grammar manager that the resource manager already holds and a
 * dictionary read whole into memory. Init looks up the grammar first, then opens, measures and
 * reads the dictionary, and hands both to InitGrm. Each step returns its own error at once, and
 * the output pointer is assigned only after all have succeeded.
 */
#include "speech/tts/engine/pipeline/textnorm/japanese/japanese_tokenizer_ruzen_resource_builder.h"

#include <vector>

#include "grammar/manager/grm_manager.h"
#include "speech/mirel3/core/object_registry.h"
#include "speech/mirel3/core/status_codes.h"
#include "speech/mirel3/resource/resource_manager.h"
#include "speech/tts/engine/pipeline/resources/data_source.h"
#include "speech/tts/engine/pipeline/resources/file_resource.h"

namespace speech {
namespace tts {

Res JapaneseTokenizerRuzenResourceBuilder::Init(
    const mirel::Params& /*params*/, const JapaneseTokenizerRuzenResourceParams& resource_params,
    const mirel::ResourceManager& manager, const std::string& search_path,
    std::unique_ptr<JapaneseTokenizerRuzen>* out) const {
  const GrmManager* grm = nullptr;
  Res res = manager.Get<GrmManager>(resource_params.ref().grm_far_ref(), &grm);
  if (!res.ok()) return res;
  std::unique_ptr<FileResource> file(DataSource::Create(search_path, resource_params.dict()));
  if (file == nullptr) {
    return Res(speech::TTS_INITIALIZATION_ERROR, "Failed to open Ruzen data source!");
  }
  const int64_t length = file->length();
  // Rejects a negative length before it is cast to unsigned, and keeps the later cast to size_t
  // from truncating. With a 32-bit size_t the largest accepted length is 2147483647.
  if (length < 0 || static_cast<uint64_t>(length) > static_cast<uint64_t>(SIZE_MAX / 2)) {
    return Res(speech::TTS_INITIALIZATION_ERROR, "Failed to read Ruzen dictionary!");
  }
  std::vector<char> bytes(static_cast<size_t>(length), 0);
  // A short read counts as failure: 999 bytes out of 1000 is an error. A zero length skips the
  // read and leaves InitGrm to judge the empty buffer.
  if (length > 0 && file->SafeRead(bytes.data(), length, false) != length) {
    return Res(speech::TTS_INITIALIZATION_ERROR, "Failed to read Ruzen dictionary!");
  }
  // The file is released before the tokenizer is built, as its content is now in bytes.
  file.reset();
  auto tokenizer = std::make_unique<JapaneseTokenizerRuzen>();
  if (!tokenizer->InitGrm(*grm, bytes)) {
    return Res(speech::TTS_RUNTIME_ERROR, "Failed to initialize algorithm!");
  }
  *out = std::move(tokenizer);
  return Res(0);
}

REGISTER_CLASS(JapaneseTokenizerRuzenResourceBuilder);

}  // namespace tts
}  // namespace speech
