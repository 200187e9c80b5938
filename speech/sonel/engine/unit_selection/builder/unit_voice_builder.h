// The English unit-selection voice made from the HMM voice slt's own
// speech: a corpus of prompts from the build's English lexicon, spoken by
// the engine's HMM road, cut into diphone units at the synthesizer's own
// phone and state boundaries, described and written as the files the
// unit-selection voice reads:
//
//   slt_unit.caf        composite audio, 16 kHz, one recording per prompt
//   slt_unit.config     the voice configuration (tree-map text)
//   slt_unit_d.voice    the memory-mapped voice of cost-function set D
//   slt_unit_di.voice   the same of set DI
//   slt_unit_di.velkor  the Velkor data of the DI voice over slt's trees
//                       (velkor_data.h): each model's pdfs are those of the
//                       HMM model of its first unit's right phone, whose
//                       label the synthesis used; symmetric KL of the
//                       cepstral, log-f0 and duration streams
//   slt_unit.flexible   the flexible text (only when asked for)
//
//   UnitVoiceBuilder builder;
//   if (!builder.Init(options, &error)) ...
//   std::vector<Prompt> prompts = MakePrompts(builder.words(), ...);
//   std::vector<Recording> recordings;          // SynthesizeAll
//   VoiceFiles files;                            // Assemble
//   WriteVoiceFiles(dir, files, &error);
//
// Everything depends only on the data, the options and the seed: the same
// inputs give the same bytes, whatever the thread count. Failures return
// false with the reason in *error.
#ifndef SPEECH_SONEL_ENGINE_UNIT_SELECTION_BUILDER_UNIT_VOICE_BUILDER_H_
#define SPEECH_SONEL_ENGINE_UNIT_SELECTION_BUILDER_UNIT_VOICE_BUILDER_H_

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "speech/sonel/engine/common/core/tree_map.h"
#include "speech/sonel/engine/hmm/core/hmm_voice.h"
#include "speech/sonel/engine/ling_arch/linguistic_attributes.h"
#include "speech/sonel/engine/ling_arch/linguistic_builder.h"
#include "speech/sonel/libs/io/wave_coding_type.h"
#include "speech/tts/engine/phonology/lexicon/lexicon.h"
#include "speech/tts/engine/phonology/base/phonology.h"
#include "speech/tts/engine/pipeline/resources/file_resource.h"

namespace speech {
namespace sonel {
namespace unit_voice {

// The output names inside the voice directory.
extern const char kCafName[];
extern const char kConfigName[];
extern const char kDVoiceName[];
extern const char kDIVoiceName[];
extern const char kVelkorName[];
extern const char kFlexibleName[];

// One word of the text lexicon: its spelling and first pronunciation
// ("ae1 l . m ax0 sh": phones, "." between syllables, stress digits).
struct LexiconWord {
  std::string spelling;
  std::vector<std::string> phones;  // without stress digits
};

// The lower-case words of a text lexicon (lexicon.textproto) of 1 to 4
// syllables; false when the file cannot be read or holds none.
bool ReadLexiconWords(const std::string& path, std::vector<LexiconWord>* words,
                      std::string* error);

// The diphone types ("a-b") inside the words and at their pause edges
// ("sil-a" before a word's first phone, "b-sil" after its last).
std::set<std::string> LexiconDiphoneTypes(const std::vector<LexiconWord>& words);

struct Prompt {
  std::vector<std::string> words;  // "," marks a phrase break
  bool question = false;
};

// The prompts of running text: every sentence of `sentences` ("Word word,
// word word." as lstm_teacher_data's selection makes them) whose words are
// all words of `words`, lower-cased, a comma a phrase break, in order.
std::vector<Prompt> TextPrompts(const std::vector<std::string>& sentences,
                                const std::vector<LexiconWord>& words);

// At most `sentences` prompts of 4 to 14 words: first a greedy cover of
// every diphone type of LexiconDiphoneTypes, then passes that add words
// holding the diphones with fewer than `instances` occurrences, in shuffled
// positions; some prompts hold a comma and some are questions. The prompts
// of `text` come next, up to the bound, and prompts of random words fill
// what is left. None for no words.
std::vector<Prompt> MakePrompts(const std::vector<LexiconWord>& words, int sentences,
                                int instances, uint32_t seed,
                                const std::vector<Prompt>& text = {});

// One spoken prompt at the voice's rate (32 kHz for slt) and, once
// segmented, its 16 kHz form.
struct Recording {
  std::string name;
  // The synthesis: samples at `rate`, F0 in Hz per frame (0 unvoiced) of
  // `frame_period` samples, every phone with its state durations in frames.
  int rate = 0;
  int frame_period = 0;
  std::vector<int16_t> wave;
  std::vector<float> f0;
  std::vector<std::string> phones;  // "sil" for pauses
  std::vector<std::string> labels;  // the full-context HMM label of each phone
  std::vector<std::vector<int>> state_frames;
  // The context features of diphone i (phones i - 1 and i; none for
  // i = 0) from the builder's "mf", in the order of UnitFeatureKeys().
  std::vector<std::vector<std::string>> features;

  // The segmentation at 16 kHz, after trimming the edge silences: the
  // samples, pitchmarks (sample positions) with voicing, and per diphone
  // (phone i - 1 to phone i) its start, mid and end in seconds.
  std::vector<int16_t> samples;
  std::vector<int32_t> pitchmarks;
  std::vector<uint8_t> voicing;
  // Seconds of the synthesis cut from the start by the trimming.
  double cut = 0;
  std::vector<double> diphone_start, diphone_mid, diphone_end;
};

// The 21 coded context features of the sets, then the phone positions.
const std::vector<std::string>& UnitFeatureKeys();

struct BuilderOptions {
  std::string data_dir;            // the build's data (en-US/... inside)
  int instances = 3;
  int threads = 1;
  WaveCodingType coding = 6;       // the container at 24 kbit/s
  bool keep_flexible = false;
};

// The files of a voice, as bytes.
struct VoiceFiles {
  std::string caf, config, d_voice, di_voice, velkor, flexible;
};

// What a voice holds (the --describe counts).
struct VoiceCounts {
  int recordings = 0;
  double seconds = 0;
  int base_types = 0;
  int models = 0;
  int units = 0;
  int covered = 0;        // lexicon diphone types with a base type
  int types = 0;          // lexicon diphone types
  int three_or_more = 0;  // covered types with at least 3 units
};

class UnitVoiceBuilder {
 public:
  UnitVoiceBuilder();
  ~UnitVoiceBuilder();

  // Loads the English data of options.data_dir: the text and compiled
  // lexicons, the phonology, the slt voice and its configuration.
  bool Init(const BuilderOptions& options, std::string* error);

  const std::vector<LexiconWord>& words() const { return words_; }
  const LinguisticAttributes& attributes() const { return attributes_; }
  const TreeMap& voice_config() const { return unit_config_; }

  // Speaks one prompt (thread-safe) into *recording: synthesis, the
  // builder's utterance, then, with `segment`, the segmentation.
  bool Synthesize(const Prompt& prompt, int index, Recording* recording, std::string* error,
                  bool segment = true) const;
  // The 16 kHz form and the unit times of a spoken recording: resampling,
  // edge trimming, pitchmarks, diphone boundaries.
  bool Segment(Recording* recording, std::string* error) const;
  // Every prompt, on options.threads threads; the recordings in prompt
  // order, without their 32 kHz waves. Prompts that fail are reported and
  // dropped.
  bool SynthesizeAll(const std::vector<Prompt>& prompts, std::vector<Recording>* recordings,
                     std::string* error) const;
  // Features, models, base types, tables and configuration; the files.
  bool Assemble(const std::vector<Recording>& recordings, VoiceFiles* files,
                std::string* error) const;

 private:
  BuilderOptions options_;
  std::vector<LexiconWord> words_;
  tts::Phonology phonology_;
  std::unique_ptr<tts::Lexicon> lexicon_;
  std::unique_ptr<tts::FileResource> voice_file_;
  std::unique_ptr<hmm::HmmVoice> voice_;
  std::string hmm_config_text_;
  TreeMap unit_config_;
  LinguisticAttributes attributes_;
  std::unique_ptr<LinguisticBuilder> builder_;
};

// The configuration text of the voice without its weights: unit type,
// context-feature layout and the linguistic attributes of English.
std::string EnglishAttributesText();

// Writes the files into `dir` (made when missing) through temporary files
// renamed on success.
bool WriteVoiceFiles(const std::string& dir, const VoiceFiles& files, std::string* error);

// The counts of the voice in `dir` against the lexicon's diphone types.
bool DescribeVoice(const std::string& dir, const std::set<std::string>& types,
                   VoiceCounts* counts, std::string* error);

}  // namespace unit_voice
}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_UNIT_SELECTION_BUILDER_UNIT_VOICE_BUILDER_H_
