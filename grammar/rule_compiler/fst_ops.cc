/*
 * Builds and combines transducers whose labels are bytes, with label 0 as epsilon, for the grammar
 * rule compiler. Simple builders make strings and byte classes, and the other operations work on
 * copies and leave their inputs unchanged. Operations that can grow without bound are expanded
 * lazily, state by state, against one process-wide limit. Failure travels as the error property of
 * a returned FST, or as false with a message where a function has an error argument. Context
 * rewriting chains five transducers that insert, use and remove marker labels, and applying a rule
 * to a string is a composition followed by a shortest path search.
 */
#include "grammar/rule_compiler/fst_ops.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace speech {
namespace tts {
namespace grammar_compiler {

namespace {
// Shared by all threads. Relaxed access is enough because no other data is published through this
// value.
std::atomic<int64_t> max_states{kMaxStates};
}  // namespace

int64_t MaxStates() { return max_states.load(std::memory_order_relaxed); }

// A bound that is not positive, or not below the current one, changes nothing. The limit is read
// afresh at each check, so a lower bound also applies to an expansion already running.
void LowerMaxStates(int64_t bound) {
  if (bound > 0 && bound < MaxStates()) max_states.store(bound, std::memory_order_relaxed);
}

namespace {

using nlp_fst::StdArc;
using Label = StdArc::Label;
using StateId = StdArc::StateId;

// Marker labels of the context-dependent rewrite, above the byte range.
constexpr Label kRightMark = 256;
// Stands before a match that is to be rewritten. It survives the final checks where the left
// context has just been read.
constexpr Label kLeftKeep = 257;
// The alternative to kLeftKeep at the same place: the match is left alone, which is allowed where
// the left context is absent.
constexpr Label kLeftSkip = 258;

// Reads the stored error bit without computing any properties, so it is cheap on large and lazy
// FSTs.
bool Failed(const nlp_fst::Fst<StdArc>& fst) { return fst.Properties(nlp_fst::kError, false) != 0; }

// An FST that failed: too large, or an operation's own error.
Fst FailedFst() {
  Fst fst;
  // The second argument is a mask that limits the change to the error bit. The FST has no states,
  // so a caller must test Failed() to tell it from an empty relation.
  fst.SetProperties(nlp_fst::kError, nlp_fst::kError);
  return fst;
}

// Tests the size after the result exists, which suits operations that grow by no more than the sum
// of their inputs. Exactly MaxStates() states still pass.
Fst WithinLimit(Fst fst) { return fst.NumStates() > MaxStates() ? FailedFst() : fst; }

// Copies the lazy FST `lazy` into `out` state by state, in the order the
// lazy FST numbers its states (as copying it whole would), and stops with
// a failed FST once it reaches more than MaxStates() states: compositions and
// determinizations can grow without bound.
void ExpandWithinLimit(const nlp_fst::Fst<StdArc>& lazy, Fst* out) {
  out->DeleteStates();
  const StateId start = lazy.Start();
  if (start != nlp_fst::kNoStateId) {
    // `known` is one more than the highest state number seen. If state 0 has arcs to 1 and 2, it
    // goes from 1 to 3 and the loop goes on to visit both; it ends once each discovered state has
    // been copied.
    StateId known = start + 1;
    for (StateId s = 0; s < known; ++s) {
      while (out->NumStates() < known) out->AddState();
      out->SetFinal(s, lazy.Final(s));
      for (nlp_fst::ArcIterator<nlp_fst::Fst<StdArc>> arcs(lazy, s); !arcs.Done(); arcs.Next()) {
        const StdArc& arc = arcs.Value();
        if (arc.nextstate >= known) known = arc.nextstate + 1;
        // Checked at every arc, before the new states are added, so a single state with many
        // destinations cannot overshoot the limit.
        if (known > MaxStates()) {
          *out = FailedFst();
          return;
        }
        while (out->NumStates() < known) out->AddState();
        out->AddArc(s, arc);
      }
    }
    out->SetStart(start);
  }
  // A lazy FST may meet an error while its states are computed, so its error bit is read after the
  // expansion.
  if (Failed(lazy)) out->SetProperties(nlp_fst::kError, nlp_fst::kError);
}

// The lazy FSTs keep only the state being copied in their caches.
void DeterminizeWithinLimit(const Fst& fst, Fst* out) {
  nlp_fst::DeterminizeFstOptions<StdArc> options;
  // Each state is expanded once, in number order, so dropping old ones from the cache costs no
  // recomputation.
  options.gc_limit = 0;
  ExpandWithinLimit(nlp_fst::DeterminizeFst<StdArc>(fst, options), out);
}

// Concatenates `copies` copies of `fst` to `out` as as many calls of
// nlp_fst::Concat would, without their scans of all of out's states for the
// final ones (which made long repeats quadratic).
void AppendCopies(const Fst& fst, int copies, Fst* out) {
  // The final states of `out` are searched for once. After each copy the list is replaced by that
  // copy's final states, the sole ones left, so a further copy costs time in proportion to `fst`
  // alone.
  std::vector<StateId> finals;
  for (StateId s = 0; s < out->NumStates(); ++s) {
    if (out->Final(s) != Weight::Zero()) finals.push_back(s);
  }
  const uint64_t fst_properties = fst.Properties(nlp_fst::kFstProperties, false);
  const StateId start = fst.Start();
  for (int i = 0; i < copies && out->Start() != nlp_fst::kNoStateId; ++i) {
    // Taken before the changes below, because adding states and arcs alters the stored bits and
    // ConcatProperties needs those of the two operands.
    const uint64_t out_properties = out->Properties(nlp_fst::kFstProperties, false);
    // The copy's states follow the existing ones, so state s of `fst` becomes offset + s.
    // Appending a 2-state FST twice to a 1-state one gives offsets 1 and 3.
    const StateId offset = out->NumStates();
    std::vector<StateId> copy_finals;
    for (StateId s = 0; s < fst.NumStates(); ++s) {
      const StateId copy = out->AddState();
      out->SetFinal(copy, fst.Final(s));
      if (fst.Final(s) != Weight::Zero()) copy_finals.push_back(copy);
      out->ReserveArcs(copy, fst.NumArcs(s));
      for (nlp_fst::ArcIterator<Fst> arcs(fst, s); !arcs.Done(); arcs.Next()) {
        StdArc arc = arcs.Value();
        arc.nextstate += offset;
        out->AddArc(copy, arc);
      }
    }
    for (StateId s : finals) {
      // The final weight moves to the epsilon arc into the copy, so the cost of a path is kept. If
      // `fst` has no start state no arc is added, and the result accepts nothing, as a
      // concatenation with an empty relation should.
      const Weight weight = out->Final(s);
      out->SetFinal(s, Weight::Zero());
      if (start != nlp_fst::kNoStateId) out->AddArc(s, StdArc(0, 0, weight, start + offset));
    }
    if (start != nlp_fst::kNoStateId) {
      out->SetProperties(nlp_fst::ConcatProperties(out_properties, fst_properties),
                         nlp_fst::kFstProperties);
    }
    finals = std::move(copy_finals);
  }
}

// Collects the distinct input bytes in the order they are met and ignores how the arcs are
// connected, so the alphabet counts as a set of bytes. Labels from 256 up are left out, as they
// would clash with the markers.
std::vector<Label> SigmaLabels(const Fst& sigma) {
  std::vector<Label> labels;
  ByteSet seen;
  for (nlp_fst::StateIterator<Fst> s(sigma); !s.Done(); s.Next()) {
    for (nlp_fst::ArcIterator<Fst> a(sigma, s.Value()); !a.Done(); a.Next()) {
      const Label l = a.Value().ilabel;
      if (l > 0 && l < 256 && !seen[l]) {
        seen[l] = true;
        labels.push_back(l);
      }
    }
  }
  return labels;
}

// One state, start and final, with an identity loop per label.
Fst LoopFst(const std::vector<Label>& labels) {
  Fst fst;
  fst.SetStart(fst.AddState());
  fst.SetFinal(0, Weight::One());
  for (Label l : labels) fst.AddArc(0, StdArc(l, l, Weight::One(), 0));
  return fst;
}

// A deterministic, epsilon-free, unweighted copy of acceptor `fst`.
Fst DeterminizeAcceptor(const Fst& fst) {
  Fst copy(fst);
  nlp_fst::Project(&copy, nlp_fst::ProjectType::INPUT);
  // Weights go before determinization, where differing weights could create ever new states.
  // Epsilons go too, because determinization would treat them as an ordinary symbol.
  nlp_fst::Map(&copy, nlp_fst::RmWeightMapper<StdArc>());
  nlp_fst::RmEpsilon(&copy);
  Fst det;
  DeterminizeWithinLimit(copy, &det);
  if (!Failed(det)) nlp_fst::Minimize(&det);
  return det;
}

// Adds an identity loop for each label to every state.
void AddLoops(Fst* fst, const std::vector<Label>& labels) {
  for (StateId s = 0; s < fst->NumStates(); ++s) {
    for (Label l : labels) fst->AddArc(s, StdArc(l, l, Weight::One(), s));
  }
}

// Inserts each of `marks` (as alternatives) after every prefix that
// deterministic acceptor `beta` accepts; every state becomes final.
Fst InsertMarks(const Fst& beta, const std::vector<Label>& marks) {
  Fst out(beta);
  // The state count is fixed before the loop, so the copies added below are not split again.
  const StateId n = out.NumStates();
  for (StateId q = 0; q < n; ++q) {
    if (out.Final(q) == Weight::Zero()) {
      out.SetFinal(q, Weight::One());
      continue;
    }
    // The final state q is split in two. Arcs into q stay, its one way on is to write a mark, and
    // the copy takes over its old arcs. A mark is therefore obligatory: if `beta` accepts strings
    // ending in 'a', "bab" becomes "ba", mark, "b".
    const StateId copy = out.AddState();
    for (nlp_fst::ArcIterator<Fst> a(beta, q); !a.Done(); a.Next()) out.AddArc(copy, a.Value());
    out.DeleteArcs(q);
    for (Label m : marks) out.AddArc(q, StdArc(0, m, Weight::One(), copy));
    out.SetFinal(q, Weight::Zero());
    out.SetFinal(copy, Weight::One());
  }
  return out;
}

// Lets `mark` through (deleted) only at states where `beta` is final (when
// `at_final`) or only where it is not; every state becomes final.
Fst CheckMark(const Fst& beta, Label mark, bool at_final) {
  Fst out(beta);
  for (StateId q = 0; q < out.NumStates(); ++q) {
    // Finality is read before it is overwritten below. `beta` must be deterministic, so that a
    // prefix leads to one state and that state alone decides whether the mark may pass.
    const bool final = out.Final(q) != Weight::Zero();
    if (final == at_final) out.AddArc(q, StdArc(mark, 0, Weight::One(), q));
    out.SetFinal(q, Weight::One());
  }
  return out;
}

Fst Reversed(const Fst& fst) {
  Fst out;
  nlp_fst::Reverse(fst, &out);
  // Reverse adds a new start state with epsilon arcs to the old final ones. Marker insertions
  // stay, since their output label is not 0.
  nlp_fst::RmEpsilon(&out);
  return out;
}

}  // namespace

Fst StringFst(const std::string& bytes) { return CrossStrings(bytes, bytes); }

Fst ByteClassFst(const ByteSet& bytes) {
  Fst fst;
  const StateId start = fst.AddState();
  const StateId end = fst.AddState();
  fst.SetStart(start);
  fst.SetFinal(end, Weight::One());
  // Starts at 1 because label 0 is epsilon, so bytes[0] is ignored. An empty set gives an FST that
  // accepts nothing.
  for (int b = 1; b < 256; ++b) {
    if (bytes[b]) fst.AddArc(start, StdArc(b, b, Weight::One(), end));
  }
  return fst;
}

Fst CrossStrings(const std::string& in, const std::string& out) {
  Fst fst;
  StateId state = fst.AddState();
  fst.SetStart(state);
  // Bytes are paired by position and the shorter side is filled with epsilons: "ab" to "x" gives
  // a:x, b:0. Two empty strings leave one state that is both start and final.
  const size_t n = std::max(in.size(), out.size());
  for (size_t i = 0; i < n; ++i) {
    const Label il = i < in.size() ? static_cast<unsigned char>(in[i]) : 0;
    const Label ol = i < out.size() ? static_cast<unsigned char>(out[i]) : 0;
    const StateId next = fst.AddState();
    fst.AddArc(state, StdArc(il, ol, Weight::One(), next));
    state = next;
  }
  fst.SetFinal(state, Weight::One());
  return fst;
}

Fst Cross(const Fst& in, const Fst& out) {
  // The first half reads `in` and writes nothing, the second reads nothing and writes `out`. For
  // "ab" and "x" the path is a:0, b:0, 0:x. Weights of `in` are dropped and those of `out` are
  // kept.
  Fst a(in);
  nlp_fst::Project(&a, nlp_fst::ProjectType::INPUT);
  nlp_fst::Map(&a, nlp_fst::RmWeightMapper<StdArc>());
  for (StateId s = 0; s < a.NumStates(); ++s) {
    for (nlp_fst::MutableArcIterator<Fst> it(&a, s); !it.Done(); it.Next()) {
      StdArc arc = it.Value();
      arc.olabel = 0;
      it.SetValue(arc);
    }
  }
  Fst b(out);
  nlp_fst::Project(&b, nlp_fst::ProjectType::OUTPUT);
  for (StateId s = 0; s < b.NumStates(); ++s) {
    for (nlp_fst::MutableArcIterator<Fst> it(&b, s); !it.Done(); it.Next()) {
      StdArc arc = it.Value();
      arc.ilabel = 0;
      it.SetValue(arc);
    }
  }
  nlp_fst::Concat(&a, b);
  nlp_fst::RmEpsilon(&a);
  return a;
}

Fst Union(const Fst& a, const Fst& b) {
  Fst out(a);
  nlp_fst::Union(&out, b);
  return WithinLimit(std::move(out));
}

Fst Concat(const Fst& a, const Fst& b) {
  Fst out(a);
  nlp_fst::Concat(&out, b);
  return WithinLimit(std::move(out));
}

Fst Repeat(const Fst& fst, int min, int max) {
  // Estimates the size before building anything. For 3 states with min 2 and max 5 it is 6 * 4 =
  // 24.
  const int64_t copies = std::max(min, max) + 1;
  if (copies * (fst.NumStates() + 1) > MaxStates()) return FailedFst();
  Fst out = StringFst("");
  AppendCopies(fst, min, &out);
  // A negative `max` means no upper bound: the required copies are followed by a star. Otherwise
  // max - min optional copies follow, so 2 to 5 means two required and three optional ones.
  if (max < 0) {
    Fst star(fst);
    nlp_fst::Closure(&star, nlp_fst::CLOSURE_STAR);
    nlp_fst::Concat(&out, star);
  } else {
    Fst optional(fst);
    nlp_fst::Union(&optional, StringFst(""));
    AppendCopies(optional, max - min, &out);
  }
  nlp_fst::RmEpsilon(&out);
  return out;
}

Fst AddWeight(const Fst& fst, float weight) {
  Fst w;
  // A single state whose final weight is the cost. Concatenation adds it to each path, so a path
  // of cost 1 with weight 0.5 ends at 1.5.
  w.SetStart(w.AddState());
  w.SetFinal(0, Weight(weight));
  return Concat(fst, w);
}

bool Compose(const Fst& a, const Fst& b, Fst* out, std::string* error) {
  Fst left(a);
  Fst right(b);
  // Composition matches output labels of the left side with input labels of the right and needs
  // them sorted. The inputs are const, so copies are sorted.
  nlp_fst::ArcSort(&left, nlp_fst::OLabelCompare<StdArc>());
  nlp_fst::ArcSort(&right, nlp_fst::ILabelCompare<StdArc>());
  ExpandWithinLimit(nlp_fst::ComposeFst<StdArc>(left, right, nlp_fst::CacheOptions(true, 0)), out);
  if (Failed(*out)) {
    *error = "composition failed (or more than " + std::to_string(MaxStates()) + " states)";
    return false;
  }
  // The limit applies to the states before this trimming. An empty result is no failure: the
  // function returns true and `out` has no start state.
  nlp_fst::Connect(out);
  return true;
}

bool Difference(const Fst& a, const Fst& b, Fst* out, std::string* error) {
  if (!IsAcceptor(a) || !IsAcceptor(b)) {
    *error = "difference needs two acceptors";
    return false;
  }
  Fst left(a);
  nlp_fst::RmEpsilon(&left);
  nlp_fst::ArcSort(&left, nlp_fst::OLabelCompare<StdArc>());
  // The difference needs a deterministic, epsilon-free, unweighted right side, which this
  // provides. The weights of `a` stay in the result.
  const Fst right = DeterminizeAcceptor(b);
  if (Failed(right)) {
    *error = "difference failed (more than " + std::to_string(MaxStates()) + " states)";
    return false;
  }
  ExpandWithinLimit(nlp_fst::DifferenceFst<StdArc>(left, right, nlp_fst::CacheOptions(true, 0)),
                    out);
  if (Failed(*out)) {
    *error = "difference failed (or more than " + std::to_string(MaxStates()) + " states)";
    return false;
  }
  nlp_fst::Connect(out);
  return true;
}

Fst Project(const Fst& fst, bool output) {
  Fst out(fst);
  nlp_fst::Project(&out, output ? nlp_fst::ProjectType::OUTPUT : nlp_fst::ProjectType::INPUT);
  return out;
}

Fst Invert(const Fst& fst) {
  Fst out(fst);
  nlp_fst::Invert(&out);
  return out;
}

Fst Optimize(const Fst& fst) {
  Fst copy(fst);
  nlp_fst::RmEpsilon(&copy);
  // Encoding turns each triple of input, output and weight into one symbol, so any transducer can
  // be determinized as a plain acceptor. Arcs a:b and a:c remain separate, so the result need not
  // be deterministic on its input. Epsilons are removed beforehand because encoded ones would
  // count as symbols.
  nlp_fst::EncodeMapper<StdArc> encoder(nlp_fst::kEncodeLabels | nlp_fst::kEncodeWeights,
                                        nlp_fst::ENCODE);
  nlp_fst::Encode(&copy, &encoder);
  Fst det;
  DeterminizeWithinLimit(copy, &det);
  if (Failed(det)) return det;
  nlp_fst::Minimize(&det);
  nlp_fst::Decode(&det, encoder);
  return det;
}

Fst Delay(const Fst& fst) {
  // States: 0 start, b "byte b read, not yet passed on", 256 pass-through.
  Fst delay;
  for (int i = 0; i < 257; ++i) delay.AddState();
  delay.SetStart(0);
  delay.SetFinal(256, Weight::One());
  // Byte b is read silently into state b, which then hands it on. With a rule "ab" to "xy" the
  // result is a:0, 0:x, b:y. States 0 to 255 are not final, so the empty input is not accepted.
  for (Label b = 1; b < 256; ++b) {
    delay.AddArc(0, StdArc(b, 0, Weight::One(), b));
    delay.AddArc(b, StdArc(0, b, Weight::One(), 256));
    delay.AddArc(256, StdArc(b, b, Weight::One(), 256));
  }
  Fst right(fst);
  nlp_fst::ArcSort(&delay, nlp_fst::OLabelCompare<StdArc>());
  nlp_fst::ArcSort(&right, nlp_fst::ILabelCompare<StdArc>());
  // The sequence filter reads the silent first byte before any epsilon-input
  // arc of `fst`, so every path gets the same alignment.
  using Matcher = nlp_fst::SortedMatcher<nlp_fst::Fst<StdArc>>;
  nlp_fst::ComposeFstOptions<StdArc, Matcher, nlp_fst::SequenceComposeFilter<Matcher>> options;
  options.gc_limit = 0;
  Fst out;
  ExpandWithinLimit(nlp_fst::ComposeFst<StdArc>(delay, right, options), &out);
  // If `fst` deletes the first byte, the arc that hands it on has epsilon on both sides and is
  // removed here.
  if (!Failed(out)) nlp_fst::RmEpsilon(&out);
  return out;
}

Fst Lead(const Fst& fst) {
  Fst out = Delay(fst);
  const StateId start = out.Start();
  if (start == nlp_fst::kNoStateId) return out;
  std::vector<StdArc> arcs;
  for (nlp_fst::ArcIterator<Fst> a(out, start); !a.Done(); a.Next()) {
    const StdArc& first = a.Value();
    const StateId q = first.nextstate;
    // An arc can be merged with its successors if it reads a byte silently and each arc after it
    // writes without reading. A final q would lose the path that ends there, and q equal to the
    // start would have its own arcs replaced.
    bool movable = first.olabel == 0 && first.ilabel != 0 && q != start &&
                   out.Final(q) == Weight::Zero() && out.NumArcs(q) > 0;
    for (nlp_fst::ArcIterator<Fst> b(out, q); movable && !b.Done(); b.Next()) {
      movable = b.Value().ilabel == 0 && b.Value().olabel != 0;
    }
    if (!movable) {
      arcs.push_back(first);
      continue;
    }
    // Each arc out of q yields one merged arc. For a rule that writes "<" before 'a', Delay gives
    // a:0, 0:<, 0:a and the result is a:<, 0:a.
    for (nlp_fst::ArcIterator<Fst> b(out, q); !b.Done(); b.Next()) {
      const StdArc& next = b.Value();
      arcs.emplace_back(first.ilabel, next.olabel, nlp_fst::Times(first.weight, next.weight),
                        next.nextstate);
    }
  }
  // The arcs were collected first because the loop above reads `out`. State q keeps its arcs, as
  // other paths may use it, and Connect removes it if nothing leads there any more.
  out.DeleteArcs(start);
  for (const StdArc& arc : arcs) out.AddArc(start, arc);
  nlp_fst::Connect(&out);
  return out;
}

// Composes r, f, body, l1 and l2 in that order. For 'a' to 'b' between 'c' and 'd', "cad" gets a
// right mark before the last 'd' and a left mark before 'a'. The kLeftKeep version turns into
// "cbd" and passes l1, while the kLeftSkip version fails in l2. For "dad" it is the other way
// round and the text stays unchanged.
bool ContextRewrite(const Fst& tau, const Fst& left, const Fst& right, const Fst& sigma,
                    Fst* out, std::string* error) {
  if (!IsAcceptor(left) || !IsAcceptor(right) || !IsAcceptor(sigma)) {
    *error = "rewrite contexts and alphabet must be acceptors";
    return false;
  }
  const std::vector<Label> sig = SigmaLabels(sigma);
  if (sig.empty()) {
    *error = "rewrite alphabet is empty";
    return false;
  }
  // Any bytes may come before a context. The right context lies ahead of the position to mark, so
  // r is built on reversed text, where it has already been read, and then reversed back.
  const Fst sigma_star = LoopFst(sig);
  std::vector<Label> sig_right = sig;
  sig_right.push_back(kRightMark);

  // r: marks with kRightMark every position where `right` begins.
  const Fst r = Reversed(InsertMarks(
      DeterminizeAcceptor(Concat(sigma_star, Reversed(DeterminizeAcceptor(right)))),
      {kRightMark}));

  // f: marks with kLeftKeep or kLeftSkip every position where a match of
  // tau's input begins that is followed by a kRightMark.
  Fst phi = DeterminizeAcceptor(Project(tau, false));
  if (phi.Start() == nlp_fst::kNoStateId) {
    *error = "rewrite of an empty relation";
    return false;
  }
  // An empty match would begin at every position, so such relations are refused.
  if (phi.Final(phi.Start()) != Weight::Zero()) {
    *error = "rewrite of a relation that accepts the empty string";
    return false;
  }
  Fst phi_marked(phi);
  // A right context can begin inside a match, so right marks are let through at any state of the
  // pattern.
  AddLoops(&phi_marked, {kRightMark});
  Fst mark_then_phi = LoopFst(sig_right);
  {
    Fst mark;
    mark.SetStart(mark.AddState());
    mark.AddState();
    mark.AddArc(0, StdArc(kRightMark, kRightMark, Weight::One(), 1));
    mark.SetFinal(1, Weight::One());
    // This acceptor also describes reversed text, so the mark that follows a match comes first and
    // the reversed match after it.
    nlp_fst::Concat(&mark_then_phi, mark);
    nlp_fst::Concat(&mark_then_phi, Reversed(phi_marked));
  }
  const Fst f = Reversed(InsertMarks(DeterminizeAcceptor(mark_then_phi), {kLeftKeep, kLeftSkip}));

  // replace: kLeftKeep, then a match (markers inside dropped) rewritten by
  // tau, then a kRightMark; kRightMark dropped everywhere else.
  Fst drop_marks;
  drop_marks.SetStart(drop_marks.AddState());
  drop_marks.SetFinal(0, Weight::One());
  for (Label l : sig) drop_marks.AddArc(0, StdArc(l, l, Weight::One(), 0));
  for (Label m : {kRightMark, kLeftKeep, kLeftSkip}) {
    drop_marks.AddArc(0, StdArc(m, 0, Weight::One(), 0));
  }
  Fst rewrite;
  // Markers are deleted before `tau` sees the text, so it matches as if none had been inserted
  // inside the match.
  if (!Compose(drop_marks, tau, &rewrite, error)) return false;
  Fst body;
  {
    Fst keep;
    keep.SetStart(keep.AddState());
    keep.AddState();
    keep.AddArc(0, StdArc(kLeftKeep, kLeftKeep, Weight::One(), 1));
    keep.SetFinal(1, Weight::One());
    Fst close;
    close.SetStart(close.AddState());
    close.AddState();
    close.AddArc(0, StdArc(kRightMark, 0, Weight::One(), 1));
    close.SetFinal(1, Weight::One());
    body = Concat(Concat(keep, rewrite), close);
    Fst single;
    single.SetStart(single.AddState());
    single.AddState();
    single.SetFinal(1, Weight::One());
    for (Label l : sig) single.AddArc(0, StdArc(l, l, Weight::One(), 1));
    // Outside a match kLeftSkip is passed on for l2 to check. There is no arc for kLeftKeep, so
    // that marker must begin a rewrite and cannot be ignored.
    single.AddArc(0, StdArc(kLeftSkip, kLeftSkip, Weight::One(), 1));
    single.AddArc(0, StdArc(kRightMark, 0, Weight::One(), 1));
    nlp_fst::Union(&body, single);
    nlp_fst::Closure(&body, nlp_fst::CLOSURE_STAR);
    nlp_fst::RmEpsilon(&body);
  }

  // l1, l2: kLeftKeep only after `left`, kLeftSkip only elsewhere; both go.
  Fst beta_l = DeterminizeAcceptor(Concat(sigma_star, left));
  Fst beta_l_skip(beta_l);
  // l1 runs while kLeftSkip is still in the text, so it needs loops that copy that marker without
  // changing state. When l2 runs, kLeftKeep has gone.
  AddLoops(&beta_l_skip, {kLeftSkip});
  // The left context is checked after the rewrite, on the output. With 'a' to 'b' after 'b', "baa"
  // becomes "bbb", because the first new 'b' serves as context for the second.
  const Fst l1 = CheckMark(beta_l_skip, kLeftKeep, true);
  const Fst l2 = CheckMark(beta_l, kLeftSkip, false);

  Fst result;
  Fst tmp;
  if (!Compose(r, f, &tmp, error) || !Compose(tmp, body, &result, error) ||
      !Compose(result, l1, &tmp, error) || !Compose(tmp, l2, &result, error)) {
    return false;
  }
  // A marker inserted by one step and deleted by a later one leaves an arc with epsilon on both
  // sides.
  nlp_fst::RmEpsilon(&result);
  *out = result;
  return true;
}

bool IsAcceptor(const Fst& fst) {
  return fst.Properties(nlp_fst::kAcceptor, true) == nlp_fst::kAcceptor;
}

// Gives the output of the lowest-cost path for `input`. It returns false when the composition
// fails or the rule does not accept the input.
bool RewriteString(const Fst& rule, const std::string& input, std::string* output) {
  output->clear();
  Fst composed;
  std::string error;
  if (!Compose(StringFst(input), rule, &composed, &error)) return false;
  if (composed.Start() == nlp_fst::kNoStateId) return false;
  Fst best;
  nlp_fst::ShortestPath(composed, &best);
  if (best.Start() == nlp_fst::kNoStateId) return false;
  StateId s = best.Start();
  // ShortestPath leaves a single chain, so following the first arc of each state reaches the final
  // one. Arcs with output 0 write nothing.
  while (best.Final(s) == Weight::Zero()) {
    nlp_fst::ArcIterator<Fst> a(best, s);
    if (a.Done()) return false;
    if (a.Value().olabel != 0) output->push_back(static_cast<char>(a.Value().olabel));
    s = a.Value().nextstate;
  }
  return true;
}

}  // namespace grammar_compiler
}  // namespace tts
}  // namespace speech
