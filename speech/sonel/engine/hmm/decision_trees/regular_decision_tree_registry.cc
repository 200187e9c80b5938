/*
 * Reads and writes the tagged section that holds one block of HTS text per stream. Load and Save
 * walk the caller's list of types and derive each tag from it, so both need the same order for a
 * section to read back. The text inside a block is left to LoadHts and SaveHts. Once all streams
 * are read, Load gathers their question names in the query data and builds one text index shared
 * by all the sets.
 */
#include "speech/sonel/engine/hmm/decision_trees/regular_decision_tree_registry.h"

#include <memory>
#include <string>
#include <unordered_set>

#include "speech/portable/compat/logging.h"
#include "speech/sonel/engine/common/core/file_utils.h"
#include "speech/sonel/engine/common/core/logger.h"
#include "speech/sonel/engine/hmm/decision_trees/regular_decision_tree_io.h"

namespace speech {
namespace sonel {
namespace hmm {
namespace {

constexpr char kTagTrees[] = "TREES";

std::string OpenTag(const std::string& name) { return "<" + name + ">"; }
// CloseTag("mcp") is OpenTag("/mcp"), which gives "</mcp>".
std::string CloseTag(const std::string& name) { return OpenTag("/" + name); }

// The item size is 1, so the result of write is a byte count and a short write counts as failure.
bool Write(tts::FileResource* file, const std::string& text) {
  return file->write(text.data(), 1, static_cast<int64_t>(text.size())) ==
         static_cast<int64_t>(text.size());
}

}  // namespace

// Returns null for a value without a case. Callers must test for that before they build a tag,
// because a std::string cannot be made from a null pointer.
const char* TreeStreamName(ModelType type) {
  switch (type) {
    case kModelDur:
      return "dur";
    case kModelMcp:
      return "mcp";
    case kModelMe:
      return "me";
    case kModelLf0:
      return "lf0";
    case kModelSupraSegmental:
      return "supra_segmental";
  }
  return nullptr;
}

bool RegularDecisionTreeRegistry::Load(tts::FileResource* file,
                                       const std::vector<ModelType>& types) {
  if (file_utils::GetToken(file) != OpenTag(kTagTrees)) {
    SONEL_ERROR("Opening tag \"%s\" not found", kTagTrees);
    return false;
  }
  std::unordered_set<std::string> collected_questions;
  for (ModelType type : types) {
    const char* name = TreeStreamName(type);
    if (name == nullptr) {
      SONEL_ERROR("Unknown stream %d", static_cast<int>(type));
      return false;
    }
    if (file_utils::GetToken(file) != OpenTag(name)) {
      SONEL_ERROR("Opening tag \"%s\" not found", name);
      return false;
    }
    std::unique_ptr<RegularDecisionTreeSet> set(new RegularDecisionTreeSet);
    // LoadHts gets the closing tag as its end mark and has to consume it, since the next token
    // read here must be the next opening tag or </TREES>.
    if (!LoadHts(file, CloseTag(name), set.get())) {
      SONEL_ERROR("Failed to load regular tree \"%s\"", name);
      return false;
    }
    for (const PattMatchQuestion* question : set->questions().questions_list()) {
      collected_questions.insert(question->name());
    }
    // A type already in the registry keeps its earlier set and the new one is freed with `set`;
    // otherwise release() hands the pointer to the map.
    if (count(type) == 0) (*this)[type] = set.release();
  }
  if (file_utils::GetToken(file) != CloseTag(kTagTrees)) {
    SONEL_ERROR("Closing tag \"%s\" not found", kTagTrees);
    return false;
  }
  SOFT_CHECK(query_data_.Initialize(collected_questions), false);
  // One index for all streams: their trees share most questions, and a
  // name's texts are then searched once for all its lookups.
  question_index_.reset(new QuestionTextIndex);
  // Goes over the whole registry, not just `types`: the reset has destroyed any earlier index, so
  // sets from a former Load must be indexed again. Finish comes after the last set.
  for (auto& entry : *this) entry.second->IndexQuestions(question_index_.get());
  question_index_->Finish();
  return true;
}

bool RegularDecisionTreeRegistry::Save(tts::FileResource* file,
                                       const std::vector<ModelType>& types) const {
  if (!Write(file, OpenTag(kTagTrees) + "\n")) return false;
  for (ModelType type : types) {
    const RegularDecisionTreeSet* set = Find(type);
    const char* name = TreeStreamName(type);
    if (set == nullptr || name == nullptr) {
      SONEL_ERROR("No trees of stream %d to save", static_cast<int>(type));
      return false;
    }
    // The conditions run from left to right and stop at the first failure, which leaves the part
    // already written in the file.
    if (!Write(file, OpenTag(name) + "\n") || !SaveHts(file, set, true) ||
        !Write(file, CloseTag(name) + "\n")) {
      return false;
    }
  }
  return Write(file, CloseTag(kTagTrees) + "\n");
}

}  // namespace hmm
}  // namespace sonel
}  // namespace speech
