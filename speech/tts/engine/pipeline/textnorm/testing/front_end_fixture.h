// A small English-like front end for stage tests: a phonology ("en", "US",
// spelling stress mark "'"), a compiled lexicon, a grammar archive with a
// tokenizer and a verbalizer made of string maps, the resource entries that
// load them and the three stages tokenize -> verbalize -> pronounce.
//
// Lexicon words (id: spelling, pronunciations): sil; hello; world; three;
// read_past, read_present: "read" (a homograph); tomato (variants en-US.0
// and en-US.1); live_adj, live_verb: "live"; record_n, record_v: "record"
// (stress on the first or the second syllable).
//
// Tokenizer ("TOKENIZE_AND_CLASSIFY", any sequence of): the words above,
// "Hello", "HELLO" and "XYZ" (as letters), "re'cord", "reco'rd", "r'ecord",
// "blick", "3" and "4" (cardinals), "7" (a cardinal no rule reads), " "
// (nothing), "," (PUNCT, short pause), "." (PUNCT, phrase break). Tokens
// are written where their text is read, with no look-ahead delay, so the
// tokenizer's delay correction moves a byte between tokens that touch:
// sentences for this grammar separate every token by a space.
// Verbalizer ("ALL"): cardinal 3 -> "three"; cardinal 4 -> "tomato|1 sil
// sil|long tomato|en-US.1 live_adj|bogus sil|"; letters XYZ -> "x y z".
#ifndef SPEECH_TTS_ENGINE_PIPELINE_TEXTNORM_TESTING_FRONT_END_FIXTURE_H_
#define SPEECH_TTS_ENGINE_PIPELINE_TEXTNORM_TESTING_FRONT_END_FIXTURE_H_

#include <memory>
#include <string>

#include "base/res.h"
#include "file/testing/scratch_dir.h"
#include "speech/mirel3/pipeline/pipeline_builder.h"
#include "speech/mirel3/resource/resource_manager.h"
#include "speech/tts/engine/utterance/utterance.pb.h"
#include "speech/tts/public/tts_markup.pb.h"

namespace speech {
namespace tts {
namespace textnorm_testing {

extern const char kPhonology[];

// The resource entries of the front end, reading the files WriteData makes.
extern const char kResources[];
// The three stages, their names "tokenize", "verbalize" and "pronounce".
extern const char kStages[];

class FrontEnd {
 public:
  // Writes the data (the engine configuration `config`, text format; the
  // FST bytes `tokenizer`, when not empty, as the tokenizer rule) into a
  // scratch directory and loads `resources` (by default kResources); check
  // status() before use.
  explicit FrontEnd(const std::string& config = "", const std::string& resources = kResources,
                    const std::string& tokenizer = "");
  ~FrontEnd();

  const Res& status() const { return status_; }
  const file::ScratchDir& dir() const { return dir_; }
  mirel::ResourceManager* global() { return global_; }

  // Builds a pipeline of `stages` (kStages by default), feeds it the
  // sentence (text format) and reads the stage `last`. On success *out is
  // the utterance read; otherwise the failed status.
  Res Run(const std::string& sentence, const std::string& last, Utterance* out,
          const std::string& stages = kStages, bool diagnostics = false);

 private:
  file::ScratchDir dir_;
  mirel::ResourceManager* global_ = nullptr;
  Res status_;
};

// The words of an utterance: each word's id (its spelling in brackets when
// it differs), separated by spaces.
std::string WordIds(const Utterance& utterance);

}  // namespace textnorm_testing
}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_PIPELINE_TEXTNORM_TESTING_FRONT_END_FIXTURE_H_
