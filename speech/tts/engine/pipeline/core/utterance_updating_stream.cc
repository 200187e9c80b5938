/*
 * Gives a stage one utterance to edit per request: Init stores the session settings and has the
 * subclass fetch its resources, and the first Read goes through the base class, with the Modify
 * methods editing a copy. Further reads go to EmitSecondaryResult until max_reads_ is reached.
 */
#include "speech/tts/engine/pipeline/core/utterance_updating_stream.h"

#include <string>

#include "speech/mirel3/core/params.pb.h"
#include "speech/mirel3/core/status_codes.h"

namespace speech {
namespace tts {

Res UtteranceUpdatingStream::Init(const mirel::Params& params) {
  if (!params.HasExtension(ResourceReferenceParams::id)) {
    return Res(TTS_INITIALIZATION_ERROR,
               name() + ": This stream expects resource reference params.");
  }
  session_params_.CopyFrom(params.GetExtension(SessionParams::id));
  return InitFromResources(params.GetExtension(ResourceReferenceParams::id));
}

Res UtteranceUpdatingStream::Read(std::shared_ptr<const mirel::Object>* out) {
  if (num_reads_ >= max_reads_) return Res(mirel::END_OF_STREAM);
  // Counted before the work, so a failed read uses up its turn too. With max_reads_ at 3, read 1
  // takes the utterance, reads 2 and 3 ask for secondary results, and read 4 ends the stream.
  ++num_reads_;
  if (num_reads_ == 1) return ProtoInputStream::Read(out);
  if (EmitSecondaryResult(out)) return Res(0);
  return Res(TTS_RUNTIME_ERROR, name() + ": Failed to emit secondary result on read #" +
                                    std::to_string(num_reads_) + ".");
}

Utterance* UtteranceUpdatingStream::ModifyProto(const Utterance& in) const {
  // The smart pointer frees the copy when editing fails; on success the caller takes ownership.
  std::unique_ptr<Utterance> copy(new Utterance(in));
  if (!ModifyUtterance(copy.get())) return nullptr;
  return copy.release();
}

Utterance* UtteranceUpdatingStream::MutableModifyProto(const Utterance& in) {
  std::unique_ptr<Utterance> copy(new Utterance(in));
  if (!MutableModifyUtterance(copy.get())) return nullptr;
  return copy.release();
}

bool UtteranceUpdatingStream::ModifyUtterance(Utterance* /*utterance*/) const { return false; }

bool UtteranceUpdatingStream::MutableModifyUtterance(Utterance* /*utterance*/) { return false; }

bool UtteranceUpdatingStream::EmitSecondaryResult(std::shared_ptr<const mirel::Object>* /*out*/) {
  return false;
}

}  // namespace tts
}  // namespace speech
