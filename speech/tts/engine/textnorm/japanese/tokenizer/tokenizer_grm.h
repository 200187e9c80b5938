// speech::tts::TokenizerGrm (diagnostic name "tokenizer_grm"): the grammar
// tokenizer over a sentence's say items, the base of the Japanese tokenizer.
//
// Run appends a phrase token (PUNCT, empty name, phrase break), then walks
// the say items: runs of adjacent text (or verbal_info) items become
// InputText pieces handed together to TokenizeText; `words`, word sequences,
// pauses and semiotic-class items become tokens directly (a voicemod is
// copied into every token the item made); a closing phrase token ends it.
// Every token a say item made has the item's index as its parent link (the
// phrase tokens have none), so that a mark before a say finds its words.
// This class's TokenizeText rewrites each piece with the rule "TOKENIZE"
// and reads the best output as tokens in the token text format. Failures
// (logged) stop Run; tokens appended before stay. Read-only after InitGrm.
#ifndef SPEECH_TTS_ENGINE_TEXTNORM_JAPANESE_TOKENIZER_TOKENIZER_GRM_H_
#define SPEECH_TTS_ENGINE_TEXTNORM_JAPANESE_TOKENIZER_TOKENIZER_GRM_H_

#include <vector>

#include "grammar/manager/grm_manager.h"
#include "speech/tts/engine/textnorm/grm_algorithm.h"
#include "speech/tts/engine/textnorm/japanese/tokenizer/japanese_tokenizer_ruzen.pb.h"
#include "speech/tts/engine/textnorm/textnorm_diagnostics.pb.h"
#include "speech/tts/engine/utterance/linguistic_structure_helper.h"
#include "speech/tts/engine/utterance/utterance.pb.h"

namespace speech {
namespace tts {

// The tokenizing rule.
extern const char kFstName[];

class TokenizerGrm : public GrmAlgorithm {
 public:
  TokenizerGrm();
  ~TokenizerGrm() override;

  // Requires "TOKENIZE" of the (borrowed) grammar; false (logged) without.
  bool InitGrm(const GrmManager& grm);
  bool Run(Utterance* utterance, bool diagnostics) const override;
  // Tokenizes the pieces into the utterance; false (logged) when a piece
  // does not compile, rewrite or parse.
  virtual bool TokenizeText(const std::vector<japanese::InputText>& pieces, Utterance* utterance,
                            TextnormDiagnostics* diagnostics) const;

 protected:
  bool ProcessSay(const Say& say, Utterance* utterance) const;
  void AddPhraseToUtt(LinguisticStructureHelper* helper) const;
  // Copies `voice_mod` into every token from `first` to the end.
  void AddVoiceMod(int first, const VoiceMod& voice_mod, LinguisticStructureHelper* helper) const;
  // Links every token from `first` to the end to the say item `say`.
  static void SetSay(int first, int say, LinguisticStructure* structure);
};

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_TEXTNORM_JAPANESE_TOKENIZER_TOKENIZER_GRM_H_
