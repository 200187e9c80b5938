// speech::sonel::Synthesizer: the interface of every engine-core
// synthesizer, with the steps they share (building specifications from
// word ids, compiling the linguistic attributes, loading a lexicon);
// SynthesizerFactory: the registry that makes a synthesizer from its
// configured name; Synthesizer::Create: a ready synthesizer from a project.
//
// A synthesizer is configured once (params, lexicon, attributes, voice) and
// then only read: each synthesis call keeps its per-utterance state in a
// SynthesisOutput and, for buffered generation, a SynthesisState owned by
// the caller.
//
// Parameter keys read here: "unit_type", "synthesis_method",
// "target_cost_method", "prosody_method", "language".
//
// Project keys read by Create: "ActiveLexicon", "CompileParamsFile",
// "DataParamsFile", "EngineParamsFile", "RunVoiceFile", optional
// "SpeakerParamsFile" and "subset".
//
// A concrete synthesizer registers itself with one static object:
//   static SynthesizerRegisterer<MySynthesizer> registerer("my_name");
//
// Failures are logged at ERROR through the engine-core logger and reported
// as false or null; nothing here ends the process.
#ifndef SPEECH_SONEL_ENGINE_SYNTHESIZER_SYNTHESIZER_H_
#define SPEECH_SONEL_ENGINE_SYNTHESIZER_SYNTHESIZER_H_

#include <memory>
#include <string>
#include <unordered_map>

#include "speech/sonel/engine/common/core/project_file.h"
#include "speech/sonel/engine/common/core/tree_map.h"
#include "speech/sonel/engine/synthesizer/synthesis_output.h"
#include "speech/tts/engine/pipeline/resources/file_resource.h"
#include "speech/tts/engine/pipeline/resources/file_resource_factory.h"

namespace speech {
namespace tts {
namespace output_info {
class Utterance;
}  // namespace output_info
}  // namespace tts

namespace sonel {

class Lexicon;
class LinguisticAttributes;
class LinguisticBuilder;

// What the synthesizers made from one project share. The caller keeps it
// alive as long as those synthesizers; it owns everything it holds.
struct ProjectResourceHolder {
  ProjectResourceHolder();
  ~ProjectResourceHolder();
  ProjectResourceHolder(const ProjectResourceHolder&) = delete;
  ProjectResourceHolder& operator=(const ProjectResourceHolder&) = delete;

  // Opened by the concrete synthesizer's LoadSpecializedData.
  std::unique_ptr<tts::FileResource> composite_audio_file;
  // "RunVoiceFile".
  std::unique_ptr<tts::FileResource> voice_file;
  // "ActiveLexicon".
  std::unique_ptr<tts::FileResource> lexicon_file;
  // Opened by the concrete synthesizer's LoadSpecializedData.
  std::unique_ptr<tts::FileResource> secondary_voice_file;
  // Loaded from lexicon_file.
  std::unique_ptr<Lexicon> lexicon;
  // The merged parameter files.
  std::unique_ptr<TreeMap> params;
};

class Synthesizer {
 public:
  Synthesizer();
  virtual ~Synthesizer();
  Synthesizer(const Synthesizer&) = delete;
  Synthesizer& operator=(const Synthesizer&) = delete;

  // ---- The operations of a synthesizer, in this order ----
  // From the word ids of the output's utterance to selected units.
  virtual bool WordIdsToUnits(SynthesisOutput* output) const = 0;
  // Whether some word of the output's utterance has a "name" other than
  // "sil".
  virtual bool IsAudiable(const SynthesisOutput* output) const;
  // The whole waveform into output->wave.
  virtual bool UnitsToWaveWhole(SynthesisOutput* output) const = 0;
  // Prepares buffered generation; null on failure; the caller owns it.
  virtual SynthesisState* InitStreaming(SynthesisOutput* output) const = 0;
  // Writes at most `capacity` samples and updates the state's status;
  // returns how many were written.
  virtual unsigned int UnitsToWaveStreamed(SynthesisOutput* output, short* samples,
                                           unsigned int capacity,
                                           SynthesisState* state) const = 0;
  // Token positions and phoneme end times for the application.
  virtual bool GenerateOutputInfo(const SynthesisOutput* output,
                                  tts::output_info::Utterance* info) const = 0;
  // The synthesis search on the output's utterance; `track` and
  // `utterance` may be null.
  virtual bool Synthesize(SynthesisOutput* output, int n_best, const Track* track,
                          const LinguisticUtterance* utterance) const = 0;
  virtual int SamplingRate() const = 0;
  virtual bool LoadVoice(tts::FileResource* file) = 0;
  // Data beyond the voice and the lexicon; `flag` is the one given to
  // Create. Base: nothing to load, true.
  virtual bool LoadSpecializedData(const ProjectFile* project,
                                   const FileResourceFactoryBase* file_factory,
                                   const FileResourceFactoryBase* memory_factory, bool flag,
                                   ProjectResourceHolder* holder);

  // ---- Shared steps ----
  // A new synthesizer (owned by the caller) from the project's parameter,
  // lexicon and voice files; null on failure. The holder receives the
  // merged parameters, the lexicon and the opened files, and may already
  // hold a lexicon (or a lexicon file) from an earlier synthesizer.
  static Synthesizer* Create(const ProjectFile& project, bool flag,
                             ProjectResourceHolder* holder,
                             const FileResourceFactoryBase* file_factory,
                             const FileResourceFactoryBase* memory_factory);

  // Builds the linguistic attributes from params once; later calls
  // return true. A failed build keeps nothing, so a later call tries again.
  bool CompileLinguisticAttributes();
  // Loads a lexicon from `file`, which this synthesizer then owns (until
  // Create hands it to the holder); a text lexicon keeps only the entries
  // of params' "language" when that is set.
  bool LoadLexicon(tts::FileResource* file);

  // A new output (owned by the caller) whose utterance is read from
  // WordID text; null when the text does not parse.
  SynthesisOutput* WLStringToWordIds(const std::string& text) const;
  // WordIdsToSpecifications then SpecificationsToUtterance with one
  // builder over params, the lexicon, the output's user lexicon and the
  // attributes.
  bool WordIdsToUtterance(SynthesisOutput* output) const;
  // Pronounces each word of the output's utterance and adds its
  // specifications: one per phoneme, but none for the utterance's first
  // phoneme with diphone units.
  bool WordIdsToSpecifications(const LinguisticBuilder& builder, SynthesisOutput* output) const;
  // Fills the specifications, copies the words' unit and model
  // restrictions down to them and, for HMM-based methods, adds the HMM
  // label features. Synthesizers may extend it.
  virtual bool SpecificationsToUtterance(const LinguisticBuilder& builder,
                                         SynthesisOutput* output) const;

  // ---- Configuration ----
  const TreeMap* params() const { return params_; }
  void set_params(const TreeMap* params) { params_ = params; }
  // The lexicon, not owned (a holder or a pipeline resource owns it).
  const Lexicon* lexicon() const { return lexicon_; }
  void set_lexicon(const Lexicon* lexicon) { lexicon_ = lexicon; }
  const LinguisticAttributes* linguistic_attributes() const {
    return linguistic_attributes_.get();
  }

 private:
  // Moves a lexicon loaded by LoadLexicon to the holder.
  void GiveLexiconTo(ProjectResourceHolder* holder);

  const TreeMap* params_ = nullptr;
  const Lexicon* lexicon_ = nullptr;
  std::unique_ptr<LinguisticAttributes> linguistic_attributes_;
  // The lexicon LoadLexicon loaded, while nobody else owns it.
  std::unique_ptr<Lexicon> owned_lexicon_;
};

// The step that adds HMM label features to an utterance; the HMM label
// generator sets it when it is loaded. Unset, that step fails.
using HmmLabelHook = bool (*)(const TreeMap& params, LinguisticUtterance* utterance);
void SetHmmLabelHook(HmmLabelHook hook);
HmmLabelHook GetHmmLabelHook();

// The labelling step of filled specifications: when `params` names a
// method that reads HMM labels ("synthesis_method" "hmm", "tavrin" or
// "embedded_hmm", "target_cost_method" "velkor", "prosody_method" "hmm"),
// the hook labels `utterance`. True when none is named or the labels were
// added; false after "Failed to add HMM features to utterance".
bool AddHmmLabelsWhenNeeded(const TreeMap& params, LinguisticUtterance* utterance);

// The process-wide map from synthesizer name to a function making one.
class SynthesizerFactory {
 public:
  using FactoryFunction = Synthesizer* (*)();

  // A new synthesizer of the class registered under `name` (owned by the
  // caller); null for an unknown name.
  static Synthesizer* Manufacture(const std::string& name);
  // Registers `function` under `name` unless the name is taken (the first
  // registration wins); returns whether it was registered.
  static bool Register(const std::string& name, FactoryFunction function);
  // Deletes the whole map.
  static void Clear();

 private:
  static std::unordered_map<std::string, FactoryFunction>* mapping_;
};

// Makes a new object of one class.
template <class T>
Synthesizer* SynthesizerFactoryFn() {
  return new T;
}

// One static object per synthesizer class registers it at load time.
template <class T>
class SynthesizerRegisterer {
 public:
  explicit SynthesizerRegisterer(const std::string& name) {
    SynthesizerFactory::Register(name, &SynthesizerFactoryFn<T>);
  }
  ~SynthesizerRegisterer() { SynthesizerFactory::Clear(); }
  SynthesizerRegisterer(const SynthesizerRegisterer&) = delete;
  SynthesizerRegisterer& operator=(const SynthesizerRegisterer&) = delete;
};

}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_SYNTHESIZER_SYNTHESIZER_H_
