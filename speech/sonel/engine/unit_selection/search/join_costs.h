// The join costs of the cost-function sets D and DI, each the search of
// its set (unit_selection_search.h).
//
// Per utterance (Init), item i of the specification stream marks the join
// into it: free when the part of its "name" before the first "-" (the
// whole name without one) is "sil", obstruent when that part is in the
// voice's "obstruent" phone list.
//
// D:  0 at a free join; else join_add + mfc · e · (obstruent_mfc or mfc)
//     + f0 · |f0 last - f0 first| · (obstruent_f0 or f0), e the Euclidean
//     distance of the left unit's last and the right unit's first MFC
//     vectors, the weights those of the voice's "join_function".
// DI: 0 at a free join; else the voice's half square root of the squared
//     byte distance of the MFC vectors (limited to 32768) plus the f0 jump
//     shifted right by kObstruentF0RightShift at an obstruent join, times
//     kNonObstruentF0Weight otherwise.
// BaseTypeJoinCost: 0 for an empty name, else "join_function.base_type.<m>"
// of the manner m of the name's first phone; false after an ERROR line
// when the configuration has none.
#ifndef SPEECH_SONEL_ENGINE_UNIT_SELECTION_SEARCH_JOIN_COSTS_H_
#define SPEECH_SONEL_ENGINE_UNIT_SELECTION_SEARCH_JOIN_COSTS_H_

#include <cstdint>
#include <string>
#include <vector>

#include "speech/sonel/engine/unit_selection/search/unit_selection_search.h"

namespace speech {
namespace sonel {

// What both sets share: the per-utterance join flags and the base-type
// join cost.
class JoinFlags {
 public:
  bool Init(const LinguisticUtterance& utterance, const LinguisticAttributes& attributes);
  bool BaseTypeJoinCost(const TreeMap& config, const LinguisticAttributes& attributes,
                        const std::string& name, float* cost) const;
  bool free_join(int i) const {
    return i >= 0 && static_cast<size_t>(i) < free_.size() && free_[i];
  }
  bool obstruent(int i) const {
    return i >= 0 && static_cast<size_t>(i) < obstruent_.size() && obstruent_[i];
  }

 private:
  std::vector<uint8_t> obstruent_;
  std::vector<uint8_t> free_;
};

class JoinCostD : public UnitSelectionSearch<DVoiceTraits, JoinCostD> {
 public:
  static constexpr bool kJoinsInBlocks = true;

  JoinCostD(const FastUnitSelectionVoice<DVoiceTraits>* voice, const TreeMap* config,
            bool diagnostics)
      : UnitSelectionSearch(voice, config, diagnostics) {}

  bool Init(const LinguisticUtterance& utterance) {
    return flags_.Init(utterance, voice()->attributes());
  }
  bool BaseTypeJoinCost(const std::string& name, float* cost) const {
    return flags_.BaseTypeJoinCost(config(), voice()->attributes(), name, cost);
  }
  float UnitJoinCost(const IOUnitD& left, const IOUnitD& right, int position, TreeMap* diag) const;
  // UnitJoinCost of many left units against one right unit, the same
  // values: SetLeftUnits keeps the left units' last vectors side by side,
  // so that UnitJoinCosts works out several distances at once.
  void SetLeftUnits(const std::vector<UnitSlot<IOUnitD>>& left);
  // out[k] = UnitJoinCost(left unit first + k, right, position), k < count
  // (at most kJoinBlock; first a multiple of kJoinBlock).
  void UnitJoinCosts(size_t first, size_t count, const IOUnitD& right, int position,
                     float* out) const;
  // "filename_id" of the unit.
  void AddDiagnostics(TreeMap* selected, const IOUnitD& unit) const;

 private:
  JoinFlags flags_;
  // The left units' last MFC vectors, coefficient by coefficient (entry
  // k * left_stride_ + q), and their last f0.
  std::vector<float> left_mfc_;
  std::vector<float> left_f0_;
  size_t left_stride_ = 0;
};

class JoinCostDI : public UnitSelectionSearch<DIVoiceTraits, JoinCostDI> {
 public:
  // Its integer distance is as quick one pair at a time.
  static constexpr bool kJoinsInBlocks = false;
  static constexpr float kNonObstruentF0Weight = 0.6f;
  static constexpr uint8_t kObstruentF0RightShift = 2;

  JoinCostDI(const FastUnitSelectionVoice<DIVoiceTraits>* voice, const TreeMap* config,
             bool diagnostics)
      : UnitSelectionSearch(voice, config, diagnostics) {}

  // Also refuses a voice without its half-square-root table.
  bool Init(const LinguisticUtterance& utterance);
  bool BaseTypeJoinCost(const std::string& name, float* cost) const {
    return flags_.BaseTypeJoinCost(config(), voice()->attributes(), name, cost);
  }
  float UnitJoinCost(const IOUnitDI& left, const IOUnitDI& right, int position,
                     TreeMap* diag) const;
  void AddDiagnostics(TreeMap* selected, const IOUnitDI& unit) const;

 private:
  JoinFlags flags_;
  const uint8_t* roots_ = nullptr;
};

extern template class UnitSelectionSearch<DVoiceTraits, JoinCostD>;
extern template class UnitSelectionSearch<DIVoiceTraits, JoinCostDI>;

}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_UNIT_SELECTION_SEARCH_JOIN_COSTS_H_
