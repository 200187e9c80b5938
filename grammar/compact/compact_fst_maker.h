// Building and registering the engine's compact FST types.
//
// LowOrderCompactFst<AC, Store> is OpenFst's CompactFst over the arc
// compactor AC with 32-bit offsets and the element store Store
// (CompactArcStore, type "compact", or ShrunkArrayFstData, "shrunk_array").
//
// MakeCompactFst<FST>(fst) builds one from any FST over FST's arc: the plain
// compactor checks that labels and next states fit its fields; the
// densifying compactor takes its label tables from the labels that occur on
// each side of `fst` and checks that their count fits. Returns a new FST
// owned by the caller, or null after an ERROR line saying what does not fit.
//
// CompactFstRegisterer<FST> enters FST's type name into OpenFst's FST
// register with FST's reader and MakeCompactFst as the converter, so that
// fst::Convert and the archive readers handle the type.
#ifndef GRAMMAR_COMPACT_COMPACT_FST_MAKER_H_
#define GRAMMAR_COMPACT_COMPACT_FST_MAKER_H_

#include <cstdint>
#include <memory>
#include <set>
#include <type_traits>

#include "grammar/compact/compact_store_check.h"
#include "grammar/compact/low_order_compactor.h"
#include "grammar/compact/shrunk_array_fst_data.h"
#include "speech/portable/compat/openfst.h"

namespace nlp_fst {

template <class AC, class Store>
using LowOrderCompactFst = CompactFst<typename AC::Arc, CompactArcCompactor<AC, uint32, Store>>;

// The two stores for an arc compactor's elements.
template <class AC>
using DefaultStoreOf = CompactArcStore<typename AC::Element, uint32>;
template <class AC>
using ShrunkStoreOf = ShrunkArrayFstData<typename AC::Element, uint32>;

namespace internal {

// Creates the arc compactor for one FST, or null after an ERROR line.
template <class AC>
struct ArcCompactorFactory;

template <class A, class I, class O, class W, class S>
struct ArcCompactorFactory<LowOrderCompactor<A, I, O, W, S>> {
  using AC = LowOrderCompactor<A, I, O, W, S>;
  static std::shared_ptr<AC> Create(const Fst<A>& fst) {
    auto compactor = std::make_shared<AC>();
    if (!compactor->Compatible(fst)) return nullptr;
    return compactor;
  }
};

// Log "Too many <side> labels ..." and "<Side> label ... is not in the
// alphabet" at ERROR.
void LogTooManyLabels(const char* side, const std::string& type, size_t count, uint64_t limit);
void LogLabelNotInAlphabet(const char* side, int64_t label);

template <class A, class I, class O, class W, class S>
struct ArcCompactorFactory<LabelDensifyingCompactor<A, I, O, W, S>> {
  using AC = LabelDensifyingCompactor<A, I, O, W, S>;
  using LabelSet = std::set<typename A::Label>;

  // Tables from the labels of `fst`.
  static std::shared_ptr<AC> Create(const Fst<A>& fst) {
    LabelSet ilabels, olabels;
    if (!CollectLabels(fst, &ilabels, &olabels)) return nullptr;
    return Create(ilabels, olabels);
  }

  // Tables from the given alphabets, which must hold every label of `fst`.
  static std::shared_ptr<AC> Create(const Fst<A>& fst, const LabelSet& ialphabet,
                                    const LabelSet& oalphabet) {
    LabelSet ilabels, olabels;
    if (!CollectLabels(fst, &ilabels, &olabels)) return nullptr;
    for (const auto label : ilabels) {
      if (ialphabet.count(label) == 0) {
        LogLabelNotInAlphabet("input", label);
        return nullptr;
      }
    }
    for (const auto label : olabels) {
      if (oalphabet.count(label) == 0) {
        LogLabelNotInAlphabet("output", label);
        return nullptr;
      }
    }
    return Create(ialphabet, oalphabet);
  }

  static std::shared_ptr<AC> Create(const LabelSet& ilabels, const LabelSet& olabels) {
    if (ilabels.size() > Unsigned<I>::kAllOnes) {
      LogTooManyLabels("input", AC::Type(), ilabels.size(), Unsigned<I>::kAllOnes);
      return nullptr;
    }
    if (olabels.size() > Unsigned<O>::kAllOnes) {
      LogTooManyLabels("output", AC::Type(), olabels.size(), Unsigned<O>::kAllOnes);
      return nullptr;
    }
    return std::make_shared<AC>(ilabels, olabels);
  }

 private:
  static bool CollectLabels(const Fst<A>& fst, LabelSet* ilabels, LabelSet* olabels) {
    for (StateIterator<Fst<A>> siter(fst); !siter.Done(); siter.Next()) {
      const auto s = siter.Value();
      for (ArcIterator<Fst<A>> aiter(fst, s); !aiter.Done(); aiter.Next()) {
        const A& arc = aiter.Value();
        if (arc.ilabel < 0) {
          LOG(ERROR) << "Incompatible input label " << arc.ilabel << " on arc from state " << s
                     << " to state " << arc.nextstate;
          return false;
        }
        if (arc.olabel < 0) {
          LOG(ERROR) << "Incompatible output label " << arc.olabel << " on arc from state "
                     << s << " to state " << arc.nextstate;
          return false;
        }
        if (!Unsigned<S>::IsInRange(arc.nextstate)) {
          LOG(ERROR) << "Incompatible target state id " << arc.nextstate
                     << " on arc from state " << s << " to state " << arc.nextstate;
          return false;
        }
        WarnOnProblematicWeight(arc.weight.Value(), s, arc.nextstate);
        ilabels->insert(arc.ilabel);
        olabels->insert(arc.olabel);
      }
    }
    return true;
  }
};

// The compact FST of type FST over `fst` with `arc_compactor`; null after an
// ERROR line when building fails.
template <class FST>
FST* MakeCompactFstWith(const Fst<typename FST::Arc>& fst,
                        std::shared_ptr<typename FST::Compactor::ArcCompactor> arc_compactor) {
  using Compactor = typename FST::Compactor;
  if (arc_compactor == nullptr) return nullptr;
  auto compactor = std::make_shared<Compactor>(
      std::move(arc_compactor), std::shared_ptr<typename Compactor::CompactStore>());
  std::unique_ptr<FST> result(new FST(fst, compactor));
  if (result->Properties(kError, false)) {
    LOG(ERROR) << "MakeCompactFst: failed to build " << result->Type();
    return nullptr;
  }
  return result.release();
}

}  // namespace internal

template <class FST>
FST* MakeCompactFst(const Fst<typename FST::Arc>& fst) {
  using AC = typename FST::Compactor::ArcCompactor;
  if (fst.Properties(kError, false)) {
    LOG(ERROR) << "MakeCompactFst: the input FST has an error";
    return nullptr;
  }
  return internal::MakeCompactFstWith<FST>(fst, internal::ArcCompactorFactory<AC>::Create(fst));
}

// The same for a densifying type with tables from explicit alphabets, which
// must hold every label of `fst` on their side.
template <class FST>
FST* MakeDensifiedCompactFst(const Fst<typename FST::Arc>& fst,
                             const std::set<typename FST::Arc::Label>& ialphabet,
                             const std::set<typename FST::Arc::Label>& oalphabet) {
  using AC = typename FST::Compactor::ArcCompactor;
  if (fst.Properties(kError, false)) {
    LOG(ERROR) << "MakeCompactFst: the input FST has an error";
    return nullptr;
  }
  return internal::MakeCompactFstWith<FST>(
      fst, internal::ArcCompactorFactory<AC>::Create(fst, ialphabet, oalphabet));
}

template <class FST>
class CompactFstRegisterer : public GenericRegisterer<FstRegister<typename FST::Arc>> {
 public:
  using Arc = typename FST::Arc;
  using Entry = typename FstRegister<Arc>::Entry;

  CompactFstRegisterer()
      : GenericRegisterer<FstRegister<Arc>>(FST().Type(), Entry(&ReadFst, &ConvertFst)) {}

 private:
  // The stored elements of OpenFst's own store are checked here (the
  // engine's store checks its own as it reads them).
  static constexpr bool kCheckStore =
      std::is_same<typename FST::Compactor::CompactStore,
                   CompactArcStore<typename FST::Compactor::ArcCompactor::Element,
                                   typename FST::Compactor::Unsigned>>::value;

  static Fst<Arc>* ReadFst(std::istream& strm, const FstReadOptions& opts) {
    if constexpr (kCheckStore) {
      FstReadOptions ropts(opts);
      FstHeader hdr;
      if (ropts.header == nullptr) {
        if (!hdr.Read(strm, opts.source)) return nullptr;
        ropts.header = &hdr;
      }
      if (!internal::CompactArcStoreFits<FST>(strm, ropts, *ropts.header)) return nullptr;
      std::unique_ptr<FST> fst(FST::Read(strm, ropts));
      if (fst == nullptr || !internal::CompactArcStoreValid(*fst, ropts)) return nullptr;
      return fst.release();
    } else {
      return FST::Read(strm, opts);
    }
  }
  static Fst<Arc>* ConvertFst(const Fst<Arc>& fst) { return MakeCompactFst<FST>(fst); }
};

}  // namespace nlp_fst

#endif  // GRAMMAR_COMPACT_COMPACT_FST_MAKER_H_
