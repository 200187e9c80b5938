// FastMathLogAccumulator<Arc>: the arc-weight accumulator of the look-ahead
// grammar FSTs. Like OpenFst's FastLogAccumulator it keeps, for states with
// at least `arc_limit` arcs, the cumulative log-semiring sums of their arc
// weights every `arc_period` arcs, and sums the weights of a range of arcs
// from them; its log-semiring arithmetic uses the base library's table-driven
// FastExp2 and FastLog2 instead of exp and log.
#ifndef GRAMMAR_COMPACT_FAST_MATH_LOG_ACCUMULATOR_H_
#define GRAMMAR_COMPACT_FAST_MATH_LOG_ACCUMULATOR_H_

#include <algorithm>
#include <memory>
#include <vector>

#include "speech/portable/compat/openfst.h"

namespace nlp_fst {
namespace grm_utils {
namespace internal {

// -log(e^-a + e^-b) = min(a, b) - LogPosExp(|a - b|), with
// LogPosExp(x) = log(1 + e^-x); 0 for x beyond the largest double.
double FastLogPosExp(double x);
// log(1 - e^-x) for x > 0; 0 for x beyond the largest double.
double FastLogMinusExp(double x);

template <class A>
class FastMathLogAccumulator {
 public:
  using Arc = A;
  using StateId = typename Arc::StateId;
  using Weight = typename Arc::Weight;

  explicit FastMathLogAccumulator(ssize_t arc_limit = 20, ssize_t arc_period = 10)
      : arc_limit_(arc_limit),
        arc_period_(arc_period),
        data_(std::make_shared<MutableFastLogAccumulatorData>(arc_limit, arc_period)) {}

  // Copies share the cumulative sums.
  FastMathLogAccumulator(const FastMathLogAccumulator& acc, bool /*safe*/ = false)
      : arc_limit_(acc.arc_limit_),
        arc_period_(acc.arc_period_),
        data_(acc.data_),
        error_(acc.error_) {}

  void SetState(StateId s) {
    state_weights_ = nullptr;
    if (s < data_->NumPositions()) {
      const int pos = data_->WeightPositions()[s];
      if (pos >= 0) state_weights_ = data_->Weights() + pos;
    }
  }

  Weight Sum(Weight w, Weight v) const { return LogPlus(w, v); }

  template <class ArcIter>
  Weight Sum(Weight w, ArcIter* aiter, ssize_t begin, ssize_t end) const {
    if (error_) return Weight::NoWeight();
    Weight sum = w;
    ssize_t index_begin = -1, index_end = -1;
    ssize_t stored_begin = end, stored_end = end;
    if (state_weights_ != nullptr) {
      index_begin = begin > 0 ? (begin - 1) / arc_period_ + 1 : 0;
      index_end = end / arc_period_;
      stored_begin = index_begin * arc_period_;
      stored_end = index_end * arc_period_;
    }
    if (begin < stored_begin) {
      const ssize_t pos_end = std::min(stored_begin, end);
      aiter->Seek(begin);
      for (ssize_t pos = begin; pos < pos_end; aiter->Next(), ++pos) {
        sum = LogPlus(sum, aiter->Value().weight);
      }
    }
    if (stored_begin < stored_end) {
      const double f1 = state_weights_[index_end];
      const double f2 = state_weights_[index_begin];
      if (f1 < f2) sum = LogPlus(sum, LogMinus(f1, f2));
    }
    if (stored_end < end) {
      const ssize_t pos_start = std::max(stored_begin, stored_end);
      aiter->Seek(pos_start);
      for (ssize_t pos = pos_start; pos < end; aiter->Next(), ++pos) {
        sum = LogPlus(sum, aiter->Value().weight);
      }
    }
    return sum;
  }

  template <class FST>
  void Init(const FST& fst, bool copy = false) {
    if (copy || !data_->IsMutable()) return;
    if (data_->NumPositions() != 0 || arc_limit_ < arc_period_) {
      FSTERROR() << "FastMathLogAccumulator: Initialization error";
      error_ = true;
      return;
    }
    std::vector<double> weights;
    std::vector<int> weight_positions;
    for (StateIterator<FST> siter(fst); !siter.Done(); siter.Next()) {
      const StateId s = siter.Value();
      if (fst.NumArcs(s) < static_cast<size_t>(arc_limit_)) continue;
      double sum = FloatLimits<double>::PosInfinity();
      if (weight_positions.size() <= static_cast<size_t>(s)) {
        weight_positions.resize(s + 1, -1);
      }
      weight_positions[s] = weights.size();
      weights.push_back(sum);
      size_t narcs = 0;
      ArcIterator<FST> aiter(fst, s);
      aiter.SetFlags(kArcWeightValue | kArcNoCache, kArcFlags);
      for (; !aiter.Done(); aiter.Next()) {
        sum = LogPlus(sum, aiter.Value().weight);
        if (++narcs % arc_period_ == 0) weights.push_back(sum);
      }
    }
    data_->SetData(&weights, &weight_positions);
  }

  bool Error() const { return error_; }

 private:
  static Weight LogPlus(Weight w, Weight v) {
    if (w == Weight::Zero()) return v;
    const double f1 = w.Value();
    const double f2 = v.Value();
    return Weight(f1 > f2 ? f2 - FastLogPosExp(f1 - f2) : f1 - FastLogPosExp(f2 - f1));
  }

  static double LogPlus(double f1, Weight v) {
    const double f2 = v.Value();
    if (f1 == FloatLimits<double>::PosInfinity()) return f2;
    return f1 > f2 ? f2 - FastLogPosExp(f1 - f2) : f1 - FastLogPosExp(f2 - f1);
  }

  // The weight of the arcs between the cumulative sums f2 (earlier) and f1.
  static Weight LogMinus(double f1, double f2) {
    if (f2 == FloatLimits<double>::PosInfinity()) return Weight(f1);
    return Weight(f1 - FastLogMinusExp(f2 - f1));
  }

  const ssize_t arc_limit_;
  const ssize_t arc_period_;
  std::shared_ptr<FastLogAccumulatorData> data_;
  const double* state_weights_ = nullptr;
  bool error_ = false;

  FastMathLogAccumulator& operator=(const FastMathLogAccumulator&) = delete;
};

}  // namespace internal
}  // namespace grm_utils
}  // namespace nlp_fst

#endif  // GRAMMAR_COMPACT_FAST_MATH_LOG_ACCUMULATOR_H_
