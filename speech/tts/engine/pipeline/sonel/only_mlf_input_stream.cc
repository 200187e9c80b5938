/*
 * Turns a sentence into a flat utterance where entry i of each level points at entry i of its
 * neighbours, so a say item can be followed from token to specification by one index. Init has to
 * run before ModifyProto, or utterances carry the id 0.
 */
#include "speech/tts/engine/pipeline/sonel/only_mlf_input_stream.h"

#include "speech/mirel3/core/object_registry.h"
#include "speech/mirel3/core/params.pb.h"
#include "speech/tts/engine/controller/api/session_params.pb.h"

namespace speech {
namespace tts {
namespace {

// Sets the three links of an item to `index`.
template <typename Item>
void LinkTo(uint32_t index, bool with_parent, Item* item) {
  // When skipped, parent stays unset rather than 0, which would be a valid index.
  if (with_parent) item->set_parent(index);
  item->set_first_daughter(index);
  item->set_last_daughter(index);
}

}  // namespace

Res OnlyMlfInputStream::Init(const mirel::Params& params) {
  utterance_id_ = params.GetExtension(SessionParams::id).session_id();
  return Res(0);
}

sonel::UtteranceP* OnlyMlfInputStream::ModifyProto(const Sentence& sentence) const {
  auto* utterance = new sonel::UtteranceP();
  utterance->set_id(utterance_id_);
  for (int i = 0; i < sentence.say_size(); ++i) {
    const uint32_t index = static_cast<uint32_t>(i);
    // Tokens are the top level, so they get daughters but no parent.
    LinkTo(index, false, utterance->add_tokens());
    LinkTo(index, true, utterance->add_words());
    LinkTo(index, true, utterance->add_syllables());
    LinkTo(index, true, utterance->add_phonemes());
    sonel::Specification* specification = utterance->add_specifications();
    specification->set_parent(index);
    specification->set_model_name(sentence.say(i).text());
  }
  return utterance;
}

REGISTER_CLASS(OnlyMlfInputStream);

}  // namespace tts
}  // namespace speech
