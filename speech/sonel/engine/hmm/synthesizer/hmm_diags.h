// The in-memory diagnostics of HMM synthesis: which decision-tree branches
// chose each model's distributions (per stream, per model, per state) and
// the per-frame values of the LMGE refinement, with their text forms.
// The state durations and voicing travel in HmmDiagsProto (hmm_diags.proto).
#ifndef SPEECH_SONEL_ENGINE_HMM_SYNTHESIZER_HMM_DIAGS_H_
#define SPEECH_SONEL_ENGINE_HMM_SYNTHESIZER_HMM_DIAGS_H_

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace speech {
namespace sonel {
namespace hmm {

// The questions asked on one root-to-leaf path of a tree, with their
// answers, in order.
struct Branches {
  // One line "    <yes|no>\t- <question>\n" per question.
  std::string ToString() const;

  std::vector<std::pair<std::string, bool>> decisions;
};

// The paths of one model, one per state.
class HmmDiagModel {
 public:
  HmmDiagModel() = default;
  HmmDiagModel(const std::string& name, unsigned num_states)
      : name_(name), num_states_(num_states) {}

  std::string name() const { return name_; }
  unsigned num_states() const { return num_states_; }
  const std::vector<Branches>& branches() const { return branches_; }

  // Appends the path of the next state: the pairs (questions[i],
  // answers[i]); a question without an answer ends the path.
  void push_back(const std::vector<std::string>& questions, const std::vector<bool>& answers);

  // Per state "State = <i + 2>\n" and its path; empty unless there is one
  // path per expected state.
  std::string ToString() const;

 private:
  std::string name_;
  unsigned num_states_ = 0;
  std::vector<Branches> branches_;
};

// The models of an utterance for one stream, in utterance order.
struct HmmDiag {
  // Per model its name, "\n" and its paths.
  std::string ToString() const;

  std::vector<HmmDiagModel> models;
};

// The diagnostics of every stream, by tag.
class HmmDiags {
 public:
  static const char kTagF0[];   // "f0"
  static const char kTagMcp[];  // "mcp"

  HmmDiags() = default;
  HmmDiags(const HmmDiags&) = delete;
  HmmDiags& operator=(const HmmDiags&) = delete;

  // The record of `tag`, made when absent.
  HmmDiag* Add(const std::string& tag);
  // The record of `tag`; null when absent.
  const HmmDiag* Find(const std::string& tag) const;

  // Per tag, in tag order: the tag, "\n", its text, "\n".
  std::string ToString() const;

 private:
  std::map<std::string, std::unique_ptr<HmmDiag>> diags_;
};

// The per-frame values of the LMGE update.
struct LmgeDiags {
  // The values of frame k, each "%e" and a blank; empty beyond the frames.
  std::string ToString(unsigned k) const;

  std::vector<std::vector<float>> frames;
};

}  // namespace hmm
}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_HMM_SYNTHESIZER_HMM_DIAGS_H_
