#include "grammar/manager/fst_layout_check.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "speech/portable/compat/logging.h"
#include "speech/tts/engine/pipeline/resources/resource_stream_buffer.h"
#include "strings/stringpiece.h"

namespace speech {
namespace tts {
namespace {

// The magic numbers of OpenFst's binary FST and symbol table forms, and the
// header flags that announce the symbol tables.
constexpr int32_t kFstMagicNumber = 2125659606;
constexpr int32_t kSymbolTableMagicNumber = 2125658996;
constexpr int32_t kHasInputSymbols = 0x1;
constexpr int32_t kHasOutputSymbols = 0x2;
constexpr int32_t kIsAligned = 0x4;
// Const FSTs of this version are aligned whatever their flags say.
constexpr int32_t kAlignedConstVersion = 1;
// Bytes of one stored standard arc.
constexpr int64_t kArcBytes = 16;
// Type names longer than this are none the walk knows.
constexpr int32_t kShortString = 128;
// The number after the header of an add-on FST (a look-ahead FST) that
// announces its wrapped FST, a whole FST with its own header.
constexpr int32_t kAddOnMagicNumber = 446681434;
// Add-on FSTs wrapped in each other deeper than this are refused.
constexpr int kMaxAddOnDepth = 4;
// The label that marks a compact element holding its state's final weight.
constexpr int32_t kFinalElementLabel = -1;

// OpenFst's own compact FSTs over the standard arc (32-bit offsets, its
// CompactArcStore): each element is `words` 32-bit words, the label first
// and, unless the next state is implied (state s leads to s + 1), the next
// state last; variable-size types store per-state element offsets.
struct OpenFstCompactType {
  const char* type;
  int words;
  bool variable;
  bool next_implied;
};
constexpr OpenFstCompactType kOpenFstCompactTypes[] = {
    {"compact_acceptor", 3, true, false},
    {"compact_unweighted_acceptor", 2, true, false},
    {"compact_unweighted", 3, true, false},
    {"compact_string", 1, false, true},
    {"compact_weighted_string", 2, false, true},
};

const OpenFstCompactType* FindOpenFstCompactType(const std::string& type) {
  for (const OpenFstCompactType& compact : kOpenFstCompactTypes) {
    if (type == compact.type) return &compact;
  }
  return nullptr;
}

// Reads the header fields in order; every read is checked against `end`.
class HeaderWalk {
 public:
  // `start` is the stream's position.
  HeaderWalk(std::istream* stream, int64_t start, int64_t end, bool non_negative_costs)
      : stream_(stream),
        resource_(dynamic_cast<ResourceStreamBuffer*>(stream->rdbuf())),
        position_(start),
        end_(end),
        non_negative_costs_(non_negative_costs) {}

  template <typename T>
  bool Read(T* value) {
    if (Remaining() < static_cast<int64_t>(sizeof(T))) return false;
    stream_->read(reinterpret_cast<char*>(value), sizeof(T));
    position_ += sizeof(T);
    return !stream_->fail();
  }

  // Short stretches (symbols, padding) are read past rather than sought
  // over: a seek of a file-backed stream costs system calls.
  bool Skip(int64_t bytes) {
    if (bytes > Remaining()) return false;
    constexpr int64_t kReadPast = 256;
    if (bytes <= kReadPast) {
      char scratch[kReadPast];
      stream_->read(scratch, bytes);
    } else {
      stream_->seekg(bytes, std::ios_base::cur);
    }
    position_ += bytes;
    return !stream_->fail();
  }

  // A string: int32 length, then that many bytes, skipped; the first
  // kShortString bytes are kept in `text` (when given).
  bool SkipString(std::string* text = nullptr) {
    int32_t length = 0;
    if (!Read(&length) || length < 0 || length > Remaining()) return false;
    if (text == nullptr || length > kShortString) return Skip(length);
    text->resize(length);
    stream_->read(&(*text)[0], length);
    position_ += length;
    return !stream_->fail();
  }

  // Reads `count` records of N 32-bit words, a block at a time, and hands
  // each to `check`, which answers null or what is wrong with it. Null when
  // every record passes; `short_read` when the data ends first.
  template <int N, typename Check>
  const char* ReadRecords(int64_t count, const char* short_read, Check check) {
    // Long runs of records of a resource held in memory (the arrays of a
    // mapped G2P model of 20 MB) are checked where they lie, and the stream
    // is moved past them; short ones (a state's arcs) are read.
    constexpr int64_t kInPlaceBytes = 64 * 1024;
    const int64_t total = count * N * 4;
    const char* in_place = resource_ == nullptr || total < kInPlaceBytes || total > Remaining()
                               ? nullptr
                               : resource_->InPlace(position_, total);
    if (in_place != nullptr && reinterpret_cast<uintptr_t>(in_place) % alignof(uint32_t) == 0) {
      const uint32_t* records = reinterpret_cast<const uint32_t*>(in_place);
      for (int64_t i = 0; i < count; ++i) {
        const char* problem = check(records + N * i);
        if (problem != nullptr) return problem;
      }
      stream_->seekg(total, std::ios_base::cur);
      position_ += total;
      return stream_->fail() ? short_read : nullptr;
    }
    constexpr int64_t kBlockRecords = 1024;
    uint32_t block[kBlockRecords * N];
    while (count > 0) {
      const int64_t records = std::min(count, kBlockRecords);
      const int64_t bytes = records * N * 4;
      if (bytes > Remaining()) return short_read;
      stream_->read(reinterpret_cast<char*>(block), bytes);
      if (stream_->fail()) return short_read;
      position_ += bytes;
      for (int64_t i = 0; i < records; ++i) {
        const char* problem = check(block + N * i);
        if (problem != nullptr) return problem;
      }
      count -= records;
    }
    return nullptr;
  }

  // Skips to the next multiple of 16 from the start of the stream, as
  // OpenFst does before the arrays of an aligned FST.
  bool Align() { return Skip((16 - position_ % 16) % 16); }

  // The states of a vector FST over the standard arc: a float final weight,
  // an int64 arc count, then per arc int32 input and output labels, a float
  // weight and the int32 next state. Up to `num_states` states (-1: up to
  // the end); every next state must be one of them.
  const char* CheckVectorStates(int64_t num_states, int64_t start_state) {
    int64_t states = 0;
    int64_t last_target = -1;
    for (; num_states < 0 || states < num_states; ++states) {
      if (num_states < 0 && Remaining() == 0) break;
      float final_weight = 0;
      int64_t num_arcs = 0;
      if (!Read(&final_weight) || !Read(&num_arcs)) return "a state runs past the end of the data";
      uint32_t final_word = 0;
      memcpy(&final_word, &final_weight, sizeof(final_word));
      if (!CostFits(final_word)) return "a negative or invalid cost";
      if (num_arcs < 0 || num_arcs > Remaining() / kArcBytes) {
        return "more arcs than the data can hold";
      }
      const char* problem = ReadRecords<4>(num_arcs, "an arc runs past the end of the data",
                                           [&](const uint32_t* arc) {
        const int32_t target = static_cast<int32_t>(arc[3]);
        last_target = std::max<int64_t>(last_target, target);
        if (!CostFits(arc[2])) return "a negative or invalid cost";
        return target < 0 ? "an arc to a state that does not exist" : nullptr;
      });
      if (problem != nullptr) return problem;
    }
    if (last_target >= states) return "an arc to a state that does not exist";
    if (start_state >= states) return "a start state that does not exist";
    if (start_state < 0 && states > 0) return "no start state, though it has states";
    return nullptr;
  }

  // The arrays of a const FST over the standard arc: per state a float
  // final weight and uint32 first arc, arc count and two epsilon counts;
  // then the arcs as in a vector FST. Every state's arcs must lie inside
  // the arc array and every next state must exist.
  const char* CheckConstArrays(int64_t num_states, int64_t num_arcs, bool aligned) {
    if (num_states < 0 || num_arcs < 0) return "no state or arc count";
    if (aligned && !Align()) return "the states run past the end of the data";
    const char* problem = ReadRecords<5>(num_states, "the states run past the end of the data",
                                         [&](const uint32_t* state) {
      if (!CostFits(state[0])) return "a negative or invalid cost";
      return static_cast<int64_t>(state[1]) + state[2] > num_arcs
                 ? "a state's arcs lie outside the arc array"
                 : nullptr;
    });
    if (problem != nullptr) return problem;
    if (aligned && !Align()) return "the arcs run past the end of the data";
    return ReadRecords<4>(num_arcs, "the arcs run past the end of the data",
                          [&](const uint32_t* arc) {
      const int32_t target = static_cast<int32_t>(arc[3]);
      if (!CostFits(arc[2])) return "a negative or invalid cost";
      return target < 0 || target >= num_states ? "an arc to a state that does not exist"
                                                : nullptr;
    });
  }

  // The arrays of one of OpenFst's compact FSTs (see OpenFstCompactType)
  // with elements of N words: for a variable-size type the nstates + 1
  // element offsets, which must ascend from 0, then the elements. A state's
  // first element may hold its final weight; every other element must lead
  // to a state of the FST.
  template <int N>
  const char* CheckCompactArrays(const OpenFstCompactType& compact, int64_t num_states,
                                 bool aligned) {
    if (num_states < 0) return "no state count";
    std::vector<uint32_t> offsets;
    int64_t num_elements = num_states;
    if (compact.variable) {
      if ((aligned && !Align()) || num_states + 1 > Remaining() / 4) {
        return "the offsets run past the end of the data";
      }
      offsets.resize(num_states + 1);
      stream_->read(reinterpret_cast<char*>(offsets.data()), 4 * (num_states + 1));
      position_ += 4 * (num_states + 1);
      if (stream_->fail()) return "the offsets run past the end of the data";
      if (offsets[0] != 0) return "element offsets out of order";
      for (int64_t s = 0; s < num_states; ++s) {
        if (offsets[s + 1] < offsets[s]) return "element offsets out of order";
      }
      num_elements = offsets[num_states];
    }
    if (aligned && !Align()) return "the elements run past the end of the data";
    int64_t state = 0, index = 0;
    return ReadRecords<N>(num_elements, "the elements run past the end of the data",
                          [&](const uint32_t* element) -> const char* {
      bool first = true;
      if (compact.variable) {
        while (offsets[state + 1] <= index) ++state;
        first = offsets[state] == index;
      } else {
        state = index;
      }
      ++index;
      const int32_t label = static_cast<int32_t>(element[0]);
      if (first && label == kFinalElementLabel) return nullptr;
      const int64_t next =
          compact.next_implied ? state + 1 : static_cast<int32_t>(element[N - 1]);
      return next < 0 || next >= num_states ? "an arc to a state that does not exist" : nullptr;
    });
  }

  // The bytes left up to `end`.
  int64_t Remaining() const { return end_ - position_; }

  // A symbol table: magic number, name, available key, size, then size
  // pairs of a symbol and an int64 key.
  bool SkipSymbolTable() {
    int32_t magic = 0;
    int64_t available_key = 0, size = 0;
    if (!Read(&magic) || magic != kSymbolTableMagicNumber || !SkipString() ||
        !Read(&available_key) || !Read(&size) || size < 0 || size > Remaining() / 12) {
      return false;
    }
    for (int64_t i = 0; i < size; ++i) {
      int64_t key = 0;
      if (!SkipString() || !Read(&key)) return false;
    }
    return true;
  }

 private:
  // Whether a stored weight passes the cost check (when it is asked for).
  bool CostFits(uint32_t word) const {
    if (!non_negative_costs_) return true;
    float cost = 0;
    memcpy(&cost, &word, sizeof(cost));
    return cost >= 0.0f;  // false for NaN
  }

  std::istream* stream_;
  // The stream's buffer when it is one over a file resource, else null.
  ResourceStreamBuffer* const resource_;
  int64_t position_;
  const int64_t end_;
  const bool non_negative_costs_;
};

// A state or arc count: -1 (unknown) or no more than the bytes left, as
// every stored state and arc takes at least one byte.
bool CountFits(int64_t count, int64_t remaining) { return count >= -1 && count <= remaining; }

bool LayoutFits(std::istream* stream, int64_t end, int depth, bool non_negative_costs);

// Whether a reader of FST type `type` over the standard arc is registered in
// this process. OpenFst looks an unknown type up as a shared object
// ("<type>-fst.so", opened from the library path), so an unchecked type name
// would let a data file choose code to load; the lookup here never does.
struct StandardFstRegistry : nlp_fst::FstRegister<nlp_fst::StdArc> {
  static bool Knows(const std::string& type) {
    const nlp_fst::FstRegister<nlp_fst::StdArc>* registry =
        nlp_fst::FstRegister<nlp_fst::StdArc>::GetRegister();
    return (registry->*(&StandardFstRegistry::LookupEntry))(type) != nullptr;
  }
};

// The wrapped FST of an add-on FST, after its header: the add-on number,
// then an FST whose header OpenFst reads as unchecked as the outer one. Null
// when it fits (or the number is missing, which OpenFst refuses itself).
const char* CheckAddOn(HeaderWalk* walk, std::istream* stream, int64_t end, int depth) {
  int32_t magic = 0;
  if (!walk->Read(&magic) || magic != kAddOnMagicNumber) return nullptr;
  if (depth >= kMaxAddOnDepth) return "add-on FSTs wrapped too deeply";
  return LayoutFits(stream, end, depth + 1, false) ? nullptr : "a wrapped FST that does not fit";
}

bool LayoutFits(std::istream* stream, int64_t end, int depth, bool non_negative_costs) {
  const std::streampos start = stream->tellg();
  if (start < 0) {
    VLOG(1) << "Damaged FST: the stream position cannot be told";
    return false;
  }
  HeaderWalk walk(stream, static_cast<int64_t>(start), end, non_negative_costs);
  int32_t magic = 0, version = 0, flags = 0;
  uint64_t properties = 0;
  int64_t start_state = 0, num_states = 0, num_arcs = 0;
  std::string fst_type, arc_type;
  const char* problem = nullptr;
  if (!walk.Read(&magic) || magic != kFstMagicNumber) {
    // OpenFst refuses such data before reading anything by a count.
  } else if (!walk.SkipString(&fst_type) || !walk.SkipString(&arc_type)) {
    problem = "a type name runs past the end of the data";
  } else if (!StandardFstRegistry::Knows(fst_type)) {
    problem = "an FST type that no reader here knows";
  } else if (!walk.Read(&version) || !walk.Read(&flags) || !walk.Read(&properties) ||
             !walk.Read(&start_state) || !walk.Read(&num_states) || !walk.Read(&num_arcs)) {
    problem = "the header runs past the end of the data";
  } else if (((flags & kHasInputSymbols) != 0 && !walk.SkipSymbolTable()) ||
             ((flags & kHasOutputSymbols) != 0 && !walk.SkipSymbolTable())) {
    problem = "a symbol table runs past the end of the data";
  } else if (!CountFits(num_states, walk.Remaining()) || !CountFits(num_arcs, walk.Remaining())) {
    problem = "more states or arcs than the data can hold";
  } else if (start_state < -1 || (num_states >= 0 && start_state >= num_states)) {
    problem = "a start state that does not exist";
  } else if (start_state == -1 && num_states > 0) {
    // Only an empty FST has no start state; the algorithms take -1 for a
    // state of the others.
    problem = "no start state, though it has states";
  } else if (arc_type == "standard" && fst_type == "vector") {
    // The states and arcs of the two common types are walked as well:
    // OpenFst trusts their arc counts and never checks their next states.
    problem = walk.CheckVectorStates(num_states, start_state);
  } else if (arc_type == "standard" && fst_type == "const") {
    problem = walk.CheckConstArrays(num_states, num_arcs,
                                    (flags & kIsAligned) != 0 || version == kAlignedConstVersion);
  } else if (fst_type == "edit") {
    // Its wrapped FST and its edits (a vector FST and maps of state ids and
    // weights, read by counts) are read unchecked; no grammar is stored so.
    problem = "an edit FST, whose wrapped FST and edits cannot be checked";
  } else if (StringPiece(fst_type).ends_with("lookahead")) {
    problem = CheckAddOn(&walk, stream, end, depth);
  } else if (const OpenFstCompactType* compact =
                 arc_type == "standard" ? FindOpenFstCompactType(fst_type) : nullptr) {
    // Compact FSTs of this version are aligned whatever their flags say.
    const bool aligned = (flags & kIsAligned) != 0 || version == kAlignedConstVersion;
    switch (compact->words) {
      case 1:
        problem = walk.CheckCompactArrays<1>(*compact, num_states, aligned);
        break;
      case 2:
        problem = walk.CheckCompactArrays<2>(*compact, num_states, aligned);
        break;
      default:
        problem = walk.CheckCompactArrays<3>(*compact, num_states, aligned);
        break;
    }
  }
  stream->clear();
  stream->seekg(start);
  if (problem != nullptr) {
    VLOG(1) << "Damaged FST: " << problem;
    return false;
  }
  return true;
}

// A vector FST of the standard arc, read as OpenFst's own reader reads it
// (the same states, arcs, start and stored properties), but with each
// state's arcs taken in one read instead of four per arc: a grammar
// archive holds hundreds of thousands of arcs. `header` has been read
// already. Null when the read fails.
nlp_fst::StdVectorFst* ReadVectorFst(std::istream* stream, const nlp_fst::FstHeader& header) {
  auto fst = std::make_unique<nlp_fst::StdVectorFst>();
  const int64_t num_states = header.NumStates();
  fst->ReserveStates(num_states);
  std::vector<char> arcs;
  for (int64_t s = 0; s < num_states; ++s) {
    char head[sizeof(float) + sizeof(int64_t)];
    stream->read(head, sizeof(head));
    float final_weight;
    int64_t num_arcs;
    std::memcpy(&final_weight, head, sizeof(final_weight));
    std::memcpy(&num_arcs, head + sizeof(float), sizeof(num_arcs));
    if (stream->fail() || num_arcs < 0) return nullptr;
    const int state = fst->AddState();
    fst->SetFinal(state, nlp_fst::TropicalWeight(final_weight));
    fst->ReserveArcs(state, num_arcs);
    arcs.resize(static_cast<size_t>(num_arcs) * kArcBytes);
    stream->read(arcs.data(), static_cast<std::streamsize>(arcs.size()));
    if (stream->fail()) return nullptr;
    for (int64_t i = 0; i < num_arcs; ++i) {
      const char* stored = arcs.data() + i * kArcBytes;
      int32_t ilabel, olabel, nextstate;
      float weight;
      std::memcpy(&ilabel, stored, 4);
      std::memcpy(&olabel, stored + 4, 4);
      std::memcpy(&weight, stored + 8, 4);
      std::memcpy(&nextstate, stored + 12, 4);
      fst->AddArc(state, nlp_fst::StdArc(ilabel, olabel, nlp_fst::TropicalWeight(weight),
                                         nextstate));
    }
  }
  fst->SetStart(static_cast<int>(header.Start()));
  // The stored properties, as OpenFst's reader keeps them.
  fst->SetProperties(header.Properties(), ~uint64_t{0});
  return fst.release();
}

// Whether ReadVectorFst reads what `header` announces with `options`: a
// vector FST of the standard arc with its state count, no symbol tables
// and nothing the options replace.
bool ReadsAsVectorFst(const nlp_fst::FstHeader& header, const nlp_fst::FstReadOptions& options) {
  return header.FstType() == "vector" && header.ArcType() == nlp_fst::StdArc::Type() &&
         header.Version() >= 2 && header.NumStates() >= 0 &&
         (header.GetFlags() & (kHasInputSymbols | kHasOutputSymbols)) == 0 &&
         options.header == nullptr && options.isymbols == nullptr &&
         options.osymbols == nullptr;
}

}  // namespace

bool FstLayoutFits(std::istream* stream, int64_t end, bool non_negative_costs) {
  return LayoutFits(stream, end, 0, non_negative_costs);
}

bool FstPropertiesHold(const nlp_fst::Fst<nlp_fst::StdArc>& fst) {
  // Only claims of order are checked (a depth-first search over the FST,
  // when the FST makes one): they pick the queues that read by the order.
  // A wrong claim of sorted labels or of weights gives wrong answers, not
  // reads outside the FST, and checking it would cost a pass over every
  // arc of every load.
  constexpr uint64_t kOrderClaims =
      nlp_fst::kAcyclic | nlp_fst::kInitialAcyclic | nlp_fst::kTopSorted;
  const uint64_t stored = fst.Properties(nlp_fst::kFstProperties, false);
  if ((stored & kOrderClaims) == 0) return true;
  uint64_t known = 0;
  const uint64_t computed = nlp_fst::internal::ComputeProperties(fst, kOrderClaims, &known);
  if (!nlp_fst::internal::CompatProperties(stored, computed)) {
    VLOG(1) << "Damaged FST: the stored properties do not hold";
    return false;
  }
  return true;
}

nlp_fst::Fst<nlp_fst::StdArc>* ReadCheckedFst(std::istream* stream, int64_t end,
                                              const nlp_fst::FstReadOptions& options,
                                              bool non_negative_costs) {
  std::unique_ptr<nlp_fst::Fst<nlp_fst::StdArc>> fst;
  // The header check refuses the counts OpenFst would trust; an allocation
  // that fails all the same is a failed read like any other.
  try {
    if (FstLayoutFits(stream, end, non_negative_costs)) {
      nlp_fst::FstHeader header;
      if (header.Read(*stream, options.source)) {
        nlp_fst::FstReadOptions read_options(options);
        read_options.header = &header;
        fst.reset(ReadsAsVectorFst(header, options)
                      ? ReadVectorFst(stream, header)
                      : nlp_fst::Fst<nlp_fst::StdArc>::Read(*stream, read_options));
      }
    }
  } catch (const std::exception& e) {
    LOG(ERROR) << "Reading the FST failed: " << e.what();
  }
  if (fst == nullptr || fst->Properties(nlp_fst::kError, false) || !FstPropertiesHold(*fst)) {
    return nullptr;
  }
  return fst.release();
}

}  // namespace tts
}  // namespace speech
