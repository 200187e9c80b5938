/*
 * Builds a synthesizer from a voice project and runs the text side of synthesis, from word markup
 * to an utterance whose specifications carry features. Create picks a registered factory function
 * by name, then loads params, lexicon, specialized data and voice in that order. Per request,
 * WLStringToWordIds makes the output and WordIdsToUtterance completes it in two steps, appending
 * specifications and then filling them. The params and the lexicon that Create loads belong to the
 * ProjectResourceHolder, so the holder has to outlive the synthesizer.
 */
#include "speech/sonel/engine/synthesizer/synthesizer.h"

#include <utility>

#include "speech/sonel/engine/common/core/logger.h"
#include "speech/sonel/engine/ling_arch/linguistic_attributes.h"
#include "speech/sonel/engine/ling_arch/linguistic_builder.h"
#include "speech/sonel/engine/ling_arch/linguistic_utterance.h"
#include "speech/sonel/engine/ling_arch/linguistic_utterance_utils.h"
#include "speech/sonel/engine/ling_arch/track.h"
#include "speech/sonel/engine/ling_arch/wave.h"
#include "speech/sonel/engine/phonology/lexicon/combined_lexicon.h"
#include "speech/sonel/engine/phonology/lexicon/marisa_lexicon.h"
#include "speech/sonel/public/speech_morphing_transform.pb.h"

namespace speech {
namespace sonel {

namespace {

HmmLabelHook hmm_label_hook = nullptr;

// The string under `key`, or empty when absent or no string.
std::string StringParam(const TreeMap& params, const char* key) {
  if (!params.contains(key)) return std::string();
  const std::string* value = params.GetVal(key)->string_value();
  return value != nullptr ? *value : std::string();
}

// Opens the project file named `key` in a new resource of `factory`.
std::unique_ptr<tts::FileResource> OpenProjectFile(const ProjectFile& project,
                                                   const FileResourceFactoryBase& factory,
                                                   const char* key) {
  std::unique_ptr<tts::FileResource> file(factory.Create());
  if (!project.Open(file.get(), key, tts::FileResource::DEFAULT_HINT)) return nullptr;
  return file;
}

// Loads the project file `key` on top of `params`; a file that does not
// parse logs `load_error`, followed by the file name when `with_name`.
bool LoadParamsFile(const ProjectFile& project, const FileResourceFactoryBase& factory,
                    const char* key, const char* load_error, bool with_name, TreeMap* params) {
  std::unique_ptr<tts::FileResource> file = OpenProjectFile(project, factory, key);
  if (file == nullptr) {
    SONEL_ERROR("Failed to load \"%s\" \"%s\" from project file", key,
                project.get_full(key).c_str());
    return false;
  }
  if (!params->Load(file.get())) {
    SONEL_ERROR("%s%s", load_error, with_name ? project.get_full(key).c_str() : "");
    return false;
  }
  return true;
}

}  // namespace

// ---- SynthesisOutput ----

SynthesisOutput::~SynthesisOutput() {
  // A search destroyed unfinished removes its working data from the utterance, so this has to run
  // while the utterance still exists. reset() drops only this output's share: any other holder of
  // the pointer must have let go before.
  pending_units.reset();  // it points into the utterance
  delete wave;
  delete track;
  delete second_track;
  delete utterance;
  delete transform;
  parametric = false;
}

// ---- ProjectResourceHolder ----

ProjectResourceHolder::ProjectResourceHolder() = default;
ProjectResourceHolder::~ProjectResourceHolder() = default;

// ---- HMM label hook ----

void SetHmmLabelHook(HmmLabelHook hook) { hmm_label_hook = hook; }
HmmLabelHook GetHmmLabelHook() { return hmm_label_hook; }

// ---- SynthesizerFactory ----

std::unordered_map<std::string, SynthesizerFactory::FactoryFunction>*
    SynthesizerFactory::mapping_ = nullptr;

Synthesizer* SynthesizerFactory::Manufacture(const std::string& name) {
  if (mapping_ == nullptr) mapping_ = new std::unordered_map<std::string, FactoryFunction>;
  auto found = mapping_->find(name);
  return found == mapping_->end() ? nullptr : found->second();
}

// emplace keeps the first function under a name, so a duplicate changes nothing and returns false.
// The map is made on first use, from a pointer that is null before any code runs, so registration
// works even during static initialization.
bool SynthesizerFactory::Register(const std::string& name, FactoryFunction function) {
  if (mapping_ == nullptr) mapping_ = new std::unordered_map<std::string, FactoryFunction>;
  return mapping_->emplace(name, function).second;
}

void SynthesizerFactory::Clear() {
  delete mapping_;
  mapping_ = nullptr;
}

// ---- Synthesizer ----

Synthesizer::Synthesizer() = default;
Synthesizer::~Synthesizer() = default;

// Stops at the first word whose name is something other than "sil". Words without a name don't
// count: "sil", "sil" gives false and "sil", "ab" gives true.
bool Synthesizer::IsAudiable(const SynthesisOutput* output) const {
  if (output == nullptr || output->utterance == nullptr) return false;
  for (const LinguisticItem* word = output->utterance->words()->head(); word != nullptr;
       word = word->next()) {
    std::string name;
    if (word->contains("name") && word->GetString("name", &name) && name != "sil") return true;
  }
  return false;
}

// Succeeds with nothing loaded, so a synthesizer without data of its own passes this step of
// Create, which comes after the lexicon and before the voice.
bool Synthesizer::LoadSpecializedData(const ProjectFile*, const FileResourceFactoryBase*,
                                      const FileResourceFactoryBase*, bool,
                                      ProjectResourceHolder*) {
  return true;
}

bool Synthesizer::CompileLinguisticAttributes() {
  if (params_ == nullptr) {
    SONEL_ERROR("Failed to compile linguistic attributes. Params not set.");
    return false;
  }
  // A repeated call keeps the first result, even if other params were set in between. After a
  // failed Init the member is still null, so a later call tries again.
  if (linguistic_attributes_ != nullptr) return true;
  auto attributes = std::make_unique<LinguisticAttributes>();
  if (!attributes->Init(*params_)) {
    SONEL_ERROR("Failed to load linguistic attributes");
    return false;
  }
  linguistic_attributes_ = std::move(attributes);
  return true;
}

bool Synthesizer::LoadLexicon(tts::FileResource* file) {
  if (file == nullptr) return false;
  std::unique_ptr<Lexicon> loaded;
  if (Lexicon::ReadType(file, true) == Lexicon::COMBINED) {
    auto text_lexicon = std::make_unique<CombinedLexicon>();
    if (!text_lexicon->Load(file, false)) return false;
    // The filter needs the language from params, so set_params has to come before LoadLexicon.
    // Without a language the combined lexicon stays whole.
    const std::string language = params_ != nullptr ? StringParam(*params_, "language") : "";
    if (!language.empty()) text_lexicon->Filter(language, nullptr);
    loaded = std::move(text_lexicon);
  } else {
    file->rewind();
    loaded.reset(LexiconLoader::Load(file));
  }
  if (loaded == nullptr) return false;
  // Nothing is replaced until loading has succeeded, so after a failure the former lexicon stays
  // in use.
  owned_lexicon_ = std::move(loaded);
  lexicon_ = owned_lexicon_.get();
  return true;
}

// Only the ownership moves: lexicon_ keeps its pointer, so the synthesizer goes on using the
// lexicon. A later Create with the same holder finds it there and skips the load.
void Synthesizer::GiveLexiconTo(ProjectResourceHolder* holder) {
  holder->lexicon = std::move(owned_lexicon_);
}

// The reader gets no params or lexicon, as pronunciations are fetched later, in
// WordIdsToSpecifications. The caller owns the output, which in turn owns the utterance.
SynthesisOutput* Synthesizer::WLStringToWordIds(const std::string& text) const {
  LinguisticBuilder reader;
  LinguisticUtterance* utterance = reader.WLStringToWordIds(text, true);
  if (utterance == nullptr) return nullptr;
  SynthesisOutput* output = new SynthesisOutput;
  output->utterance = utterance;
  return output;
}

bool Synthesizer::WordIdsToUtterance(SynthesisOutput* output) const {
  if (params_ == nullptr) {
    SONEL_ERROR("Failed to compile linguistic attributes. Params not set.");
    return false;
  }
  if (linguistic_attributes_ == nullptr) {
    SONEL_ERROR("Linguistic attributes not compiled");
    return false;
  }
  LinguisticBuilder builder(*params_, lexicon_, &output->user_lexicon, *linguistic_attributes_);
  // The && keeps the order and stops at the first failure: the second step fills the
  // specifications that the first one appends.
  return WordIdsToSpecifications(builder, output) && SpecificationsToUtterance(builder, output);
}

// Gives each phoneme one empty specification, or for diphones each phoneme but the first in the
// stream, since a diphone spans two neighbours: 150 phonemes give 149. A failed lookup returns at
// once, and what earlier words received stays in the utterance.
bool Synthesizer::WordIdsToSpecifications(const LinguisticBuilder& builder,
                                          SynthesisOutput* output) const {
  if (params_ == nullptr || !params_->contains("unit_type")) {
    SONEL_ERROR("Missing unit_type in params");
    return false;
  }
  const bool diphone = StringParam(*params_, "unit_type") == "diphone";
  LinguisticUtterance* utt = output->utterance;
  for (LinguisticItem* word = utt->words()->head(); word != nullptr; word = word->next()) {
    if (!builder.FillPronFromLexicon(utt, word)) {
      std::string name;
      if (word->contains("name")) word->GetString("name", &name);
      SONEL_ERROR("Failed to fetch pronunciation for \"%s\" from lexicon", name.c_str());
      return false;
    }
    const LinguisticItem* first_syllable = word->first_daughter();
    LinguisticItem* phoneme = first_syllable != nullptr ? first_syllable->first_daughter() : nullptr;
    // The walk goes to the end of the stream and not to the word's last phoneme, so it counts on
    // later words having no phonemes yet. Fetching all pronunciations in a loop of their own first
    // would make each word's walk append specifications to the phonemes of the words after it as
    // well.
    for (; phoneme != nullptr; phoneme = phoneme->next()) {
      if (diphone && phoneme->prev() == nullptr) continue;
      LinguisticItem* specification = utt->specifications()->Append();
      phoneme->first_daughter(specification);
      phoneme->last_daughter(specification);
    }
  }
  return true;
}

bool Synthesizer::SpecificationsToUtterance(const LinguisticBuilder& builder,
                                            SynthesisOutput* output) const {
  LinguisticUtterance* utt = output->utterance;
  if (!builder.FillSpecification(utt, false, false)) {
    SONEL_ERROR("Failed to make specification");
    return false;
  }
  // Runs after the fill and before the label step, so the hook gets specifications that already
  // carry these word-level features.
  LinguisticUtteranceUtils::PropagateFeaturesFromWordToSpecification(
      "unit_exclude,model_exclude,unit_include", utt);
  return AddHmmLabelsWhenUsed(builder.params(), utt);
}

// Any one of the settings is enough to require labels. With synthesis_method "hmm" and no hook
// set, the call fails. With all three settings absent each string is empty, no test matches, and
// it succeeds without touching the utterance.
bool AddHmmLabelsWhenUsed(const TreeMap& params, LinguisticUtterance* utt) {
  const std::string target_cost = StringParam(params, "target_cost_method");
  const std::string synthesis = StringParam(params, "synthesis_method");
  const std::string prosody = StringParam(params, "prosody_method");
  const bool hmm_labels = synthesis == "hmm" || synthesis == "tavrin" ||
                          synthesis == "embedded_hmm" || target_cost == "velkor" ||
                          prosody == "hmm";
  if (hmm_labels && (hmm_label_hook == nullptr || !hmm_label_hook(params, utt))) {
    SONEL_ERROR("Failed to add HMM features to utterance");
    return false;
  }
  return true;
}

// The returned synthesizer belongs to the caller, and null means failure. A unique_ptr holds it
// until the end, so each early return frees it, but what was already put in holder stays there.
Synthesizer* Synthesizer::Create(const ProjectFile& project, bool flag,
                                 ProjectResourceHolder* holder,
                                 const FileResourceFactoryBase* file_factory,
                                 const FileResourceFactoryBase* memory_factory) {
  for (const char* key :
       {"ActiveLexicon", "CompileParamsFile", "DataParamsFile", "EngineParamsFile", "RunVoiceFile"}) {
    if (!project.check(key)) return nullptr;
  }
  std::unique_ptr<tts::FileResource> engine_file =
      OpenProjectFile(project, *file_factory, "EngineParamsFile");
  if (engine_file == nullptr) {
    SONEL_ERROR("Failed to load EngineParamsFile: %s",
                project.get_full("EngineParamsFile").c_str());
    return nullptr;
  }
  // A separate map, used only to find the method name, so an unusable engine file or an unknown
  // method fails before holder is touched.
  TreeMap engine_params;
  if (!engine_params.Load(engine_file.get())) {
    SONEL_ERROR("Failed to load engine params file: %s",
                project.get_full("EngineParamsFile").c_str());
    return nullptr;
  }
  if (!engine_params.contains("synthesis_method")) {
    SONEL_ERROR("Missing synthesis_method in engine params file: %s",
                project.get_full("EngineParamsFile").c_str());
    return nullptr;
  }
  const std::string method = StringParam(engine_params, "synthesis_method");
  std::unique_ptr<Synthesizer> synthesizer(SynthesizerFactory::Manufacture(method));
  if (synthesizer == nullptr) {
    SONEL_ERROR(
        "Failed to manufacture a synthesizer called \"%s\"! Check that the executable was linked "
        "against targets that register the appropriate TTS modules, (e.g. :velarto_tts_lib not "
        "just :velarto_tts_api) and that the synthesis_method setting in the engine config "
        "matches the name that the corresponding TTS module was registered with.",
        method.c_str());
    return nullptr;
  }

  engine_file->rewind();
  // An existing map is loaded into and not replaced, because synthesizers created earlier with
  // this holder may still point to it.
  if (holder->params == nullptr) holder->params = std::make_unique<TreeMap>();
  TreeMap* params = holder->params.get();
  if (!params->Load(engine_file.get())) {
    SONEL_ERROR("Failed to load engine params file: %s",
                project.get_full("EngineParamsFile").c_str());
    return nullptr;
  }
  // The order matters where files share a key: the engine file goes in once more after the data
  // and compile files, and the speaker file, if the project has one, comes last.
  if (!LoadParamsFile(project, *file_factory, "DataParamsFile",
                      "Failed to load language params file: ", true, params) ||
      !LoadParamsFile(project, *file_factory, "CompileParamsFile",
                      "Failed to load compile params file", false, params) ||
      !LoadParamsFile(project, *file_factory, "EngineParamsFile",
                      "Failed to load engine params file: ", true, params)) {
    return nullptr;
  }
  if (project.contains("SpeakerParamsFile") &&
      !LoadParamsFile(project, *file_factory, "SpeakerParamsFile",
                      "Failed to load speaker params file: ", true, params)) {
    return nullptr;
  }
  const char* subset = project.contains("subset") ? project.get("subset") : nullptr;
  if (subset != nullptr && std::string(subset) == "tiny") {
    Val* suppress = new Val;
    suppress->SetBool(true);
    params->set_val("suppress_missing_basetype_warning", suppress);
  }

  synthesizer->set_params(params);
  if (!synthesizer->CompileLinguisticAttributes()) {
    SONEL_ERROR("Failed to compile linguistic attributes");
    return nullptr;
  }

  if (holder->lexicon != nullptr) {
    synthesizer->set_lexicon(holder->lexicon.get());
  } else if (holder->lexicon_file == nullptr) {
    // The lexicon and voice files come from the memory factory and stay in holder after loading,
    // unlike the params files, whose resources are freed as soon as they have been read.
    holder->lexicon_file = OpenProjectFile(project, *memory_factory, "ActiveLexicon");
    if (holder->lexicon_file == nullptr) {
      SONEL_ERROR("Failed to load \"ActiveLexicon\" \"%s\" from project file",
                  project.get_full("ActiveLexicon").c_str());
      return nullptr;
    }
    if (!synthesizer->LoadLexicon(holder->lexicon_file.get())) {
      SONEL_ERROR("Failed to load lexicon: %s", holder->lexicon_file->filename().c_str());
      return nullptr;
    }
    synthesizer->GiveLexiconTo(holder);
  }

  if (!synthesizer->LoadSpecializedData(&project, file_factory, memory_factory, flag, holder)) {
    SONEL_ERROR("Failed to load specialized data");
    return nullptr;
  }

  holder->voice_file = OpenProjectFile(project, *memory_factory, "RunVoiceFile");
  if (holder->voice_file == nullptr) {
    SONEL_ERROR("Failed to load \"RunVoiceFile\" \"%s\" from project file",
                project.get_full("RunVoiceFile").c_str());
    return nullptr;
  }
  if (!synthesizer->LoadVoice(holder->voice_file.get())) {
    SONEL_ERROR("Failed to load voice: %s", holder->voice_file->filename().c_str());
    return nullptr;
  }
  return synthesizer.release();
}

}  // namespace sonel
}  // namespace speech
