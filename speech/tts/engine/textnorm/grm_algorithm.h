// speech::tts::GrmAlgorithm: the base of every grammar-driven algorithm of
// text normalization and pronunciation.
//
// It borrows a grammar manager (a loaded grammar archive, rule name to FST),
// names one rule the grammar must hold, and carries a diagnostic name. It
// offers rule checks, byte and FST rewrites through the manager, composition
// of an input FST with a rule, the best path of an FST as text, and the
// record of every rewrite in the utterance's text-normalization diagnostics:
// consecutive operations of one algorithm share one StreamDiagnostics entry
// (component = the name), and a new entry starts whenever another algorithm
// has written in between. A null diagnostics pointer records nothing.
//
// A derived class sets the manager and the required rule and then calls
// Init; afterwards every operation is const, so one algorithm serves any
// number of utterances in sequence. The manager is never owned.
#ifndef SPEECH_TTS_ENGINE_TEXTNORM_GRM_ALGORITHM_H_
#define SPEECH_TTS_ENGINE_TEXTNORM_GRM_ALGORITHM_H_

#include <string>

#include "grammar/manager/grm_manager.h"
#include "speech/portable/compat/openfst.h"
#include "speech/tts/engine/textnorm/algorithm_form.h"
#include "speech/tts/engine/textnorm/textnorm_diagnostics.pb.h"
#include "speech/tts/engine/utterance/utterance.pb.h"

namespace speech {
namespace tts {

class GrmAlgorithm {
 public:
  // No required rule, no manager.
  explicit GrmAlgorithm(const std::string& name);
  GrmAlgorithm(const GrmAlgorithm&) = delete;
  GrmAlgorithm& operator=(const GrmAlgorithm&) = delete;
  virtual ~GrmAlgorithm();

  // False after "No grammar manager supplied!" without a manager, or after
  // "Grammar must contain FST "<rule>"" when the required rule is missing.
  virtual bool Init();
  // Sets the required rule, then the checks of GrmAlgorithm::Init (whatever
  // a derived class makes of Init).
  bool InitRequiring(const std::string& rule);
  // Applies the algorithm to the utterance; `diagnostics` says whether the
  // rewrites are recorded in it.
  virtual bool Run(Utterance* utterance, bool diagnostics) const = 0;
  virtual bool HasGrm() const;

  // The form the algorithm runs in (pipeline by default). In the engine-core
  // form messages go to the engine-core logger with its texts ("Grammar
  // must contain FST [<rule>]", ...) and nothing is recorded as diagnostics.
  void set_form(AlgorithmForm form) { form_ = form; }
  AlgorithmForm form() const { return form_; }

  void set_grm(const GrmManager* grm) { grm_ = grm; }
  void set_required_fst_name(const std::string& rule) { required_fst_name_ = rule; }
  const std::string& name() const { return name_; }

  bool HasRule(const std::string& rule) const;
  // HasRule, else "Grammar doesn't contain required rule <rule>" at ERROR.
  bool CheckRule(const std::string& rule) const;
  // True for an empty rule name, else CheckRule.
  bool CheckOptionalRule(const std::string& rule) const;

  // Null when not enabled or in the engine-core form; else the utterance's
  // diagnostics.textnorm, created when absent.
  TextnormDiagnostics* GetDiagnostics(Utterance* utterance, bool enabled) const;
  // A new operation of this algorithm in `diagnostics` (not null).
  TextnormOperation* CreateOperation(TextnormDiagnostics* diagnostics) const;
  void LogGrmRewrite(const std::string& rule, const std::string& input,
                     const std::string& output, bool accepted,
                     TextnormDiagnostics* diagnostics) const;
  void LogCodeRewrite(const std::string& text, TextnormDiagnostics* diagnostics) const;

  // The manager's byte rewrite of `input` with `rule`, recorded (rejected
  // inputs with accepted false). *output is unchanged on failure.
  bool RewriteBytes(const std::string& rule, const std::string& input,
                    const std::string& parens_rule, std::string* output,
                    TextnormDiagnostics* diagnostics) const;
  // The manager's FST rewrite; with diagnostics, the best path of the
  // output is recorded, its input side as input and its output side as
  // result.
  bool Rewrite(const std::string& rule, const nlp_fst::StdFst& input,
               const std::string& parens_rule, const std::string& assignments_rule,
               nlp_fst::StdVectorFst* output, TextnormDiagnostics* diagnostics) const;

  // The linear byte acceptor of `text`.
  bool StringToFst(const std::string& text, nlp_fst::StdVectorFst* fst) const;
  // input ∘ rule, trimmed, into *output; false after "Failed to find input
  // FST <rule>" (output untouched) when the grammar lacks the rule, or when
  // the composition fails. `input` is relabelled first when the rule is a
  // look-ahead FST. An empty output is success.
  bool Compose(std::string rule, nlp_fst::StdVectorFst* input,
               nlp_fst::StdVectorFst* output) const;
  // The one best path of `fst` into *path (ties broken as the search visits
  // the states; empty when `fst` has no path).
  static void BestPath(const nlp_fst::StdFst& fst, nlp_fst::StdVectorFst* path);
  // The best path of `fst`, its input or output labels as bytes; false
  // after "Failed to print FST to string." when it has no path.
  bool FstToString(const nlp_fst::StdFst& fst, std::string* text, bool input_side) const;
  bool FstToString(const nlp_fst::StdFst& fst, std::string* text) const;
  // The same for `path`, a best path already (ShortestPath's output): its
  // output labels as bytes, without searching again.
  bool PathToString(const nlp_fst::StdFst& path, std::string* text) const;

  // The message in protobuf text format on one line.
  std::string ToString(const Token& token) const;
  std::string WordToString(const Word& word) const;

 protected:
  const GrmManager* grm() const { return grm_; }

  AlgorithmForm form_ = AlgorithmForm::kPipeline;

 private:
  std::string required_fst_name_;
  const GrmManager* grm_ = nullptr;
  const std::string name_;
};

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_TEXTNORM_GRM_ALGORITHM_H_
