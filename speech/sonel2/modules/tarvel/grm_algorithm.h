// speech::sonel::GrmAlgorithm: the engine-core base of the grammar-driven
// text-normalization algorithms (the twin of speech::tts::GrmAlgorithm
// without diagnostics). It holds one grammar manager, borrowed or owned
// (set_grm with shared false hands it over: it is deleted when replaced by
// another and on destruction), and the name of one rule the grammar must
// hold. Errors go to the engine-core logger and are returned as false.
#ifndef SPEECH_SONEL2_MODULES_TARVEL_GRM_ALGORITHM_H_
#define SPEECH_SONEL2_MODULES_TARVEL_GRM_ALGORITHM_H_

#include <string>

#include "grammar/manager/grm_manager.h"
#include "speech/portable/compat/openfst.h"
#include "speech/sonel2/arch/token.pb.h"
#include "speech/sonel2/arch/utterance.h"

namespace speech {
namespace sonel {

using tts::GrmManager;

class GrmAlgorithm {
 public:
  GrmAlgorithm() = default;
  GrmAlgorithm(const GrmAlgorithm&) = delete;
  GrmAlgorithm& operator=(const GrmAlgorithm&) = delete;
  virtual ~GrmAlgorithm();

  // False after "No grammar manager supplied!" without a manager, or after
  // "Grammar must contain FST [<rule>]" when the required rule is missing.
  virtual bool Init();
  virtual bool Run(Utterance* utterance) const = 0;

  // With `shared` false the algorithm owns `grm`. An owned manager is
  // deleted when a different one replaces it.
  void set_grm(const GrmManager* grm, bool shared);
  void set_required_fst_name(const std::string& rule) { required_fst_name_ = rule; }
  const GrmManager* grm() const { return grm_; }

  bool HasRule(const std::string& rule) const;
  // HasRule, else "Grammar doesn't contain required rule <rule>".
  bool CheckRule(const std::string& rule) const;
  // True for an empty rule name, else CheckRule.
  bool CheckOptionalRule(const std::string& rule) const;

  // The manager's byte rewrite; *output unchanged on failure.
  bool RewriteBytes(const std::string& rule, const std::string& input,
                    const std::string& parens_rule, std::string* output) const;
  bool RewriteBytes(const std::string& rule, const std::string& input, std::string* output) const;
  // The manager's FST rewrite.
  bool Rewrite(const std::string& rule, const nlp_fst::StdFst& input, nlp_fst::StdVectorFst* output,
               const std::string& parens_rule) const;
  // The output labels of the best path of `fst` as bytes; false after
  // "Failed to print FST to string." when it has no path.
  bool FstToString(const nlp_fst::StdFst& fst, std::string* text) const;

  // The item in protobuf text format on one line.
  std::string ToString(const Token& token) const;
  std::string WordToString(const Word& word) const;

 private:
  std::string required_fst_name_;
  const GrmManager* grm_ = nullptr;
  bool owns_grm_ = false;
};

// The operations above over any manager (null: nothing found, every rewrite
// fails); shared by GrmAlgorithm and FstModule.
namespace grm_operations {
bool HasRule(const GrmManager* grm, const std::string& rule);
bool CheckRule(const GrmManager* grm, const std::string& rule);
bool CheckOptionalRule(const GrmManager* grm, const std::string& rule);
bool RewriteBytes(const GrmManager* grm, const std::string& rule, const std::string& input,
                  const std::string& parens_rule, std::string* output);
bool Rewrite(const GrmManager* grm, const std::string& rule, const nlp_fst::StdFst& input,
             nlp_fst::StdVectorFst* output, const std::string& parens_rule);
bool FstToString(const nlp_fst::StdFst& fst, std::string* text);
std::string ToString(const google::protobuf::Message& message);
}  // namespace grm_operations

}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL2_MODULES_TARVEL_GRM_ALGORITHM_H_
