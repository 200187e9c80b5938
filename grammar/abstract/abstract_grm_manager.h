// AbstractGrmManager: the rule table of a grammar and the rewrites over it.
//
// A grammar is a set of weighted transducers ("rules") keyed by name. The
// manager owns every rule it holds and deletes it when the rule is replaced
// or the manager is destroyed. Derived managers fill the table (from an
// archive) and decide whether a grammar can be exported.
//
// Rewriting composes an input with a rule: plain composition, or pushdown
// composition when a parentheses rule names the open/close label pairs (each
// arc of that rule is one pair, input label open, output label close), or
// multi-pushdown composition when an assignments rule also gives each pair
// its stack (the output label of the i-th arc is the stack of the i-th pair).
// Pushdown results are expanded, so every output is an ordinary transducer.
//
// Rewrites work on private copies of the rules and may run from several
// threads at once; AddFst and anything that changes the table must not run
// while the manager is in use.
#ifndef GRAMMAR_ABSTRACT_ABSTRACT_GRM_MANAGER_H_
#define GRAMMAR_ABSTRACT_ABSTRACT_GRM_MANAGER_H_

#include <map>
#include <string>

#include "speech/portable/compat/openfst.h"

namespace nlp_grm_language {

template <typename Arc>
class AbstractGrmManager {
 public:
  using Fst = nlp_fst::Fst<Arc>;
  using MutableTransducer = nlp_fst::VectorFst<Arc>;
  using Label = typename Arc::Label;
  // Rule name to rule; the manager owns every value.
  using FstMap = std::map<std::string, const Fst*>;

  AbstractGrmManager() = default;
  AbstractGrmManager(const AbstractGrmManager&) = delete;
  AbstractGrmManager& operator=(const AbstractGrmManager&) = delete;
  // Deletes every rule.
  virtual ~AbstractGrmManager();

  // Writes the grammar to an archive, where the derived manager allows it.
  virtual void ExportFar(const std::string& filename) const = 0;

  // The stored rule itself (not a copy), or null when `name` is not in the
  // table.
  virtual const Fst* GetFst(const std::string& name) const;

  // Stores `fst` under `name` and takes ownership of it; a rule already
  // stored under the name is deleted.
  virtual void AddFst(const std::string& name, const Fst* fst);

  // Composes `input` (left) with the rule (right) into *output, trimmed to
  // the states on a path from the start to a final state. Empty rule names
  // for `pdt_parens_rule` / `mpdt_assignments_rule` mean none; an
  // assignments rule without a parentheses rule is looked up but unused.
  // False after an ERROR line when a named rule is missing, the parentheses
  // and assignments rules do not match, the composition fails, or the
  // composition has a cycle of negative cost (a rule's negative cycle that
  // reads no input, on which no lowest-cost path exists). An input
  // outside the rule's domain gives true and an output without states.
  virtual bool Rewrite(const std::string& rule, const Fst& input,
                       MutableTransducer* output,
                       const std::string& pdt_parens_rule,
                       const std::string& mpdt_assignments_rule) const;

  // Rewrites `input` and reads the output of the single lowest-weight path
  // as bytes, one per output label. False, with *output unchanged, when the
  // rewrite fails, when no path accepts the input, or (after an ERROR line)
  // when an output label is not a byte (1 to 255).
  virtual bool RewriteBytes(const std::string& rule, const Fst& input,
                            std::string* output,
                            const std::string& pdt_parens_rule) const;

  // Replaces every rule whose stored properties do not say "input labels
  // sorted" by a vector copy with its arcs sorted by input label, except
  // look-ahead rules (types ending in "lookahead"), which keep their type for
  // later expansion. Returns the number of rules replaced.
  int SortRuleInputLabels();

 protected:
  const FstMap& GetFstMap() const { return fsts_; }
  // Deletes every rule and empties the table.
  void ClearFstMap();

 private:
  // A thread-safe copy of the named rule, owned by the caller; null when the
  // name is not in the table.
  const Fst* CopyRule(const std::string& name) const;

  FstMap fsts_;
};

// The byte chain of `bytes`: states 0 to n, start 0, final n with weight
// One, arc i from state i to i + 1 labelled (input and output) with the
// unsigned value of byte i; a zero byte is the empty label.
template <typename Arc>
void CompileBytes(const std::string& bytes, nlp_fst::MutableFst<Arc>* fst);

// Reads the single path of `fst` from its start state to a final state as
// bytes, one per output label (the empty label adds nothing). False, with
// *output unchanged, when there is no start state, a state on the way is
// neither final nor has exactly one arc, the walk is longer than the number
// of states, or (after an ERROR line) an output label is not a byte.
template <typename Arc>
bool PrintBytes(const nlp_fst::Fst<Arc>& fst, std::string* output);

// The library holds the instances for the standard arc.
extern template class AbstractGrmManager<nlp_fst::StdArc>;
extern template void CompileBytes(const std::string&, nlp_fst::MutableFst<nlp_fst::StdArc>*);
extern template bool PrintBytes(const nlp_fst::Fst<nlp_fst::StdArc>&, std::string*);

}  // namespace nlp_grm_language

#endif  // GRAMMAR_ABSTRACT_ABSTRACT_GRM_MANAGER_H_
