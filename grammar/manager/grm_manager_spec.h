// GrmManagerSpec: a grammar archive loaded from a FileResource, with the
// rewrite calls of the engine's grammar algorithms.
//
// The archive is an STTable FAR whose keys are rule names; each rule may be
// of any registered FST type but an edit FST (see fst_layout_check.h) and
// stays in its stored form, except that a rule whose stored properties do
// not say "input labels sorted" is replaced by a sorted vector copy at load.
// Rewrites take byte strings (each byte an arc label, see CompileBytes) or
// transducers; PDT parentheses and MPDT assignments rules are named by rule
// name, empty for none. Rewriting is const and may run from several threads;
// loading and AddFst may not run while the manager is in use.
#ifndef GRAMMAR_MANAGER_GRM_MANAGER_SPEC_H_
#define GRAMMAR_MANAGER_GRM_MANAGER_SPEC_H_

#include <string>

#include "grammar/abstract/abstract_grm_manager.h"
#include "speech/portable/compat/openfst.h"
#include "speech/tts/engine/pipeline/resources/file_resource.h"

namespace speech {
namespace tts {

template <typename Arc>
class GrmManagerSpec : public nlp_grm_language::AbstractGrmManager<Arc> {
 public:
  using Base = nlp_grm_language::AbstractGrmManager<Arc>;
  using typename Base::Fst;
  using typename Base::MutableTransducer;
  using Base::Rewrite;
  using Base::RewriteBytes;

  ~GrmManagerSpec() override = default;

  // Refuses: logs "We don't export FARs through this interface!" at ERROR.
  void ExportFar(const std::string& filename) const override;

  // Replaces the rule table with the archive in `resource` (not owned, not
  // closed). False, with "Failed to open FAR from "<file>"!" at ERROR and
  // the table unchanged, when the archive cannot be opened (bad header or
  // index, unreadable first entry). A later entry that cannot be read is
  // reported by the reader and ends the load: the rules read before it stay
  // and the result is true. A key seen twice keeps its later FST.
  virtual bool LoadArchive(FileResource* resource);

  // Rewrite without an assignments rule.
  virtual bool Rewrite(const std::string& rule, const Fst& input, MutableTransducer* output,
                       const std::string& pdt_parens_rule) const {
    return Base::Rewrite(rule, input, output, pdt_parens_rule, "");
  }
  // Rewrite of the byte chain of `input`.
  virtual bool Rewrite(const std::string& rule, const std::string& input,
                       MutableTransducer* output, const std::string& pdt_parens_rule) const;
  // RewriteBytes of the byte chain of `input`.
  virtual bool RewriteBytes(const std::string& rule, const std::string& input,
                            std::string* output, const std::string& pdt_parens_rule) const;
};

extern template class GrmManagerSpec<nlp_fst::StdArc>;

}  // namespace tts
}  // namespace speech

#endif  // GRAMMAR_MANAGER_GRM_MANAGER_SPEC_H_
