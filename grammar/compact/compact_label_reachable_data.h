// CompactLabelReachableData<Label, T>: the label-reachability data that a
// look-ahead grammar FST carries as its add-on and that OpenFst's
// LabelReachable consults: per state, the set of reachability indices of the
// labels that can be read from it on, as sorted disjoint half-open intervals,
// and the map from arc labels to those indices (label -1 stands for reaching
// a final state). In memory it is OpenFst's LabelReachableData; its stored
// form narrows interval counts and bounds to the unsigned type T.
//
// Stored form (little-endian): bool reach_input; bool keep_relabel_data;
// [int64 N, N x (int32 label, int32 index)] when keeping relabel data;
// int32 final label; int64 S; S x (T count, count x (T begin, T end)).
//
// Read returns null (after an ERROR line) on a short or damaged stream.
// Write refuses (ERROR line, the stream's failbit set, false) data whose
// interval counts or bounds do not fit T, so no file is silently truncated.
// Data read without its label map answers reachability queries but cannot
// relabel: HaveRelabelData() is false and the label map is empty.
#ifndef GRAMMAR_COMPACT_COMPACT_LABEL_REACHABLE_DATA_H_
#define GRAMMAR_COMPACT_COMPACT_LABEL_REACHABLE_DATA_H_

#include <algorithm>
#include <cstdint>
#include <istream>
#include <limits>
#include <memory>
#include <string>
#include <ostream>
#include <unordered_map>
#include <vector>

#include "grammar/compact/compact_io.h"
#include "speech/portable/compat/openfst.h"

namespace nlp_fst {
namespace grm_utils {
namespace internal {

// Logs "CompactLabelReachableData: no relabeling data" at ERROR.
void LogNoRelabelingData();

template <class L, class T>
class CompactLabelReachableData {
 public:
  using Label = L;
  using LabelIntervalSet = IntervalSet<Label>;
  using Interval = typename LabelIntervalSet::Interval;

  explicit CompactLabelReachableData(bool reach_input, bool keep_relabel_data = true)
      : reach_input_(reach_input),
        keep_relabel_data_(keep_relabel_data),
        have_relabel_data_(true),
        final_label_(kNoLabel) {}

  bool ReachInput() const { return reach_input_; }
  bool KeepRelabelData() const { return keep_relabel_data_; }
  bool HaveRelabelData() const { return have_relabel_data_; }

  std::vector<LabelIntervalSet>* MutableIntervalSets() { return &interval_sets_; }
  const LabelIntervalSet& GetIntervalSet(int s) const { return interval_sets_[s]; }
  int NumIntervalSets() const { return interval_sets_.size(); }

  // Without relabel data: an ERROR line, then the (empty) map.
  std::unordered_map<Label, Label>* MutableLabel2Index() {
    if (!have_relabel_data_) LogNoRelabelingData();
    return &label2index_;
  }
  const std::unordered_map<Label, Label>* Label2Index() const {
    if (!have_relabel_data_) LogNoRelabelingData();
    return &label2index_;
  }

  void SetFinalLabel(Label final_label) { final_label_ = final_label; }
  // The index standing for a final state; while unset, the map's value for
  // label -1 (entered as 0 when absent).
  Label FinalLabel() const {
    if (final_label_ == kNoLabel) final_label_ = label2index_[kNoLabel];
    return final_label_;
  }

  static CompactLabelReachableData* Read(std::istream& strm, const FstReadOptions& opts);
  bool Write(std::ostream& strm, const FstWriteOptions& opts) const;

 private:
  CompactLabelReachableData() = default;

  bool reach_input_ = false;
  bool keep_relabel_data_ = false;
  bool have_relabel_data_ = false;
  mutable Label final_label_ = kNoLabel;
  mutable std::unordered_map<Label, Label> label2index_;
  std::vector<LabelIntervalSet> interval_sets_;
};

// Logs the reason a stored reachability set is refused at ERROR.
void LogBadReachabilityData(const char* what, const std::string& source);

template <class L, class T>
CompactLabelReachableData<L, T>* CompactLabelReachableData<L, T>::Read(
    std::istream& strm, const FstReadOptions& opts) {
  using nlp_fst::internal::BytesLeft;
  using nlp_fst::internal::ReadValue;
  std::unique_ptr<CompactLabelReachableData> data(new CompactLabelReachableData);
  data->label2index_.reserve(10);
  // A count is refused when even its smallest encoding would not fit in
  // what the stream has left.
  auto count_fits = [&strm](int64_t count, int64_t bytes_each) {
    if (count < 0) return false;
    const int64_t left = BytesLeft(strm);
    return left < 0 || count <= left / bytes_each;
  };
  if (!ReadValue(strm, &data->reach_input_) || !ReadValue(strm, &data->keep_relabel_data_)) {
    LogBadReachabilityData("short header", opts.source);
    return nullptr;
  }
  data->have_relabel_data_ = data->keep_relabel_data_;
  if (data->keep_relabel_data_) {
    int64_t n = 0;
    if (!ReadValue(strm, &n) || !count_fits(n, 8)) {
      LogBadReachabilityData("bad label map size", opts.source);
      return nullptr;
    }
    for (int64_t i = 0; i < n; ++i) {
      int32_t label = 0, index = 0;
      if (!ReadValue(strm, &label) || !ReadValue(strm, &index)) {
        LogBadReachabilityData("short label map", opts.source);
        return nullptr;
      }
      data->label2index_.emplace(label, index);  // The first occurrence wins.
    }
  }
  int32_t final_label = 0;
  int64_t num_sets = 0;
  if (!ReadValue(strm, &final_label) || !ReadValue(strm, &num_sets) ||
      !count_fits(num_sets, sizeof(T))) {
    LogBadReachabilityData("bad interval set count", opts.source);
    return nullptr;
  }
  data->final_label_ = final_label;
  data->interval_sets_.resize(num_sets);
  for (auto& set : data->interval_sets_) {
    T count = 0;
    if (!ReadValue(strm, &count) || !count_fits(count, 2 * sizeof(T))) {
      LogBadReachabilityData("bad interval count", opts.source);
      return nullptr;
    }
    auto* intervals = set.MutableIntervals();
    intervals->resize(count);
    Label previous_end = 0;
    for (auto& interval : *intervals) {
      T begin = 0, end = 0;
      if (!ReadValue(strm, &begin) || !ReadValue(strm, &end)) {
        LogBadReachabilityData("short interval set", opts.source);
        return nullptr;
      }
      interval.begin = static_cast<Label>(begin);
      interval.end = static_cast<Label>(end);
      if (interval.begin < previous_end || interval.end <= interval.begin) {
        LogBadReachabilityData("intervals not sorted and disjoint", opts.source);
        return nullptr;
      }
      previous_end = interval.end;
    }
  }
  return data.release();
}

template <class L, class T>
bool CompactLabelReachableData<L, T>::Write(std::ostream& strm,
                                            const FstWriteOptions& /*opts*/) const {
  using nlp_fst::internal::WriteValue;
  constexpr uint64_t kMax = std::numeric_limits<T>::max();
  for (const auto& set : interval_sets_) {
    if (static_cast<uint64_t>(set.Size()) > kMax) {
      LOG(ERROR) << "Can't fit interval set into an AlphaType.";
      strm.setstate(std::ios::failbit);
      return false;
    }
    for (const auto& interval : set) {
      if (interval.begin < 0 || static_cast<uint64_t>(interval.end) > kMax) {
        LOG(ERROR) << "Can't fit interval bound " << interval.end << " into an AlphaType.";
        strm.setstate(std::ios::failbit);
        return false;
      }
    }
  }
  // First: settling the final label may enter label -1 into the map.
  const Label final_label = FinalLabel();
  WriteValue(strm, reach_input_);
  WriteValue(strm, keep_relabel_data_);
  if (keep_relabel_data_) {
    WriteValue(strm, static_cast<int64_t>(label2index_.size()));
    for (const auto& [label, index] : label2index_) {
      WriteValue(strm, static_cast<int32_t>(label));
      WriteValue(strm, static_cast<int32_t>(index));
    }
  }
  WriteValue(strm, static_cast<int32_t>(final_label));
  WriteValue(strm, static_cast<int64_t>(interval_sets_.size()));
  for (const auto& set : interval_sets_) {
    WriteValue(strm, static_cast<T>(set.Size()));
    for (const auto& interval : set) {
      WriteValue(strm, static_cast<T>(interval.begin));
      WriteValue(strm, static_cast<T>(interval.end));
    }
  }
  return true;
}

}  // namespace internal
}  // namespace grm_utils
}  // namespace nlp_fst

#endif  // GRAMMAR_COMPACT_COMPACT_LABEL_REACHABLE_DATA_H_
