// Helpers of the decision-tree tests: HTS text in and out of a scratch file.
#ifndef SPEECH_SONEL_ENGINE_HMM_DECISION_TREES_TREE_TEST_UTIL_H_
#define SPEECH_SONEL_ENGINE_HMM_DECISION_TREES_TREE_TEST_UTIL_H_

#include <functional>
#include <memory>
#include <string>

#include "file/testing/scratch_dir.h"
#include "speech/sonel/engine/common/core/core_test_util.h"
#include "speech/sonel/engine/hmm/decision_trees/regular_decision_tree_io.h"
#include "speech/tts/engine/pipeline/resources/simple_file_resource.h"

namespace speech {
namespace sonel {
namespace hmm {
namespace testing_util {

class TextFiles {
 public:
  // `text` as a readable resource (plain or memory-backed).
  std::unique_ptr<tts::FileResource> Open(const std::string& text, bool memory = false) {
    return sonel::testing_util::OpenText(dir_, "in" + std::to_string(count_++), text, memory);
  }
  // What `save` writes; *ok what it returns.
  std::string Saved(const std::function<bool(tts::FileResource*)>& save, bool* ok) {
    const std::string path = dir_.Path("out" + std::to_string(count_++));
    {
      tts::SimpleFileResource file;
      *ok = file.Get(path, tts::FileResource::WRITE, tts::FileResource::DEFAULT_HINT) &&
            save(&file);
    }
    return file::ReadFile(path);
  }
  // The set read from `text` by LoadHts; null when it fails.
  std::unique_ptr<RegularDecisionTreeSet> Load(const std::string& text) {
    auto set = std::make_unique<RegularDecisionTreeSet>();
    std::unique_ptr<tts::FileResource> file = Open(text);
    if (file == nullptr || !LoadHts(file.get(), "", set.get())) set.reset();
    return set;
  }
  // The HTS text of a set ("" when saving fails).
  std::string Save(const RegularDecisionTreeSet& set, bool with_streams = true) {
    bool ok = false;
    const std::string text =
        Saved([&](tts::FileResource* file) { return SaveHts(file, &set, with_streams); }, &ok);
    return ok ? text : "";
  }

 private:
  file::ScratchDir dir_;
  int count_ = 0;
};

}  // namespace testing_util
}  // namespace hmm
}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_HMM_DECISION_TREES_TREE_TEST_UTIL_H_
