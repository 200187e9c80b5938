// ShrunkArrayFstData: a store for OpenFst's CompactFst holding what
// CompactArcStore holds (per-state element offsets and the elements of a
// LowOrderCompactor) with every element field in its own column, each column
// and the offsets bit-packed by ShrunkArray, so that each takes only the bits
// its values need. Type name "shrunk_array".
//
// Stored form after the compactor's data: five regions (offsets, ilabels,
// olabels, weights, next states), each framed as
//   [align] int64 byte count N, [align] two descriptor words, [align] N bytes,
// where [align] pads to a multiple of 16 of the stream position when the FST
// is written aligned (file version 1) and is absent otherwise.
//
// A store is immutable once built or read; copies share the regions, and
// element access keeps no cursor, so several threads may read one store.
// Read returns null (after ERROR lines naming the region) on a short or
// damaged stream, including offsets, labels or next states outside the FST.
#ifndef GRAMMAR_COMPACT_SHRUNK_ARRAY_FST_DATA_H_
#define GRAMMAR_COMPACT_SHRUNK_ARRAY_FST_DATA_H_

#include <cstdint>
#include <limits>
#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <type_traits>
#include <vector>

#include "base/packed/shrunk_array.h"
#include "grammar/compact/compact_io.h"
#include "grammar/compact/compact_store_check.h"
#include "grammar/compact/low_order_compactor.h"
#include "speech/portable/compat/openfst.h"

namespace nlp_fst {
namespace internal {

// One packed region: the ShrunkArray descriptor and its words, owned either
// by the region or by the mapped-file object it was read into.
class ShrunkArrayData {
 public:
  ShrunkArrayData() = default;
  ShrunkArrayData(const ShrunkArrayData&) = delete;
  ShrunkArrayData& operator=(const ShrunkArrayData&) = delete;

  // Packs `values` (ShrunkArray::Write with option 3) into this region.
  void Pack(const std::vector<uint8_t>& values);
  void Pack(const std::vector<uint16_t>& values);
  void Pack(const std::vector<uint32_t>& values);

  // False after an ERROR line on a short stream or a size beyond its end.
  bool Read(std::istream& strm, const FstReadOptions& opts, const FstHeader& hdr);
  // False after an ERROR line when the stream position is unknown while
  // aligning; other stream errors are left to the caller to detect.
  bool Write(std::ostream& strm, const FstWriteOptions& opts) const;

  const uint64_t* descriptor() const { return descriptor_; }
  const uint64_t* words() const { return words_; }
  int64_t size() const { return size_; }

 private:
  uint64_t descriptor_[2] = {0, 0};
  const uint64_t* words_ = nullptr;
  int64_t size_ = 0;
  std::unique_ptr<uint64_t[]> owned_;
  std::unique_ptr<MappedFile> mapped_;
};

// A region with a reader bound to it; shared by the copies of a store.
class ShrunkArrayColumn {
 public:
  // Packs `values` and binds the reader.
  template <class T>
  explicit ShrunkArrayColumn(const std::vector<T>& values) {
    data_.Pack(values);
    Bind();
  }
  ShrunkArrayColumn() = default;
  ShrunkArrayColumn(const ShrunkArrayColumn&) = delete;
  ShrunkArrayColumn& operator=(const ShrunkArrayColumn&) = delete;

  // Reads a region and binds it as an array of `n` values: false (after an
  // ERROR line) when the stream is short or the region cannot hold them.
  bool Read(std::istream& strm, const FstReadOptions& opts, const FstHeader& hdr, uint64_t n);
  bool Write(std::ostream& strm, const FstWriteOptions& opts) const {
    return data_.Write(strm, opts);
  }

  uint64_t Get(unsigned int i) const { return reader_->SharedGet(i); }
  const ShrunkArrayData& data() const { return data_; }
  // A new reader of this region with its own cursor, for a pass in index
  // order (ShrunkArray::Reader::Get), bound as checked as the column's own
  // reader; the caller owns it.
  ShrunkArray::Reader* NewCursor() const;

 private:
  void Bind();

  ShrunkArrayData data_;
  std::unique_ptr<ShrunkArray::Reader> reader_;
  // Set by Read: the region came from a file and was checked for `n_` values.
  bool checked_ = false;
  uint64_t n_ = 0;
};

}  // namespace internal

template <class E, class Unsigned>
class ShrunkArrayFstData {
 public:
  using Element = E;
  using ILabelType = decltype(Element::ilabel);
  using OLabelType = decltype(Element::olabel);
  using WeightType = decltype(Element::weight);
  using StateType = decltype(Element::nextstate);
  static_assert(std::is_same<Unsigned, uint32_t>::value, "offsets are 32-bit");
  static_assert(sizeof(WeightType) == 2 && sizeof(StateType) == 4,
                "half-float weights and 32-bit next states");

  ShrunkArrayFstData() = default;
  // O(1): the copy shares the regions.
  ShrunkArrayFstData(const ShrunkArrayFstData&) = default;

  // Compacts every final weight and arc of `fst` with `arc_compactor`; on
  // failure the error flag is set after an FST error report.
  template <class Arc, class ArcCompactor>
  ShrunkArrayFstData(const Fst<Arc>& fst, const ArcCompactor& arc_compactor);

  template <class ArcCompactor>
  static ShrunkArrayFstData* Read(std::istream& strm, const FstReadOptions& opts,
                                  const FstHeader& hdr, const ArcCompactor& arc_compactor);

  bool Write(std::ostream& strm, const FstWriteOptions& opts) const;

  Unsigned States(ssize_t i) const { return states_->Get(i); }

  Element Compacts(size_t i) const {
    Element element;
    element.weight = static_cast<WeightType>(weights_->Get(i));
    element.ilabel = static_cast<ILabelType>(ilabels_->Get(i));
    element.olabel = static_cast<OLabelType>(olabels_->Get(i));
    element.nextstate = static_cast<StateType>(nextstates_->Get(i));
    return element;
  }

  size_t NumStates() const { return nstates_; }
  size_t NumCompacts() const { return ncompacts_; }
  size_t NumArcs() const { return narcs_; }
  ssize_t Start() const { return start_; }
  bool Error() const { return error_; }

  static const std::string& Type() {
    static const std::string* const type = new std::string("shrunk_array");
    return *type;
  }

 private:
  using Column = std::shared_ptr<const internal::ShrunkArrayColumn>;

  // Offsets ascend to ncompacts; only a state's first element holds a
  // final weight; every other element expands to labels (in the
  // compactor's tables) and a next state of the FST.
  template <class ArcCompactor>
  bool Valid(const ArcCompactor& arc_compactor) const;

  Column states_;
  Column ilabels_;
  Column olabels_;
  Column weights_;
  Column nextstates_;
  size_t nstates_ = 0;
  size_t ncompacts_ = 0;
  size_t narcs_ = 0;
  ssize_t start_ = kNoStateId;
  bool error_ = false;
};

template <class E, class Unsigned>
template <class Arc, class ArcCompactor>
ShrunkArrayFstData<E, Unsigned>::ShrunkArrayFstData(const Fst<Arc>& fst,
                                                    const ArcCompactor& arc_compactor) {
  const CompactArcStore<Element, Unsigned> store(fst, arc_compactor);
  if (store.Error()) {
    FSTERROR() << "ShrunkArrayFstData: failed to construct compact data";
    error_ = true;
    return;
  }
  nstates_ = store.NumStates();
  ncompacts_ = store.NumCompacts();
  narcs_ = store.NumArcs();
  start_ = store.Start();
  std::vector<Unsigned> offsets(nstates_ + 1);
  for (size_t s = 0; s <= nstates_; ++s) offsets[s] = nstates_ == 0 ? 0 : store.States(s);
  std::vector<ILabelType> ilabels(ncompacts_);
  std::vector<OLabelType> olabels(ncompacts_);
  std::vector<WeightType> weights(ncompacts_);
  std::vector<StateType> nextstates(ncompacts_);
  for (size_t i = 0; i < ncompacts_; ++i) {
    const Element& element = store.Compacts(i);
    ilabels[i] = element.ilabel;
    olabels[i] = element.olabel;
    weights[i] = element.weight;
    nextstates[i] = element.nextstate;
  }
  states_ = std::make_shared<const internal::ShrunkArrayColumn>(offsets);
  ilabels_ = std::make_shared<const internal::ShrunkArrayColumn>(ilabels);
  olabels_ = std::make_shared<const internal::ShrunkArrayColumn>(olabels);
  weights_ = std::make_shared<const internal::ShrunkArrayColumn>(weights);
  nextstates_ = std::make_shared<const internal::ShrunkArrayColumn>(nextstates);
}

template <class E, class Unsigned>
template <class ArcCompactor>
ShrunkArrayFstData<E, Unsigned>* ShrunkArrayFstData<E, Unsigned>::Read(
    std::istream& strm, const FstReadOptions& opts, const FstHeader& hdr,
    const ArcCompactor& arc_compactor) {
  std::unique_ptr<ShrunkArrayFstData> data(new ShrunkArrayFstData);
  data->start_ = hdr.Start();
  data->narcs_ = hdr.NumArcs();
  if (hdr.NumStates() < 0 || hdr.NumStates() >= std::numeric_limits<Unsigned>::max() ||
      hdr.Start() >= hdr.NumStates() || hdr.Start() < kNoStateId) {
    internal::LogBadCompactData("Bad state counts in the header", opts.source);
    return nullptr;
  }
  data->nstates_ = hdr.NumStates();
  auto read_column = [&](Column* column, uint64_t n, const char* what) {
    auto read = std::make_shared<internal::ShrunkArrayColumn>();
    if (!read->Read(strm, opts, hdr, n)) {
      LOG(ERROR) << "Read: Failed to read " << what;
      return false;
    }
    *column = std::move(read);
    return true;
  };
  if (!read_column(&data->states_, data->nstates_ + 1, "states")) return nullptr;
  data->ncompacts_ = data->states_->Get(data->nstates_);
  if (!read_column(&data->ilabels_, data->ncompacts_, "ilabels") ||
      !read_column(&data->olabels_, data->ncompacts_, "olabels") ||
      !read_column(&data->weights_, data->ncompacts_, "weights") ||
      !read_column(&data->nextstates_, data->ncompacts_, "next states")) {
    return nullptr;
  }
  if (!data->Valid(arc_compactor)) {
    internal::LogBadCompactData("Offsets, labels or next states outside the FST", opts.source);
    return nullptr;
  }
  return data.release();
}

template <class E, class Unsigned>
template <class ArcCompactor>
bool ShrunkArrayFstData<E, Unsigned>::Valid(const ArcCompactor& arc_compactor) const {
  // One pass in index order with cursors.
  std::unique_ptr<ShrunkArray::Reader> states(states_->NewCursor());
  std::unique_ptr<ShrunkArray::Reader> ilabels(ilabels_->NewCursor());
  std::unique_ptr<ShrunkArray::Reader> olabels(olabels_->NewCursor());
  std::unique_ptr<ShrunkArray::Reader> nextstates(nextstates_->NewCursor());
  Element element{};
  return internal::CompactElementsValid(
      nstates_, ncompacts_, arc_compactor,
      [&](size_t s) { return static_cast<Unsigned>(states->Get(s)); },
      [&](size_t i) -> const Element& {
        element.ilabel = static_cast<ILabelType>(ilabels->Get(i));
        element.olabel = static_cast<OLabelType>(olabels->Get(i));
        element.nextstate = static_cast<StateType>(nextstates->Get(i));
        return element;
      });
}

template <class E, class Unsigned>
bool ShrunkArrayFstData<E, Unsigned>::Write(std::ostream& strm,
                                            const FstWriteOptions& opts) const {
  if (error_ || states_ == nullptr) {
    LOG(ERROR) << "Write: Write failed: " << opts.source;
    return false;
  }
  for (const Column* column : {&states_, &ilabels_, &olabels_, &weights_, &nextstates_}) {
    if (!(*column)->Write(strm, opts)) return false;
  }
  strm.flush();
  if (!strm) {
    LOG(ERROR) << "Write: Write failed: " << opts.source;
    return false;
  }
  return true;
}

}  // namespace nlp_fst

#endif  // GRAMMAR_COMPACT_SHRUNK_ARRAY_FST_DATA_H_
