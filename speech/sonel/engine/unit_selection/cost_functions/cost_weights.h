// The weight tables of the cost-function sets, read from a cost's
// parameter map { "scale" x ; "sub" { ... } }:
//
// PhonPosWeights: records of four phone-position descriptors (the target
// pair and the candidate pair) with a weight, keyed "L1-R1%L2-R2" in
// "sub", and a "default" weight used when there are no records.
// TableWeights: an n x n matrix over the phones of a phone map, keyed
// "X_Y" in "sub", every other cell (and every code outside the map) the
// "default" weight.
//
// Populate returns false after an ERROR line on a missing "scale", "sub"
// or (for tables) "default"; keys that do not parse or that name unknown
// phones are skipped with a WARNING. Records are read in key order.
#ifndef SPEECH_SONEL_ENGINE_UNIT_SELECTION_COST_FUNCTIONS_COST_WEIGHTS_H_
#define SPEECH_SONEL_ENGINE_UNIT_SELECTION_COST_FUNCTIONS_COST_WEIGHTS_H_

#include <vector>

#include "speech/sonel/engine/common/core/bidirectional_map.h"
#include "speech/sonel/engine/common/core/tree_map.h"
#include "speech/sonel/engine/unit_selection/core/phon_pos.h"

namespace speech {
namespace sonel {

struct PhonPosWeightRecord {
  // First pair left and right, second pair left and right.
  PhonPos descriptors[4];
  float weight = 0.0f;
};

class PhonPosWeights {
 public:
  bool Populate(const TreeMap& params);

  float scale() const { return scale_; }
  float default_weight() const { return default_weight_; }
  const std::vector<PhonPosWeightRecord>& records() const { return records_; }
  // True when there are records and all their weights are the same bits:
  // then whichever record matches best, its weight is records()[0].weight.
  bool one_weight() const { return one_weight_; }

 private:
  float scale_ = 1.0f;
  float default_weight_ = 0.0f;
  std::vector<PhonPosWeightRecord> records_;
  bool one_weight_ = false;
};

class TableWeights {
 public:
  bool Populate(const TreeMap& params, const BidirectionalMap<short>& phones);

  // 0 for x == y; the default weight for a code outside the table; else
  // the cell (x, y).
  float Weight(int x, int y) const {
    if (x == y) return 0.0f;
    if (x < 0 || y < 0 || x >= n_ || y >= n_) return default_weight_;
    return cells_[static_cast<size_t>(x) * n_ + y];
  }
  float scale() const { return scale_; }
  float default_weight() const { return default_weight_; }
  int size() const { return n_; }

 private:
  float scale_ = 1.0f;
  float default_weight_ = 0.0f;
  int n_ = 0;
  std::vector<float> cells_;
};

}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_UNIT_SELECTION_COST_FUNCTIONS_COST_WEIGHTS_H_
