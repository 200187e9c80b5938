/*
 * Builds a small text normalization front end on disk, loads it, and runs single sentences through
 * its stages. The constructor writes the phonology, configuration, grammar archive and compiled
 * lexicon into one scratch directory, then loads the resource entries that read them. Run can
 * follow only a successful construction: it builds a new pipeline on each call, over the resources
 * the constructor loaded. The string constants depend on each other through file names, resource
 * names, phonemes and word ids, so a change to one often needs a matching change in another.
 */
#include "speech/tts/engine/pipeline/textnorm/testing/front_end_fixture.h"

#include <android/host_log_sink.h>

#include <memory>
#include <string>
#include <vector>

#include "google/protobuf/text_format.h"
#include "grammar/manager/testing/grammar_fixtures.h"
#include "speech/mirel3/logs/logger.h"
#include "speech/mirel3/pipeline/pipeline.h"
#include "speech/tts/engine/controller/api/session_params.pb.h"
#include "speech/tts/engine/phonology/base/phonology.h"
#include "speech/tts/engine/phonology/lexicon/binary_lexicon.h"
#include "speech/tts/engine/phonology/lexicon/flexible_lexicon.h"
#include "speech/tts/engine/pipeline/core/single_message_input_stream.h"
#include "speech/tts/engine/pipeline/resources/simple_file_resource.h"

namespace speech {
namespace tts {
namespace textnorm_testing {
namespace {

using grammar_testing::FstBytes;
using grammar_testing::StringMapRule;
using grammar_testing::StringPair;
using grammar_testing::STTableBytes;

// Parsed as a LexiconProto and compiled by the constructor. Each phoneme used here is declared in
// kPhonology, and the digit after a vowel is its stress, 0 or 1. Homographs are separate entries
// with the same spelling: read_past and read_present both spell "read".
const char kLexicon[] = R"(header: "CombinedLexicon"
w { id: "sil" p { id: "en-US.0" v: "sil" } c: "" syn: SILENCE }
w { id: "hello" p { id: "en-US.0" v: "h @0 . l ou1" } s { id: "en.0" v: "hello" } c: "" }
w { id: "world" p { id: "en-US.0" v: "w er1 l d" } s { id: "en.0" v: "world" } c: "" }
w { id: "three" p { id: "en-US.0" v: "th r i1" } s { id: "en.0" v: "three" } c: "" }
w { id: "read_past" p { id: "en-US.0" v: "r e1 d" } s { id: "en.0" v: "read" } c: "" }
w { id: "read_present" p { id: "en-US.0" v: "r i1 d" } s { id: "en.0" v: "read" } c: "" }
w { id: "tomato" p { id: "en-US.0" v: "t @0 . m ei1 . t ou0" }
    p { id: "en-US.1" v: "t @0 . m a1 . t ou0" } s { id: "en.0" v: "tomato" } c: "" }
w { id: "live_adj" p { id: "en-US.0" v: "l ai1 v" } s { id: "en.0" v: "live" } c: "" }
w { id: "live_verb" p { id: "en-US.0" v: "l i1 v" } s { id: "en.0" v: "live" } c: "" }
w { id: "record_n" p { id: "en-US.0" v: "r e1 . k @0 r d" } s { id: "en.0" v: "record" } c: "" }
w { id: "record_v" p { id: "en-US.0" v: "r @0 . k o1 r d" } s { id: "en.0" v: "record" } c: "" }
)";

// A word token of the tokenizer: `text` named as it is written.
StringPair Named(const std::string& text) {
  // The trailing space keeps the outputs apart when the repeated rule joins several tokens into
  // one text.
  return {text, "tokens { name: \"" + text + "\" } "};
}

std::string TokenizerBytes() {
  std::vector<StringPair> pairs;
  // "blick" has no lexicon entry on purpose, so tests can see how an accepted but unknown word is
  // typed. The forms with an apostrophe mark the stressed syllable of "record".
  for (const char* word : {"hello", "Hello", "world", "three", "read", "tomato", "live",
                           "record", "re'cord", "reco'rd", "r'ecord", "blick"}) {
    pairs.push_back(Named(word));
  }
  // Written as letters although the lexicon has "hello": the tokenize stage turns this token back
  // into a word, while "XYZ" below stays letters.
  pairs.push_back({"HELLO", "tokens { letters: \"HELLO\" } "});
  pairs.push_back({"XYZ", "tokens { letters: \"XYZ\" } "});
  pairs.push_back({"3", "tokens { cardinal { integer: \"3\" } } "});
  pairs.push_back({"4", "tokens { cardinal { integer: \"4\" } } "});
  // VerbalizerBytes has no entry for 7, which gives tests a token that yields no words.
  pairs.push_back({"7", "tokens { cardinal { integer: \"7\" } } "});
  // A space is consumed and writes nothing, so separators create no tokens.
  pairs.push_back({" ", ""});
  pairs.push_back({",", "tokens { name: \",\" type: PUNCT pause_length: PAUSE_SHORT } "});
  pairs.push_back({".", "tokens { name: \".\" type: PUNCT phrase_break: true } "});
  // With true the rule accepts any sequence of the pairs, as a whole sentence needs.
  return FstBytes(StringMapRule(pairs, true));
}

std::string VerbalizerBytes() {
  std::vector<StringPair> pairs;
  // Each entry is added with and without quotes around its value, so both `integer: "3"` and
  // `integer: 3` match.
  for (const char* quote : {"\"", ""}) {
    const std::string q = quote;
    pairs.push_back({"cardinal { integer: " + q + "3" + q + " }", "three"});
    // One output that covers the word|variant forms: "tomato|1" and "tomato|en-US.1" both select
    // en-US.1, "live_adj|bogus" falls back to en-US.0, "sil" and "sil|long" merge into one
    // silence, and "sil|" counts as a word.
    pairs.push_back({"cardinal { integer: " + q + "4" + q + " }",
                     "tomato|1 sil sil|long tomato|en-US.1 live_adj|bogus sil|"});
    pairs.push_back({"letters: " + q + "XYZ" + q, "x y z"});
  }
  // Not repeated: the rule reads the text of one token, not a sequence.
  return FstBytes(StringMapRule(pairs, false));
}

}  // namespace

// Used twice by the constructor, as the file the 'phonology' resource loads and directly to
// compile the lexicon, so both see the same phonemes. A new vowel has to be added to the
// stress_def lists as well.
const char kPhonology[] = R"(
  language: "en" region: "US" wordid_definition: ".+" spelling_definition: ".+"
  legalizing_vowel: "@" spelling_stress_mark: "'" vowel_letters: "a e i o u"
  phoneme_def { name: "h" } phoneme_def { name: "l" } phoneme_def { name: "w" }
  phoneme_def { name: "r" } phoneme_def { name: "d" } phoneme_def { name: "th" }
  phoneme_def { name: "t" } phoneme_def { name: "m" } phoneme_def { name: "k" }
  phoneme_def { name: "v" }
  phoneme_def { name: "@" vowel: true } phoneme_def { name: "ou" vowel: true }
  phoneme_def { name: "er" vowel: true } phoneme_def { name: "i" vowel: true }
  phoneme_def { name: "e" vowel: true } phoneme_def { name: "ei" vowel: true }
  phoneme_def { name: "a" vowel: true } phoneme_def { name: "ai" vowel: true }
  phoneme_def { name: "o" vowel: true }
  stress_def { stress: 0 vowels: "@ ou er i e ei a ai o" }
  stress_def { stress: 1 vowels: "@ ou er i e ei a ai o" }
)";

// The paths must equal the file names the constructor writes, and each _ref value must equal the
// name of another entry. A test cuts this text at "resource { name: 'tokenizer'", so that spelling
// and the entry's place after those it needs matter.
const char kResources[] = R"(
resource { name: 'phonology' classname: 'Phonology' params {
  [speech.tts.DataSourceParams.id] { path: 'phonology.textproto' } } }
resource { name: 'lexicon' classname: 'LexiconResource' params {
  [speech.tts.LexiconResourceParams.id] {
    data_source { path: 'lexicon.lex06' type: MEMORY } phonology_ref: 'phonology' } } }
resource { name: 'utf8' classname: 'Utf8UtilsResource' params {
  [speech.tts.Utf8UtilsResourceParams.id] { phonology_ref: 'phonology' } } }
resource { name: 'config' classname: 'EngineConfig' params {
  [speech.tts.DataSourceParams.id] { path: 'config.textproto' } } }
resource { name: 'grammar' classname: 'GrmManager' params {
  [speech.tts.GrmFarResourceParams.id] { data_source { path: 'textnorm.far' } } } }
resource { name: 'tokenizer' classname: 'TokenizeAndClassifyGrm' params {
  [speech.tts.ResourceReferenceParams.id] { grm_far_ref: 'grammar' lexicon_ref: 'lexicon'
    engine_config_ref: 'config' utf8_utils_ref: 'utf8' phonology_ref: 'phonology' } } }
resource { name: 'verbalizer' classname: 'VerbalizeGrm' params {
  [speech.tts.ResourceReferenceParams.id] { grm_far_ref: 'grammar' phonology_ref: 'phonology'
    lexicon_ref: 'lexicon' engine_config_ref: 'config' } } }
)";

// The first stream listed receives the sentence in Run, so 'tokenize' has to stay first. The
// stream names are also the values callers pass as `last`.
const char kStages[] = R"(
stream { name: 'tokenize' classname: 'TokenizeAndClassifyGrmStream' params {
  [speech.tts.ResourceReferenceParams.id] { phonology_ref: 'phonology'
    tokenize_and_classify_grm_algo_ref: 'tokenizer' } } }
stream { name: 'verbalize' classname: 'VerbalizeGrmStream' params {
  [speech.tts.ResourceReferenceParams.id] { verbalize_grm_algo_ref: 'verbalizer' } } }
stream { name: 'pronounce' classname: 'PronounceStream' params {
  [speech.tts.ResourceReferenceParams.id] { phonology_ref: 'phonology' lexicon_ref: 'lexicon' } } }
connect { from: 'tokenize' to: 'verbalize' }
connect { from: 'verbalize' to: 'pronounce' }
)";

// Any early return leaves the reason in status_ and global_ null. A non-empty `tokenizer` replaces
// only the tokenizer rule; the verbalizer is the built-in one in either case.
FrontEnd::FrontEnd(const std::string& config, const std::string& resources,
                   const std::string& tokenizer)
    : status_(0) {
  dir_.Write("phonology.textproto", kPhonology);
  dir_.Write("config.textproto", config);
  dir_.Write("textnorm.far",
             STTableBytes({{"TOKENIZE_AND_CLASSIFY", tokenizer.empty() ? TokenizerBytes() : tokenizer},
                           {"ALL", VerbalizerBytes()}}));
  Phonology phonology;
  LexiconProto proto;
  FlexibleLexicon text;
  BinaryLexicon compiled(phonology);
  std::unique_ptr<FileResource> out;
  if (!phonology.Setup(std::string(kPhonology)) ||
      !google::protobuf::TextFormat::ParseFromString(kLexicon, &proto)) {
    status_ = Res(-1, "bad fixture phonology or lexicon");
    return;
  }
  // The vowels come from the phonology, so this has to follow its Setup.
  text.set_legal_vowels(phonology.legal_vowels());
  out.reset(SimpleFileResource::Open(dir_.Path("lexicon.lex06"), FileResource::WRITE));
  // The order matters: the lexicon is loaded before it is compiled, and `out` is tested for null
  // before Save uses it.
  if (!text.Load(proto) || !compiled.Compile(text) || out == nullptr ||
      !compiled.Save(out.get())) {
    status_ = Res(-1, "cannot compile the fixture lexicon");
    return;
  }
  // Destroys the writer before LoadResources opens the same lexicon file.
  out.reset();
  mirel::PipelineDef def;
  if (!google::protobuf::TextFormat::ParseFromString(resources, &def)) {
    status_ = Res(-1, "bad resource entries");
    return;
  }
  android_host::ScopedLogCapture capture;  // the loaders' progress lines
  // The relative paths in the entries are looked up in the scratch directory. The manager stored
  // in global_ belongs to this object.
  status_ = mirel::PipelineBuilder::LoadResources(def, {dir_.path()}, &global_);
}

// After an early return global_ is null and the delete does nothing. Otherwise the resources go
// first, while dir_ still exists, since members are destroyed after this body.
FrontEnd::~FrontEnd() { delete global_; }

// Parses both texts, builds the pipeline, connects the sentence, then reads one message from
// `last`. The first failure is returned at once, and *out is written only on success.
Res FrontEnd::Run(const std::string& sentence_text, const std::string& last, Utterance* out,
                  const std::string& stages, bool diagnostics) {
  mirel::PipelineDef def;
  Sentence sentence;
  if (!google::protobuf::TextFormat::ParseFromString(stages, &def) ||
      !google::protobuf::TextFormat::ParseFromString(sentence_text, &sentence)) {
    return Res(-1, "bad stages or sentence");
  }
  mirel::Params request;
  request.MutableExtension(SessionParams::id)->set_generate_diagnostics(diagnostics);
  // Tests expect this fixed number back as the utterance id.
  request.MutableExtension(SessionParams::id)->set_session_id(77);
  mirel::Pipeline pipeline;
  Res res = mirel::PipelineBuilder::BuildPipeline(&pipeline, def, request, global_,
                                                  std::make_shared<mirel::Logger>());
  if (!res.ok()) return res;
  // Input goes to the first stream of `stages`, which must therefore hold at least one. With only
  // 'verbalize' listed, that stage receives the Sentence itself.
  res = pipeline.ConnectInput(std::make_shared<SingleMessageInputStream<Sentence>>(sentence),
                              def.stream(0).name());
  if (!res.ok()) return res;
  std::shared_ptr<mirel::InputStream> stage;
  res = pipeline.GetInputStream(last, &stage);
  if (!res.ok()) return res;
  std::shared_ptr<const mirel::Object> object;
  // A single read: any further messages of the stage are not fetched.
  res = stage->Read(&object);
  if (!res.ok()) return res;
  // The cast gives null when the stage produced another message type, which becomes an error
  // status instead of a bad access.
  const auto* message = dynamic_cast<const mirel::MessageObject<Utterance>*>(object.get());
  if (message == nullptr) return Res(-1, "not an utterance");
  *out = message->message();
  return Res(0);
}

std::string WordIds(const Utterance& utterance) {
  std::string text;
  for (const Word& word : utterance.linguistic().words()) {
    if (!text.empty()) text += ' ';
    text += word.id();
    // For example, id "live_adj" with spelling "live" gives "live_adj[live]", and an empty id with
    // spelling "read" gives "[read]". A word without a spelling, or with one equal to its id,
    // shows the id alone.
    if (word.has_spelling() && word.spelling() != word.id()) text += "[" + word.spelling() + "]";
  }
  return text;
}

}  // namespace textnorm_testing
}  // namespace tts
}  // namespace speech
