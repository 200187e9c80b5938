// ItemScore: a candidate model or unit of a specification item with its
// target cost, and the lists of them that the target cost leaves on the
// item ("model_scores", "unit_scores") for the search.
//
// A list is stored as a list value of alternating integer ids and float
// scores, "{ 3 0.25 7 1.5 }" in text form, so that the item owns it, it
// deep-copies with the item and a test can write it as text.
#ifndef SPEECH_SONEL_ENGINE_UNIT_SELECTION_COST_FUNCTIONS_ITEM_SCORES_H_
#define SPEECH_SONEL_ENGINE_UNIT_SELECTION_COST_FUNCTIONS_ITEM_SCORES_H_

#include <cstdint>
#include <string>
#include <vector>

namespace speech {
namespace sonel {

class TreeMap;

struct ItemScore {
  int32_t id;  // a model id in model scores, a unit id in unit scores
  float score;
};

struct ScoreComparator {
  bool operator()(const ItemScore& a, const ItemScore& b) const { return a.score < b.score; }
};

// Stores `scores` under `key` of `features`, replacing what was there.
void SetItemScores(const std::string& key, const std::vector<ItemScore>& scores, TreeMap* features);
// The list under `key`; false after "Feature '<key>' not defined!" when it
// is absent, or "Malformed score list '<key>'" when the value is no list
// of id and score pairs.
bool GetItemScores(const TreeMap& features, const std::string& key, std::vector<ItemScore>* scores);

}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_UNIT_SELECTION_COST_FUNCTIONS_ITEM_SCORES_H_
