/*
 * Keeps a table of named rules and rewrites inputs by composing them with a rule. Rewrite copies
 * the rules it needs, picks plain, pushdown or multi-pushdown composition, and refuses a result on
 * which a lowest-cost search would not end. RewriteBytes builds on it: it takes the best path of
 * the lattice and has PrintBytes read the output labels, while CompileBytes makes the matching
 * input chain from a string. Composition needs sorted labels on one side, which
 * SortRuleInputLabels can provide before the rewrites start.
 */
#include "grammar/abstract/abstract_grm_manager.h"

#include <memory>
#include <utility>
#include <vector>

#include "strings/stringpiece.h"

namespace nlp_grm_language {
namespace {

// Every arc of `fst` in state and arc order.
template <typename Arc, typename Visit>
void ForEachArc(const nlp_fst::Fst<Arc>& fst, Visit visit) {
  for (nlp_fst::StateIterator<nlp_fst::Fst<Arc>> siter(fst); !siter.Done();
       siter.Next()) {
    for (nlp_fst::ArcIterator<nlp_fst::Fst<Arc>> aiter(fst, siter.Value());
         !aiter.Done(); aiter.Next()) {
      visit(aiter.Value());
    }
  }
}

// Label 0 is the empty label and not a byte, so the caller handles it before this test.
bool IsByte(int64_t label) { return label >= 1 && label <= 255; }

// Whether the trimmed lattice `fst` holds a cycle whose costs sum below
// zero: the lowest-cost path search of a rewrite would never end on it (a
// damaged or hostile grammar: a rule's cycles that read no input become
// the lattice's cycles). Acyclic lattices, those of sound grammars, cost
// one depth-first pass; otherwise costs are relaxed (Bellman-Ford) within
// each strongly connected component that holds a negative arc, as often as
// it has states.
template <typename Arc>
bool HasNegativeCycle(const nlp_fst::Fst<Arc>& fst) {
  using StateId = typename Arc::StateId;
  if (fst.Properties(nlp_fst::kAcyclic, true) & nlp_fst::kAcyclic) return false;
  std::vector<StateId> component;
  uint64_t properties = 0;
  nlp_fst::SccVisitor<Arc> visitor(&component, nullptr, nullptr, &properties);
  nlp_fst::DfsVisit(fst, &visitor);
  // The arcs inside each component, and whether one of them costs below 0.
  struct Inside {
    StateId from, to;
    float cost;
  };
  std::vector<std::vector<Inside>> arcs;
  std::vector<bool> negative;
  std::vector<std::vector<StateId>> states;
  for (StateId s = 0; s < static_cast<StateId>(component.size()); ++s) {
    const StateId c = component[s];
    if (c < 0) continue;
    if (c >= static_cast<StateId>(arcs.size())) {
      arcs.resize(c + 1);
      negative.resize(c + 1, false);
      states.resize(c + 1);
    }
    states[c].push_back(s);
    for (nlp_fst::ArcIterator<nlp_fst::Fst<Arc>> it(fst, s); !it.Done(); it.Next()) {
      const Arc& arc = it.Value();
      // An arc that leaves its component cannot lie on a cycle, so it plays no part in the sums.
      if (arc.nextstate < 0 || arc.nextstate >= static_cast<StateId>(component.size()) ||
          component[arc.nextstate] != c) {
        continue;
      }
      const float cost = arc.weight.Value();
      arcs[c].push_back({s, arc.nextstate, cost});
      if (cost < 0) negative[c] = true;
    }
  }
  // Starting every state at 0 acts like an extra source with a free arc to each of them, so a
  // cycle is found wherever it lies in the component.
  std::vector<float> distance(component.size(), 0.0f);
  for (size_t c = 0; c < arcs.size(); ++c) {
    // Without an arc below zero, no cycle in the component can sum below zero.
    if (!negative[c]) continue;
    for (StateId s : states[c]) distance[s] = 0.0f;
    // After as many rounds as the component has states, a cost that still
    // falls lies on a negative cycle.
    for (size_t round = 0; round <= states[c].size(); ++round) {
      bool lowered = false;
      for (const Inside& arc : arcs[c]) {
        const float through = distance[arc.from] + arc.cost;
        // The margin keeps float rounding from passing for a fall.
        if (through < distance[arc.to] - nlp_fst::kShortestDelta) {
          distance[arc.to] = through;
          lowered = true;
        }
      }
      if (!lowered) break;
      // A single state with a loop of cost -1 falls to -1 in round 0 and to -2 in round 1; round 1
      // equals the state count, so the cycle is reported.
      if (round == states[c].size()) return true;
    }
  }
  return false;
}

}  // namespace

template <typename Arc>
AbstractGrmManager<Arc>::~AbstractGrmManager() {
  ClearFstMap();
}

template <typename Arc>
void AbstractGrmManager<Arc>::ClearFstMap() {
  for (auto& entry : fsts_) delete entry.second;
  fsts_.clear();
}

template <typename Arc>
const typename AbstractGrmManager<Arc>::Fst* AbstractGrmManager<Arc>::GetFst(
    const std::string& name) const {
  const auto it = fsts_.find(name);
  return it == fsts_.end() ? nullptr : it->second;
}

template <typename Arc>
void AbstractGrmManager<Arc>::AddFst(const std::string& name, const Fst* fst) {
  // A new name gets a null slot, on which delete does nothing. The comparison keeps a rule that is
  // added again under its own name from being deleted while still stored. One pointer must not be
  // stored under two names, since each entry deletes its own value.
  const Fst*& slot = fsts_[name];
  if (slot != fst) delete slot;
  slot = fst;
}

template <typename Arc>
const typename AbstractGrmManager<Arc>::Fst* AbstractGrmManager<Arc>::CopyRule(
    const std::string& name) const {
  const Fst* fst = GetFst(name);
  return fst == nullptr ? nullptr : fst->Copy(true);
}

template <typename Arc>
bool AbstractGrmManager<Arc>::Rewrite(
    const std::string& rule, const Fst& input, MutableTransducer* output,
    const std::string& pdt_parens_rule,
    const std::string& mpdt_assignments_rule) const {
  const std::unique_ptr<const Fst> rule_fst(CopyRule(rule));
  if (rule_fst == nullptr) {
    LOG(ERROR) << "Rule " << rule << " not found.";
    return false;
  }
  std::unique_ptr<const Fst> parens_fst;
  if (!pdt_parens_rule.empty()) {
    parens_fst.reset(CopyRule(pdt_parens_rule));
    if (parens_fst == nullptr) {
      LOG(ERROR) << "PDT parentheses rule " << pdt_parens_rule << " not found.";
      return false;
    }
  }
  std::unique_ptr<const Fst> assignments_fst;
  if (!mpdt_assignments_rule.empty()) {
    assignments_fst.reset(CopyRule(mpdt_assignments_rule));
    if (assignments_fst == nullptr) {
      LOG(ERROR) << "MPDT assignments rule " << mpdt_assignments_rule
                 << " not found.";
      return false;
    }
  }

  if (parens_fst != nullptr) {
    std::vector<std::pair<Label, Label>> parens;
    // Arc order matters: the i-th pair here is matched with the i-th stack below.
    ForEachArc(*parens_fst, [&parens](const Arc& arc) {
      parens.emplace_back(arc.ilabel, arc.olabel);
    });
    if (assignments_fst != nullptr) {
      std::vector<Label> assignments;
      ForEachArc(*assignments_fst, [&assignments](const Arc& arc) {
        assignments.push_back(arc.olabel);
      });
      if (assignments.size() != parens.size()) {
        LOG(ERROR) << "MPDT assignments rule " << mpdt_assignments_rule
                   << " gives " << assignments.size()
                   << " stack assignments for " << parens.size()
                   << " parentheses of " << pdt_parens_rule << ".";
        return false;
      }
      // The first option trims the result; EXPAND_FILTER resolves the parentheses during
      // composition, so the cycle check below and later path searches see ordinary arcs.
      nlp_fst::Compose(input, *rule_fst, parens, assignments, output,
                       nlp_fst::MPdtComposeOptions(true, nlp_fst::EXPAND_FILTER));
    } else {
      nlp_fst::Compose(input, *rule_fst, parens, output,
                       nlp_fst::PdtComposeOptions(true, nlp_fst::EXPAND_FILTER));
    }
  } else {
    // Expands the lazy composition without cache collection, then trims.
    nlp_fst::Compose(input, *rule_fst, output, nlp_fst::ComposeOptions(true));
  }
  // Composition reports failure through this property, not a return value; dropping the states
  // leaves the caller no partial lattice.
  if (output->Properties(nlp_fst::kError, false)) {
    LOG(ERROR) << "Rewriting with rule " << rule << " failed.";
    output->DeleteStates();
    return false;
  }
  if (HasNegativeCycle(*output)) {
    LOG(ERROR) << "Rewriting with rule " << rule
               << " failed: the rule has a cycle of negative cost that reads no input.";
    output->DeleteStates();
    return false;
  }
  return true;
}

template <typename Arc>
bool AbstractGrmManager<Arc>::RewriteBytes(
    const std::string& rule, const Fst& input, std::string* output,
    const std::string& pdt_parens_rule) const {
  MutableTransducer lattice;
  if (!Rewrite(rule, input, &lattice, pdt_parens_rule, "")) return false;
  MutableTransducer best;
  // The search relies on Rewrite having refused negative cycles. For an empty lattice it yields no
  // start state, which PrintBytes turns into false.
  nlp_fst::ShortestPath(lattice, &best);
  nlp_fst::Project(&best, nlp_fst::ProjectType::OUTPUT);
  nlp_fst::RmEpsilon(&best);
  return PrintBytes(best, output);
}

template <typename Arc>
int AbstractGrmManager<Arc>::SortRuleInputLabels() {
  int sorted = 0;
  for (auto& entry : fsts_) {
    // Only the stored property is read, so a rule whose arcs happen to be in order without that
    // flag is copied too.
    if (entry.second->Properties(nlp_fst::kILabelSorted, false)) continue;
    // A look-ahead rule (sorted on output labels when it looks ahead on
    // them) keeps its type: a sorted vector copy would lose the look-ahead
    // data that the grammar algorithms expand at initialisation.
    if (StringPiece(entry.second->Type()).ends_with("lookahead")) continue;
    auto* copy = new MutableTransducer(*entry.second);
    nlp_fst::ArcSort(copy, nlp_fst::ILabelCompare<Arc>());
    // The copy reads from the old rule, so the deletion comes after it; pointers that GetFst gave
    // out for this rule are invalid from here on.
    delete entry.second;
    entry.second = copy;
    ++sorted;
  }
  return sorted;
}

template <typename Arc>
void CompileBytes(const std::string& bytes, nlp_fst::MutableFst<Arc>* fst) {
  using Weight = typename Arc::Weight;
  fst->DeleteStates();
  fst->ReserveStates(bytes.size() + 1);
  auto state = fst->AddState();
  fst->SetStart(state);
  for (const char byte : bytes) {
    const auto next = fst->AddState();
    // Where char is signed, byte 0xff would become label -1; the step through unsigned char gives
    // 255.
    const auto label = static_cast<typename Arc::Label>(static_cast<unsigned char>(byte));
    fst->AddArc(state, Arc(label, label, Weight::One(), next));
    state = next;
  }
  // For an empty string this is still the start state, so the chain accepts the empty input.
  fst->SetFinal(state, Weight::One());
}

template <typename Arc>
bool PrintBytes(const nlp_fst::Fst<Arc>& fst, std::string* output) {
  using Weight = typename Arc::Weight;
  auto state = fst.Start();
  if (state == nlp_fst::kNoStateId) {
    VLOG(1) << "PrintBytes: the FST has no start state";
    return false;
  }
  const auto num_states = nlp_fst::CountStates(fst);
  // Collected apart, so a failure halfway leaves *output as it was.
  std::string bytes;
  // A path without repeats crosses at most num_states - 1 arcs, so reaching num_states steps means
  // the walk is in a loop. The walk ends at the first final state, even if arcs leave it.
  for (int64_t steps = 0; fst.Final(state) == Weight::Zero(); ++steps) {
    if (fst.NumArcs(state) != 1 || steps >= num_states) {
      VLOG(1) << "PrintBytes: the FST is not a single path";
      return false;
    }
    nlp_fst::ArcIterator<nlp_fst::Fst<Arc>> aiter(fst, state);
    const Arc& arc = aiter.Value();
    if (arc.olabel != 0) {
      if (!IsByte(arc.olabel)) {
        LOG(ERROR) << "Output label " << arc.olabel << " is not a byte.";
        return false;
      }
      bytes.push_back(static_cast<char>(arc.olabel));
    }
    state = arc.nextstate;
  }
  output->swap(bytes);
  return true;
}

// The template bodies live in this file, so another arc type needs its instances listed here
// before other files can link to them.
template class AbstractGrmManager<nlp_fst::StdArc>;
template void CompileBytes(const std::string&, nlp_fst::MutableFst<nlp_fst::StdArc>*);
template bool PrintBytes(const nlp_fst::Fst<nlp_fst::StdArc>&, std::string*);

}  // namespace nlp_grm_language
