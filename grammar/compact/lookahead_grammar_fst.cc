/*
 * Builds, expands, relabels and loads look-ahead FSTs by looking their type name up in one
 * constant table of function pointers, each pointing to a template instantiated for that name's
 * label widths and side. A stored FST and its expanded twin report the same name, so they reach
 * the same functions and are told apart by their class. Creation runs in a fixed order: compact
 * with the original labels, compute reachability, attach it as the add-on, then relabel and
 * compact again. The add-on pair is shared, not copied, between a rule, its twins and the
 * relabelling of other operands. Static registerer objects give OpenFst the reader and converter
 * for each name.
 */
#include "grammar/compact/lookahead_grammar_fst.h"

#include <istream>
#include <limits>
#include <memory>
#include <utility>

namespace nlp_fst {
namespace grm_utils {
namespace internal {

// Each text is 35 characters before the digits, 4 digits and 30 after, 69 in all, and the
// terminating zero fills the 70th place; a longer text would not compile. These are definitions of
// specialised static members, so they belong in one source file, while the header only declares
// them.
#define GRAMMAR_COMPACT_DEFINE_LOOKAHEAD_NAMES(I, O, DIGITS)                                   \
  template <>                                                                                  \
  const char LookAheadCompactFstHelper<GrammarCompactFst<StdArc, I, O>>::ilabel_lookahead_name \
      [70] = "compact_low_order_label_densifying_" DIGITS "_shrunk_array_ilabel_lookahead";   \
  template <>                                                                                  \
  const char LookAheadCompactFstHelper<GrammarCompactFst<StdArc, I, O>>::olabel_lookahead_name \
      [70] = "compact_low_order_label_densifying_" DIGITS "_shrunk_array_olabel_lookahead";
GRAMMAR_COMPACT_DEFINE_LOOKAHEAD_NAMES(uint8_t, uint8_t, "1124")
GRAMMAR_COMPACT_DEFINE_LOOKAHEAD_NAMES(uint8_t, uint16_t, "1224")
GRAMMAR_COMPACT_DEFINE_LOOKAHEAD_NAMES(uint16_t, uint8_t, "2124")
GRAMMAR_COMPACT_DEFINE_LOOKAHEAD_NAMES(uint16_t, uint16_t, "2224")
GRAMMAR_COMPACT_DEFINE_LOOKAHEAD_NAMES(uint32_t, uint32_t, "4424")
#undef GRAMMAR_COMPACT_DEFINE_LOOKAHEAD_NAMES

namespace {

// The expanded twin of a look-ahead type: the same name and add-on pair
// over a ConstFst copy of the arcs.
template <class Types>
class AlterMatcherFst : public Types::TwinBase {
 public:
  // Copies the arcs of `fst` as they stand. Their labels are reachability indices already, so the
  // twin type's initialiser does nothing; relabelling here would map indices a second time.
  AlterMatcherFst(const Fst<StdArc>& fst, std::shared_ptr<typename Types::Pair> pair)
      : Types::TwinBase(fst, std::move(pair)) {}
  ~AlterMatcherFst() override = default;
};

// Makes a look-ahead FST from a finished implementation.
template <class Types>
class LookAheadFstFromImpl : public Types::Fst {
 public:
  // The base constructor taking an implementation is open to subclasses only. This class adds no
  // members, and casts to Types::Fst still succeed on its objects.
  explicit LookAheadFstFromImpl(std::shared_ptr<typename Types::Fst::Impl> impl)
      : Types::Fst(std::move(impl)) {}
};

// The interval count and the bounds are stored in T, so what does not fit is refused at creation
// and not first when writing. Ends are exclusive: with uint8_t, [254, 255) fits and [255, 256)
// does not. Checking the end covers the smaller begin.
template <class Types>
bool DataFitsWidth(const typename Types::Data& data) {
  constexpr uint64_t kMax = std::numeric_limits<typename Types::T>::max();
  for (int s = 0; s < data.NumIntervalSets(); ++s) {
    const auto& set = data.GetIntervalSet(s);
    if (static_cast<uint64_t>(set.Size()) > kMax) return false;
    for (const auto& interval : set) {
      if (static_cast<uint64_t>(interval.end) > kMax) return false;
    }
  }
  return true;
}

template <class Types>
Fst<StdArc>* Create(const Fst<StdArc>& fst, const std::set<int>& ialphabet,
                    const std::set<int>& oalphabet) {
  using CompactFst = typename Types::CompactFst;
  using Impl = typename Types::Fst::Impl;
  // The flags carry exactly one of the two look-ahead sides, so this one bit decides the side
  // throughout.
  constexpr bool kInputSide = Types::kFlags & kInputLookAheadMatcher;
  // This first compaction keeps the original labels and already fails when a label lies outside
  // its alphabet, before any reachability is computed.
  std::unique_ptr<CompactFst> compact(
      MakeDensifiedCompactFst<CompactFst>(fst, ialphabet, oalphabet));
  if (compact == nullptr) return nullptr;
  // Keeping the relabel data stores the label-to-index map in the add-on; without it no other
  // operand could later be relabelled to match this rule.
  typename Types::Reachable reachable(*compact, kInputSide, nullptr,
                                      /*keep_relabel_data=*/true);
  if (reachable.Error()) {
    LOG(ERROR) << "CreateLookAheadFst: no reachability for " << Types::kName;
    return nullptr;
  }
  std::shared_ptr<typename Types::Data> data = reachable.GetSharedData();
  if (!DataFitsWidth<Types>(*data)) {
    LOG(ERROR) << "CreateLookAheadFst: reachability intervals too wide for " << Types::kName;
    return nullptr;
  }
  // Exactly one side is set. The relabeler takes a non-null first side to mean the input side, and
  // Read refuses a pair with both.
  auto pair = std::make_shared<typename Types::Pair>(kInputSide ? data : nullptr,
                                                     kInputSide ? nullptr : data);
  auto impl = std::make_shared<Impl>(*compact, Types::kName);
  // The add-on has to be in place before Relabel, which takes the pair and the side to relabel
  // from the implementation and then replaces `impl`.
  impl->SetAddOn(pair);
  if (!Types::Relabeler::Relabel(&impl, ialphabet, oalphabet)) return nullptr;
  return new LookAheadFstFromImpl<Types>(std::move(impl));
}

// The add-on pair of a look-ahead FST or its twin; null for other classes.
template <class Types>
std::shared_ptr<typename Types::Pair> SharedPair(const Fst<StdArc>& fst) {
  if (const auto* stored = dynamic_cast<const typename Types::Fst*>(&fst)) {
    return stored->GetSharedAddOn();
  }
  // The twin is a separate class over ConstFst, so the cast above misses it although the type name
  // is the same.
  if (const auto* twin = dynamic_cast<const typename Types::TwinBase*>(&fst)) {
    return twin->GetSharedAddOn();
  }
  return nullptr;
}

// Works from a stored rule or from another twin. The new FST holds its own reference to the pair
// and so may outlive `fst`.
template <class Types>
Fst<StdArc>* Expand(const Fst<StdArc>& fst) {
  auto pair = SharedPair<Types>(fst);
  if (pair == nullptr) return nullptr;
  return new AlterMatcherFst<Types>(fst, std::move(pair));
}

template <class Types>
bool IsTwin(const Fst<StdArc>& fst) {
  return dynamic_cast<const typename Types::TwinBase*>(&fst) != nullptr;
}

template <class Types>
bool Relabel(const Fst<StdArc>& lookahead, MutableFst<StdArc>* fst) {
  // All checks come before the first change to `fst`, which keeps it untouched on every false
  // return.
  const auto pair = SharedPair<Types>(lookahead);
  if (pair == nullptr) return false;
  const auto data = pair->First() != nullptr ? pair->SharedFirst() : pair->SharedSecond();
  if (data == nullptr) return false;
  if (!data->HaveRelabelData()) {
    LogNoRelabelingData();
    return false;
  }
  // A local object over the shared data: labels missing from the map are numbered in this object,
  // so concurrent or later calls see the same map.
  typename Types::Reachable reachable(data);
  // An input-label rule composes with the other FST's output labels.
  reachable.Relabel(fst, /*relabel_input=*/!data->ReachInput());
  return true;
}

// Reads one stored bool flag: false unless the byte is 0 or 1 (OpenFst
// reads the byte into a bool as it stands).
bool ReadFlag(std::istream& strm, bool* flag) {
  // Starts as an invalid value, so a failed read, which leaves the byte alone, cannot pass as a
  // flag.
  char byte = 2;
  strm.read(&byte, 1);
  *flag = byte == 1;
  return strm.good() && (byte == 0 || byte == 1);
}

// Walks the add-on data of the pair: a flag, the first side's data when
// set, a flag, the other side's when set.
template <class A1, class A2>
bool PairFlagsHold(std::istream& strm, const FstReadOptions& opts, const AddOnPair<A1, A2>*) {
  // The data objects are read only to move the stream on to the next flag and are dropped at once.
  // The unnamed pointer is null and serves only to deduce A1 and A2.
  bool have = false;
  if (!ReadFlag(strm, &have)) return false;
  if (have && std::unique_ptr<A1>(A1::Read(strm, opts)) == nullptr) return false;
  if (!ReadFlag(strm, &have)) return false;
  return !have || std::unique_ptr<A2>(A2::Read(strm, opts)) != nullptr;
}

// Whether the flags of the stored add-on (after its header, symbol tables,
// magic number and wrapped FST: whether the pair is there, then whether
// each side's data is) are bytes 0 or 1. The stream is left where it was.
template <class Types>
bool AddOnFlagsHold(std::istream& strm, const FstReadOptions& opts) {
  using MatcherFst = typename Types::Fst;
  const std::streampos start = strm.tellg();
  bool holds = false;
  // The header has been read when the reader is called through Fst::Read.
  FstHeader own_header;
  const FstHeader* header = opts.header;
  // Called without a header, the function reads it itself, since its flags tell which symbol
  // tables have to be passed over.
  if (header == nullptr && start >= 0 && own_header.Read(strm, opts.source)) header = &own_header;
  bool symbols_read = header != nullptr;
  for (const int32 flag : {FstHeader::HAS_ISYMBOLS, FstHeader::HAS_OSYMBOLS}) {
    if (symbols_read && (header->GetFlags() & flag) != 0) {
      symbols_read = std::unique_ptr<SymbolTable>(SymbolTable::Read(strm, opts.source)) != nullptr;
    }
  }
  int32 magic = 0;
  if (start >= 0 && symbols_read && ReadType(strm, &magic) && magic == kAddOnMagicNumber) {
    FstReadOptions wrapped_opts(opts);
    // The wrapped FST has a header of its own; leaving the outer one set would make its reader
    // skip that step and misread the bytes.
    wrapped_opts.header = nullptr;
    std::unique_ptr<typename MatcherFst::FST> wrapped(
        MatcherFst::FST::Read(strm, wrapped_opts));
    bool have_pair = false;
    holds = wrapped != nullptr && ReadFlag(strm, &have_pair) &&
            (!have_pair ||
             PairFlagsHold(strm, wrapped_opts,
                           static_cast<decltype(std::declval<const MatcherFst&>().GetAddOn())>(
                               nullptr)));
  }
  // A truncated file leaves the stream in a failed state, in which seekg would do nothing, so the
  // state is cleared first.
  strm.clear();
  strm.seekg(start);
  return holds;
}

// The registered reader: the stored form, with the looked-ahead side's data
// present, of that side and with one interval set per state. Flags that are
// not 0 or 1 are refused before OpenFst reads them.
template <class Types>
Fst<StdArc>* Read(std::istream& strm, const FstReadOptions& opts) {
  constexpr bool kInputSide = Types::kFlags & kInputLookAheadMatcher;
  // The check parses the wrapped FST and the data once, and the real read below parses them again
  // from the same position.
  if (!AddOnFlagsHold<Types>(strm, opts)) {
    LOG(ERROR) << "Read: Bad add-on flags in " << Types::kName << ": " << opts.source;
    return nullptr;
  }
  std::unique_ptr<typename Types::Fst> fst(Types::Fst::Read(strm, opts));
  if (fst == nullptr) return nullptr;
  const auto* pair = fst->GetAddOn();
  const auto* data = pair == nullptr ? nullptr : kInputSide ? pair->First() : pair->Second();
  const auto* other = pair == nullptr ? nullptr : kInputSide ? pair->Second() : pair->First();
  // Matching looks interval sets up by state number, so their count has to equal the number of
  // states.
  if (data == nullptr || other != nullptr || data->ReachInput() != kInputSide ||
      data->NumIntervalSets() != fst->NumStates()) {
    LOG(ERROR) << "Read: Bad look-ahead data in " << Types::kName << ": " << opts.source;
    return nullptr;
  }
  return fst.release();
}

// The registered converter: the FST's own labels as the alphabets.
template <class Types>
Fst<StdArc>* Convert(const Fst<StdArc>& fst) {
  // Taking the labels from the arcs means none can be outside its alphabet; labels the FST does
  // not use get no place in the tables.
  std::set<int> ilabels, olabels;
  for (StateIterator<Fst<StdArc>> siter(fst); !siter.Done(); siter.Next()) {
    for (ArcIterator<Fst<StdArc>> aiter(fst, siter.Value()); !aiter.Done(); aiter.Next()) {
      ilabels.insert(aiter.Value().ilabel);
      olabels.insert(aiter.Value().olabel);
    }
  }
  return Create<Types>(fst, ilabels, olabels);
}

// Plain function pointers with common signatures hide the template arguments, and the constexpr
// table needs no run-time initialisation, so static initialisers elsewhere can already use it.
struct Entry {
  const char* name;
  Fst<StdArc>* (*create)(const Fst<StdArc>&, const std::set<int>&, const std::set<int>&);
  Fst<StdArc>* (*expand)(const Fst<StdArc>&);
  bool (*is_twin)(const Fst<StdArc>&);
  bool (*relabel)(const Fst<StdArc>&, MutableFst<StdArc>*);
};

template <class I, class O, bool kInputSide>
constexpr Entry MakeEntry() {
  using Types = LookAheadTypes<I, O, kInputSide>;
  return {Types::kName, &Create<Types>, &Expand<Types>, &IsTwin<Types>, &Relabel<Types>};
}

// Recognition order.
constexpr Entry kEntries[] = {
    MakeEntry<uint8_t, uint8_t, true>(),   MakeEntry<uint8_t, uint8_t, false>(),
    MakeEntry<uint8_t, uint16_t, true>(),  MakeEntry<uint8_t, uint16_t, false>(),
    MakeEntry<uint16_t, uint8_t, true>(),  MakeEntry<uint16_t, uint8_t, false>(),
    MakeEntry<uint16_t, uint16_t, true>(), MakeEntry<uint16_t, uint16_t, false>(),
    MakeEntry<uint32_t, uint32_t, true>(), MakeEntry<uint32_t, uint32_t, false>(),
};

// The whole name has to match. The result points into the static table, or is null for a foreign
// type.
const Entry* FindEntry(const std::string& type) {
  for (const Entry& entry : kEntries) {
    if (type == entry.name) return &entry;
  }
  return nullptr;
}

template <class Types>
class LookAheadFstRegisterer : public GenericRegisterer<FstRegister<StdArc>> {
 public:
  // The key comes from a default-constructed FST, so it is the very name that Type() reports and
  // that file headers carry.
  LookAheadFstRegisterer()
      : GenericRegisterer<FstRegister<StdArc>>(
            typename Types::Fst().Type(),
            FstRegister<StdArc>::Entry(&Read<Types>, &Convert<Types>)) {}
};

// Constructing these objects is what registers the types. A new width pair needs its two lines
// here as well as names, declarations and entries in kEntries; an entry alone could be created but
// not read back.
const LookAheadFstRegisterer<LookAheadTypes<uint8_t, uint8_t, true>> kRegisterer1124I;
const LookAheadFstRegisterer<LookAheadTypes<uint8_t, uint8_t, false>> kRegisterer1124O;
const LookAheadFstRegisterer<LookAheadTypes<uint8_t, uint16_t, true>> kRegisterer1224I;
const LookAheadFstRegisterer<LookAheadTypes<uint8_t, uint16_t, false>> kRegisterer1224O;
const LookAheadFstRegisterer<LookAheadTypes<uint16_t, uint8_t, true>> kRegisterer2124I;
const LookAheadFstRegisterer<LookAheadTypes<uint16_t, uint8_t, false>> kRegisterer2124O;
const LookAheadFstRegisterer<LookAheadTypes<uint16_t, uint16_t, true>> kRegisterer2224I;
const LookAheadFstRegisterer<LookAheadTypes<uint16_t, uint16_t, false>> kRegisterer2224O;
const LookAheadFstRegisterer<LookAheadTypes<uint32_t, uint32_t, true>> kRegisterer4424I;
const LookAheadFstRegisterer<LookAheadTypes<uint32_t, uint32_t, false>> kRegisterer4424O;

}  // namespace
}  // namespace internal

const std::vector<std::string>& LookAheadFstTypeNames() {
  // Built on first use and never deleted, so the reference stays valid even during static
  // destruction.
  static const auto* const names = [] {
    auto* list = new std::vector<std::string>;
    for (const auto& entry : internal::kEntries) list->push_back(entry.name);
    return list;
  }();
  return *names;
}

Fst<StdArc>* CreateLookAheadFst(const std::string& type, const Fst<StdArc>& fst,
                                const std::set<int>& ialphabet,
                                const std::set<int>& oalphabet) {
  const internal::Entry* entry = internal::FindEntry(type);
  if (entry == nullptr) {
    LOG(ERROR) << "CreateLookAheadFst: not a look-ahead type: " << type;
    return nullptr;
  }
  return entry->create(fst, ialphabet, oalphabet);
}

Fst<StdArc>* ExpandKnownLookAheadFstTypes(const Fst<StdArc>& fst) {
  const internal::Entry* entry = internal::FindEntry(fst.Type());
  // Null also when the name is known but the object is neither the stored class nor the twin.
  return entry == nullptr ? nullptr : entry->expand(fst);
}

bool IsExpandedLookAheadFst(const Fst<StdArc>& fst) {
  const internal::Entry* entry = internal::FindEntry(fst.Type());
  return entry != nullptr && entry->is_twin(fst);
}

bool RelabelKnownLookAheadFstTypes(const Fst<StdArc>& lookahead, MutableFst<StdArc>* fst) {
  const internal::Entry* entry = internal::FindEntry(lookahead.Type());
  return entry != nullptr && entry->relabel(lookahead, fst);
}

}  // namespace grm_utils
}  // namespace nlp_fst
