// Test and benchmark helper: the twenty-word English sentence as a
// pronounced controller event for Sonel1FillSpecificationStream, made from
// the build's English lexicon. Test-only.
#ifndef SPEECH_TTS_ENGINE_UNIT_SELECTION_ENGLISH_UNIT_FIXTURE_H_
#define SPEECH_TTS_ENGINE_UNIT_SELECTION_ENGLISH_UNIT_FIXTURE_H_

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "file/file.h"
#include "google/protobuf/text_format.h"
#include "speech/mirel3/core/status_codes.h"
#include "speech/mirel3/pipeline/pipeline_builder.h"
#include "speech/sonel/engine/hmm/english_labels/english_labels.h"
#include "speech/sonel/engine/hmm/english_labels/lexicon_utterance.h"
#include "speech/tts/engine/controller/api/session_params.pb.h"
#include "speech/tts/engine/controller/api/tts_controller_event.pb.h"
#include "speech/tts/engine/phonology/base/phonology.h"
#include "speech/tts/engine/phonology/lexicon/lexicon.h"

namespace speech {
namespace tts {
namespace testing {

constexpr char kTwentyWords[] =
    "the quick brown fox jumps over the lazy dog and it runs away to find a quiet place to rest";

// The pause words (which the lexicon utterance leaves empty) get one
// syllable of one "sil" phoneme, and every phoneme but the first (a
// diphone voice has no unit ending in it) a specification linked by its
// parent; the diphone specification filling names them "sil-dh" ...
inline void WithSilences(sonel::UtteranceP* utterance) {
  sonel::UtteranceP out;
  for (const sonel::Word& word : utterance->words()) {
    sonel::Word* w = out.add_words();
    *w = word;
    const int first_syllable = out.syllables_size();
    auto add_phoneme = [&out](const sonel::Phoneme& from) {
      sonel::Phoneme* p = out.add_phonemes();
      *p = from;
      p->set_parent(out.syllables_size() - 1);
    };
    if (word.id() == "sil") {
      out.add_syllables()->set_parent(out.words_size() - 1);
      sonel::Phoneme silence;
      silence.set_name("sil");
      add_phoneme(silence);
    } else {
      for (uint32_t s = word.first_daughter(); s <= word.last_daughter(); ++s) {
        const sonel::Syllable& syllable = utterance->syllables(s);
        sonel::Syllable* copy = out.add_syllables();
        *copy = syllable;
        copy->set_parent(out.words_size() - 1);
        copy->set_first_daughter(out.phonemes_size());
        for (uint32_t p = syllable.first_daughter(); p <= syllable.last_daughter(); ++p) {
          add_phoneme(utterance->phonemes(p));
        }
      }
    }
    w->set_first_daughter(first_syllable);
    w->set_last_daughter(out.syllables_size() - 1);
  }
  // Syllable daughters, then the specifications.
  for (int p = 0; p < out.phonemes_size(); ++p) {
    sonel::Syllable* syllable = out.mutable_syllables(out.phonemes(p).parent());
    if (!syllable->has_first_daughter() || p == 0 ||
        out.phonemes(p - 1).parent() != out.phonemes(p).parent()) {
      syllable->set_first_daughter(p);
    }
    syllable->set_last_daughter(p);
  }
  for (int p = 1; p < out.phonemes_size(); ++p) {
    sonel::Specification* spec = out.add_specifications();
    spec->set_parent(p);
    spec->set_name(out.phonemes(p).name());
  }
  *utterance = out;
}

// The resources "config" and "usel" of the voice in en-US/unit, and the
// parameters a stage names them with.
constexpr char kEnglishUnitResources[] =
    "resource { name: 'config' classname: 'TreeMapConfigResource' params { "
    "[speech.tts.TreeMapConfigResourceParams.id] { data_sources { path: 'slt_unit.config' } } } }\n"
    "resource { name: 'usel' classname: 'Sonel1UnitSelectionVoiceResource' params { "
    "[speech.tts.Sonel1UnitSelectionVoiceResourceParams.id] { data_source { path: "
    "'slt_unit_d.voice' type: MEMORY } treemap_config_ref: 'config' } } }\n";

// Beside those, the DI voice with the Velkor configuration ("di_config",
// "usel_di"), the fill stage's configuration that names the velkor method
// ("fill_config"), the HMM voice slt ("hmm", search path en-US/unit) and
// the Velkor voice pairing them ("velkor").
constexpr char kVelkorResources[] =
    "resource { name: 'di_config' classname: 'TreeMapConfigResource' params { "
    "[speech.tts.TreeMapConfigResourceParams.id] { data_sources { path: 'slt_unit.config' } "
    "data_sources { path: 'slt_unit_di.params' } data_sources { path: 'slt_velkor.params' } } } }\n"
    "resource { name: 'usel_di' classname: 'Sonel1UnitSelectionVoiceResource' params { "
    "[speech.tts.Sonel1UnitSelectionVoiceResourceParams.id] { data_source { path: "
    "'slt_unit_di.voice' type: MEMORY } treemap_config_ref: 'di_config' } } }\n"
    "resource { name: 'fill_config' classname: 'TreeMapConfigResource' params { "
    "[speech.tts.TreeMapConfigResourceParams.id] { data_sources { path: 'slt_unit.config' } "
    "data_sources { path: 'slt_unit_synthesis.params' } "
    "data_sources { path: 'slt_velkor_labels.params' } } } }\n"
    "resource { name: 'hmm_config' classname: 'TreeMapConfigResource' params { "
    "[speech.tts.TreeMapConfigResourceParams.id] { data_sources { path: "
    "'../hmm/english_hmm_phones.params' } data_sources { path: '../hmm/slt.config' } } } }\n"
    "resource { name: 'hmm' classname: 'HmmVoiceResource' params { "
    "[speech.tts.HmmVoiceResourceParams.id] { data_source { path: '../hmm/slt.voice' } "
    "treemap_config_ref: 'hmm_config' } } }\n"
    "resource { name: 'velkor' classname: 'Sonel1VelkorVoiceResource' params { "
    "[speech.tts.Sonel1VelkorVoiceResourceParams.id] { data_source { path: "
    "'slt_unit_di.velkor' type: MEMORY } usel_voice_ref: 'usel_di' hmm_voice_ref: 'hmm' } } }\n";

// The chain "input" -> "fill" (Sonel1FillSpecificationStream over
// "fill_config").
constexpr char kVelkorFillChain[] =
    "stream { name: 'input' classname: 'CopyStream' }\n"
    "stream { name: 'fill' classname: 'Sonel1FillSpecificationStream' params { "
    "[speech.tts.ResourceReferenceParams.id] { treemap_config_ref: 'fill_config' } } }\n"
    "connect { from: 'input' to: 'fill' }\n";

constexpr char kEnglishUnitReferences[] =
    "params { [speech.tts.ResourceReferenceParams.id] { treemap_config_ref: 'config' "
    "sonel1_usel_voice_ref: 'usel' } } }\n";

// Pipelines of text definitions over resources loaded once (from the
// first definition), with the search path `dir`.
class EnglishUnitPipelines {
 public:
  // `buffered`: the requests' session asks for buffered audio.
  Res Build(const std::string& dir, const std::string& definition,
            std::unique_ptr<mirel::Pipeline>* pipeline, bool buffered = false) {
    mirel::PipelineDef def;
    if (!google::protobuf::TextFormat::ParseFromString(definition, &def)) {
      return Res(mirel::UNEXPECTED_INPUT, "definition does not parse");
    }
    if (global_ == nullptr) {
      mirel::ResourceManager* global = nullptr;
      Res res = mirel::PipelineBuilder::LoadResources(def, {dir}, &global);
      if (!res.ok()) return res;
      global_.reset(global);
    }
    *pipeline = std::make_unique<mirel::Pipeline>();
    mirel::Params params;
    params.MutableExtension(SessionParams::id)->set_session_id(1);
    params.MutableExtension(SessionParams::id)->set_buffered_mode(buffered);
    return mirel::PipelineBuilder::BuildPipeline(pipeline->get(), def, params, global_.get(),
                                                 std::make_shared<mirel::Logger>());
  }
  mirel::ResourceManager* global() const { return global_.get(); }

 private:
  std::unique_ptr<mirel::ResourceManager> global_;
};

// The pronounced event of `words` over <data_dir>/en-US ("," a pause);
// with `labels`, also the English full-context HMM labels of its phonemes
// (one per phoneme of the event, pauses included: specification k, which
// ends in phoneme k + 1, takes label k + 1). False with the reason in *error.
inline bool EnglishWordsEvent(const std::string& data_dir, const std::vector<std::string>& words,
                              TtsControllerEvent* event, std::vector<std::string>* labels,
                              std::string* error) {
  std::string definitions;
  Phonology phonology;
  if (!file::ReadFileToString(data_dir + "/en-US/phonology.textproto", &definitions) ||
      !phonology.Setup(definitions)) {
    *error = "no English phonology";
    return false;
  }
  std::unique_ptr<Lexicon> lexicon(Lexicon::Create(phonology, data_dir + "/en-US/lexicon.lex06"));
  if (lexicon == nullptr) {
    *error = "no English lexicon";
    return false;
  }
  event->set_event_type(TTS_EVENT_PRONUNCIATIONS_READY);
  if (!sonel::hmm::UtteranceFromWords(*lexicon, words, event->mutable_utterance(), error)) {
    return false;
  }
  if (labels != nullptr &&
      !sonel::hmm::MakeEnglishFullContextLabels(event->utterance(), labels, nullptr, error)) {
    return false;
  }
  WithSilences(event->mutable_utterance());
  if (labels != nullptr &&
      labels->size() != static_cast<size_t>(event->utterance().phonemes_size())) {
    *error = "the labels do not match the phonemes";
    return false;
  }
  return true;
}

// The pronounced event of kTwentyWords over <data_dir>/en-US; false with
// the reason in *error.
inline bool TwentyWordEvent(const std::string& data_dir, TtsControllerEvent* event,
                            std::string* error) {
  std::vector<std::string> words;
  std::istringstream in(kTwentyWords);
  for (std::string word; in >> word;) words.push_back(word);
  return EnglishWordsEvent(data_dir, words, event, nullptr, error);
}

// "" when the two waves are equal, else where they first differ.
inline std::string Difference(const std::vector<int16_t>& a, const std::vector<int16_t>& b) {
  if (a.size() != b.size()) {
    return std::to_string(a.size()) + " against " + std::to_string(b.size()) + " samples";
  }
  size_t differ = 0, first = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i] && differ++ == 0) first = i;
  }
  if (differ == 0) return "";
  return std::to_string(differ) + " samples differ, the first at sample " +
         std::to_string(first) + " (" + std::to_string(a[first]) + " against " +
         std::to_string(b[first]) + ")";
}

}  // namespace testing
}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_UNIT_SELECTION_ENGLISH_UNIT_FIXTURE_H_
