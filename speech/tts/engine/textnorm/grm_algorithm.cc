/*
 * Runs grammar rules over bytes or FSTs for the algorithms derived from this base, and records
 * what each rewrite did. Set-up stores a manager and a rule name, and Init checks both; the later
 * calls look rules up in that manager each time. Rewrites pass through LogGrmRewrite into
 * CreateOperation, which groups them by algorithm name. Compose, BestPath and PathToString form
 * the manual route from a rule to text, and a null diagnostics pointer switches recording off
 * along the way.
 */
#include "speech/tts/engine/textnorm/grm_algorithm.h"

#include "grammar/abstract/abstract_grm_manager.h"
#include "grammar/compact/lookahead_grammar_fst.h"
#include "speech/portable/compat/logging.h"
#include "speech/tts/engine/pipeline/resources/proto_data_file.h"

namespace speech {
namespace tts {

GrmAlgorithm::GrmAlgorithm(const std::string& name) : name_(name) {}

GrmAlgorithm::~GrmAlgorithm() = default;

bool GrmAlgorithm::Init() {
  // Tested before the rule: HasRule is also false without a manager, and the message would then
  // blame the grammar.
  if (grm_ == nullptr) {
    FORM_LOG(form_, ERROR, "No grammar manager supplied!", "No grammar manager supplied!");
    return false;
  }
  if (!required_fst_name_.empty() && !HasRule(required_fst_name_)) {
    FORM_LOG(form_, ERROR, "Grammar must contain FST \"" << required_fst_name_ << "\"",
             "Grammar must contain FST [%s]", required_fst_name_.c_str());
    return false;
  }
  return true;
}

bool GrmAlgorithm::InitRequiring(const std::string& rule) {
  set_required_fst_name(rule);
  // Qualified so that an override of Init is not run; a derived Init can therefore call
  // InitRequiring without recursion.
  return GrmAlgorithm::Init();
}

bool GrmAlgorithm::HasGrm() const { return grm_ != nullptr; }

bool GrmAlgorithm::HasRule(const std::string& rule) const {
  // Reads grm_ directly, so an override of HasGrm has no effect here. A missing manager counts as
  // a missing rule.
  return grm_ != nullptr && grm_->GetFst(rule) != nullptr;
}

bool GrmAlgorithm::CheckRule(const std::string& rule) const {
  if (HasRule(rule)) return true;
  FORM_LOG(form_, ERROR, "Grammar doesn't contain required rule " << rule,
           "Grammar doesn't contain required rule %s", rule.c_str());
  return false;
}

bool GrmAlgorithm::CheckOptionalRule(const std::string& rule) const {
  return rule.empty() || CheckRule(rule);
}

TextnormDiagnostics* GrmAlgorithm::GetDiagnostics(Utterance* utterance, bool enabled) const {
  // Returns before any mutable_ call, since those would create the submessages and leave an empty
  // diagnostics field in the utterance.
  if (!enabled || form_ == AlgorithmForm::kEngineCore) return nullptr;
  return utterance->mutable_diagnostics()->mutable_textnorm();
}

TextnormOperation* GrmAlgorithm::CreateOperation(TextnormDiagnostics* diagnostics) const {
  // Only the last entry is compared, which keeps the entries in order of time: operations by a, a,
  // b, a give three entries, a with two operations, then b, then a again.
  const int count = diagnostics->stream_diagnostics_size();
  StreamDiagnostics* stream =
      count > 0 && diagnostics->stream_diagnostics(count - 1).component() == name_
          ? diagnostics->mutable_stream_diagnostics(count - 1)
          : nullptr;
  if (stream == nullptr) {
    stream = diagnostics->add_stream_diagnostics();
    stream->set_component(name_);
  }
  return stream->add_operation();
}

void GrmAlgorithm::LogGrmRewrite(const std::string& rule, const std::string& input,
                                 const std::string& output, bool accepted,
                                 TextnormDiagnostics* diagnostics) const {
  // Must come before CreateOperation, which dereferences the pointer.
  if (diagnostics == nullptr) return;
  GrmApplicationDiagnostics* application =
      CreateOperation(diagnostics)->mutable_grm_application_diagnostic();
  application->set_rule(rule);
  application->set_input(input);
  application->set_result(output);
  application->set_accepted(accepted);
}

void GrmAlgorithm::LogCodeRewrite(const std::string& text,
                                  TextnormDiagnostics* diagnostics) const {
  if (diagnostics == nullptr) return;
  CreateOperation(diagnostics)->set_code_diagnostic(text);
}

bool GrmAlgorithm::RewriteBytes(const std::string& rule, const std::string& input,
                                const std::string& parens_rule, std::string* output,
                                TextnormDiagnostics* diagnostics) const {
  const bool result = grm_ != nullptr && grm_->RewriteBytes(rule, input, output, parens_rule);
  // Rejected input is recorded too. *output then still holds what the caller had in it, so the
  // recorded result can be the text of an earlier rewrite.
  LogGrmRewrite(rule, input, *output, result, diagnostics);
  return result;
}

bool GrmAlgorithm::Rewrite(const std::string& rule, const nlp_fst::StdFst& input,
                           const std::string& parens_rule, const std::string& assignments_rule,
                           nlp_fst::StdVectorFst* output,
                           TextnormDiagnostics* diagnostics) const {
  const bool result =
      grm_ != nullptr && grm_->Rewrite(rule, input, output, parens_rule, assignments_rule);
  // Guards the cost as well as the pointer: each FstToString below is a shortest-path search of
  // its own.
  if (diagnostics != nullptr) {
    std::string input_text;
    std::string output_text;
    // The input text is read from the input labels of *output, so it is the part of the input that
    // the best path matched. When there is no path, both prints log an error, both texts stay
    // empty and the operation is still recorded.
    FstToString(*output, &input_text, true);
    FstToString(*output, &output_text, false);
    LogGrmRewrite(rule, input_text, output_text, result, diagnostics);
  }
  return result;
}

bool GrmAlgorithm::StringToFst(const std::string& text, nlp_fst::StdVectorFst* fst) const {
  // BYTE gives one arc per byte, so a two-byte UTF-8 character becomes two arcs, in line with
  // rules written over bytes.
  nlp_fst::StringCompiler<nlp_fst::StdArc> compiler(nlp_fst::TokenType::BYTE);
  return compiler(text, fst);
}

bool GrmAlgorithm::Compose(std::string rule, nlp_fst::StdVectorFst* input,
                           nlp_fst::StdVectorFst* output) const {
  const nlp_fst::StdFst* rule_fst = grm_ != nullptr ? grm_->GetFst(rule) : nullptr;
  if (rule_fst == nullptr) {
    FORM_LOG(form_, ERROR, "Failed to find input FST " << rule, "Failed to find input FST %s",
             rule.c_str());
    return false;
  }
  // A look-ahead FST numbers its labels in its own way, and the input has to follow before the two
  // can match. This changes the caller's FST in place, so compile the text again before composing
  // it with another rule.
  nlp_fst::grm_utils::RelabelKnownLookAheadFstTypes(*rule_fst, input);
  nlp_fst::ComposeFstOptions<nlp_fst::StdArc> options;
  options.gc = FLAGS_fst_default_cache_gc;
  // With collection on, a limit of zero keeps the cache of the lazy composition minimal. The
  // assignment below visits the states once to copy them out, so a larger cache would gain little.
  options.gc_limit = 0;
  *output = nlp_fst::ComposeFst<nlp_fst::StdArc>(*input, *rule_fst, options);
  // Drops states that lie on no complete path. If nothing matched, the result has no states at
  // all, which still counts as success; only the error property makes the call fail.
  nlp_fst::Connect(output);
  // OpenFst has logged why (unsorted operands, mismatched symbols).
  return output->Properties(nlp_fst::kError, false) == 0;
}

void GrmAlgorithm::BestPath(const nlp_fst::StdFst& fst, nlp_fst::StdVectorFst* path) {
  // One path, with no pruning: Zero is infinity in the tropical weights, and kNoStateId sets no
  // limit on states.
  nlp_fst::ShortestPath(fst, path, 1, false, false, nlp_fst::StdArc::Weight::Zero(),
                        nlp_fst::kNoStateId, nlp_fst::kDelta);
}

bool GrmAlgorithm::FstToString(const nlp_fst::StdFst& fst, std::string* text,
                               bool input_side) const {
  nlp_fst::StdVectorFst path;
  BestPath(fst, &path);
  // The path's states are final at its end only, and the walk skips empty
  // labels: no epsilon removal is needed.
  if (input_side) nlp_fst::Project(&path, nlp_fst::ProjectType::INPUT);
  // PathToString reads output labels, so the projection above is what makes the input side visible
  // to it.
  return PathToString(path, text);
}

bool GrmAlgorithm::PathToString(const nlp_fst::StdFst& path, std::string* text) const {
  // Fails for an FST without a path. A path whose labels are all epsilon prints as the empty text
  // and succeeds.
  if (!nlp_grm_language::PrintBytes(path, text)) {
    FORM_LOG(form_, ERROR, "Failed to print FST to string.", "Failed to print FST to string.");
    return false;
  }
  return true;
}

bool GrmAlgorithm::FstToString(const nlp_fst::StdFst& fst, std::string* text) const {
  return FstToString(fst, text, false);
}

std::string GrmAlgorithm::ToString(const Token& token) const {
  // Gives one line and leaves UTF-8 bytes unescaped, so accented names stay readable.
  return PrintToString(token, true, false);
}

std::string GrmAlgorithm::WordToString(const Word& word) const {
  return PrintToString(word, true, false);
}

}  // namespace tts
}  // namespace speech
