/*
 * Collects the tree decisions behind each stream's models and renders them as nested text.
 * HmmDiags::Add makes the record of a tag, callers append models to it and push one path per
 * state, and each ToString builds on the one below it. LmgeDiags is independent of these and
 * prints one frame's values.
 */
#include "speech/sonel/engine/hmm/synthesizer/hmm_diags.h"

#include "speech/sonel/engine/common/core/string_utils.h"
#include "strings/stringprintf.h"

namespace speech {
namespace sonel {
namespace hmm {

const char HmmDiags::kTagF0[] = "f0";
const char HmmDiags::kTagMcp[] = "mcp";

std::string Branches::ToString() const {
  std::string text;
  for (const auto& decision : decisions) {
    StringAppendF(&text, "    %s\t- %s\n", decision.second ? "yes" : "no",
                  decision.first.c_str());
  }
  return text;
}

void HmmDiagModel::push_back(const std::vector<std::string>& questions,
                             const std::vector<bool>& answers) {
  Branches path;
  for (size_t i = 0; i < questions.size() && i < answers.size(); ++i) {
    path.decisions.emplace_back(questions[i], answers[i]);
  }
  // An empty path is stored too, because ToString compares the number of paths with num_states_.
  branches_.push_back(std::move(path));
}

std::string HmmDiagModel::ToString() const {
  if (branches_.size() != num_states_) return std::string();
  std::string text;
  for (size_t i = 0; i < branches_.size(); ++i) {
    // Numbering starts at 2: the first path prints as State = 2.
    StringAppendF(&text, "State = %d\n", static_cast<int>(i) + 2);
    text += branches_[i].ToString();
  }
  return text;
}

std::string HmmDiag::ToString() const {
  std::string text;
  for (const HmmDiagModel& model : models) text += model.name() + "\n" + model.ToString();
  return text;
}

HmmDiag* HmmDiags::Add(const std::string& tag) {
  // A new tag gets a null slot, filled on the next line; an existing record is returned unchanged.
  std::unique_ptr<HmmDiag>& diag = diags_[tag];
  if (diag == nullptr) diag = std::make_unique<HmmDiag>();
  return diag.get();
}

const HmmDiag* HmmDiags::Find(const std::string& tag) const {
  const auto it = diags_.find(tag);
  return it == diags_.end() ? nullptr : it->second.get();
}

std::string HmmDiags::ToString() const {
  std::string text;
  for (const auto& entry : diags_) text += entry.first + "\n" + entry.second->ToString() + "\n";
  return text;
}

std::string LmgeDiags::ToString(unsigned k) const {
  if (k >= frames.size()) return std::string();
  std::string text;
  for (float value : frames[k]) text += string_utils::EToString(value) + " ";
  return text;
}

}  // namespace hmm
}  // namespace sonel
}  // namespace speech
