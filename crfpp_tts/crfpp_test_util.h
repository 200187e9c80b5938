// Test helpers of the CRF tool kit: hand-made models written by the
// learning side's writer and read back as the engine reads them, and a
// scoring oracle written from the definitions (template expansion by hand,
// sums of weights over a tag sequence).
#ifndef CRFPP_TTS_CRFPP_TEST_UTIL_H_
#define CRFPP_TTS_CRFPP_TEST_UTIL_H_

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "crfpp_tts/crfpp.h"
#include "crfpp_tts/encoder_feature_index.h"
#include "crfpp_tts/model.h"
#include "file/testing/scratch_dir.h"
#include "gtest/gtest.h"
#include "speech/tts/engine/pipeline/resources/memory_file_resource.h"
#include "speech/tts/engine/pipeline/resources/simple_file_resource.h"

namespace crfpp_tts {
namespace testing_util {

// A read-only memory resource over bytes that outlive it.
class BytesResource : public speech::tts::MemoryFileResourceImpl<speech::tts::SimpleFileResource> {
 public:
  explicit BytesResource(const std::string& bytes) {
    SetData(bytes.data(), static_cast<int64_t>(bytes.size()), false);
  }
};

// A model given by its tags, templates and the weights of each feature
// string (Y weights for "U" features, Y*Y for the others; missing features
// are unknown to the model).
struct HandModel {
  std::vector<std::string> tags;
  std::vector<std::string> templates;  // "U..." and "B..." lines
  size_t xsize = 1;
  std::map<std::string, std::vector<double>> weights;
};

// Writes the model through EncoderFeatureIndex (template and tag files in a
// scratch directory) into *bytes; false when the writer refuses it.
inline bool WriteHandModel(const HandModel& model, std::string* bytes) {
  file::ScratchDir dir;
  std::string templ, train;
  for (const std::string& t : model.templates) templ += t + "\n";
  for (const std::string& tag : model.tags) {
    for (size_t c = 0; c < model.xsize; ++c) train += "x ";
    train += tag + "\n";
  }
  EncoderFeatureIndex index;
  if (!index.open(dir.Write("template", templ).c_str(), dir.Write("train", train).c_str())) {
    ADD_FAILURE() << index.what();
    return false;
  }
  std::map<std::string, int> ids;
  for (const auto& entry : model.weights) ids[entry.first] = index.getID(entry.first);
  std::vector<double> alpha(index.size(), 0.0);
  for (const auto& entry : model.weights) {
    for (size_t k = 0; k < entry.second.size(); ++k) alpha[ids[entry.first] + k] = entry.second[k];
  }
  index.set_alpha(alpha.data());
  return index.SaveToString(bytes);
}

// The model read back from bytes (which must outlive it), as the engine
// reads it; null after a test failure.
inline std::unique_ptr<Model> LoadModel(const std::string& bytes) {
  BytesResource resource(bytes);
  std::unique_ptr<Model> model(CreateModelFromFileResource(&resource));
  EXPECT_NE(model, nullptr) << getLastError();
  return model;
}

// The feature strings of one template at token i of a one-column sentence,
// expanded by hand: the templates used here read column 0 at rows -1, 0
// and +1 only.
inline std::string Word(const std::vector<std::string>& words, long i) {
  const long n = static_cast<long>(words.size());
  if (i < 0) return "_B-" + std::to_string(-i);
  if (i >= n) return "_B+" + std::to_string(i - n + 1);
  return words[i];
}

// A two-or-more-tag model over words "a", "b", "c" with templates
// U0:%x[0,0], U1:%x[1,0], B and B0:%x[-1,0], its weights multiples of 1/64 in
// -1 ... 1 (one of them 1), so that the stored 8-bit codes hold them
// exactly.
inline HandModel RandomHandModel(size_t ysize, unsigned seed) {
  HandModel model;
  for (size_t j = 0; j < ysize; ++j) model.tags.push_back(std::string(1, static_cast<char>('A' + j)));
  model.templates = {"U0:%x[0,0]", "U1:%x[1,0]", "B", "B0:%x[-1,0]"};
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> step(-64, 64);
  auto weights = [&](size_t n) {
    std::vector<double> w(n);
    for (double& x : w) x = step(rng) / 64.0;
    return w;
  };
  for (const char* word : {"a", "b", "c"}) {
    model.weights[std::string("U0:") + word] = weights(ysize);
    model.weights[std::string("U1:") + word] = weights(ysize);
    model.weights[std::string("B0:") + word] = weights(ysize * ysize);
  }
  model.weights["U1:_B+1"] = weights(ysize);
  model.weights["B"] = weights(ysize * ysize);
  model.weights["U0:a"][0] = 1.0;
  return model;
}

// The score of `tags` over `words` under RandomHandModel's templates, from
// the definitions.
inline double OracleScore(const HandModel& model, const std::vector<std::string>& words,
                          const std::vector<size_t>& tags) {
  const size_t y = model.tags.size();
  auto weight = [&](const std::string& feature, size_t k) {
    const auto it = model.weights.find(feature);
    return it == model.weights.end() ? 0.0 : it->second[k];
  };
  double score = 0;
  for (size_t i = 0; i < words.size(); ++i) {
    score += weight("U0:" + Word(words, i), tags[i]);
    score += weight("U1:" + Word(words, i + 1), tags[i]);
    if (i > 0) {
      const size_t k = tags[i - 1] * y + tags[i];
      score += weight("B", k) + weight("B0:" + Word(words, static_cast<long>(i) - 1), k);
    }
  }
  return score;
}

// A model file cut into the fields before the feature trie, the trie's
// stored block and the weights after it. The trie library's image is not
// byte-for-byte reproducible on every platform (a cache entry can keep
// whatever its memory held), so tests compare the two other parts as bytes
// and the trie by its keys and values.
struct ModelParts {
  std::string head, trie, weights;
};

inline bool SplitModel(const std::string& bytes, ModelParts* parts) {
  size_t at = 4 + 4 + 8 + 4 + 4;
  auto u32 = [&](size_t offset, uint32_t* value) {
    if (offset + 4 > bytes.size()) return false;
    memcpy(value, bytes.data() + offset, 4);
    return true;
  };
  for (int list = 0; list < 3; ++list) {
    uint32_t count = 0;
    if (!u32(at, &count)) return false;
    at += 4;
    for (uint32_t i = 0; i < count; ++i) {
      uint32_t length = 0;
      if (!u32(at, &length)) return false;
      at += 4 + length;
    }
  }
  uint32_t total = 0;
  if (!u32(at, &total) || at + total > bytes.size()) return false;
  parts->head = bytes.substr(0, at);
  parts->trie = bytes.substr(at, total);
  parts->weights = bytes.substr(at + total);
  return true;
}

// Calls `visit` with every tag sequence of length n over y tags.
inline void ForEachSequence(size_t n, size_t y,
                            const std::function<void(const std::vector<size_t>&)>& visit) {
  std::vector<size_t> tags(n, 0);
  while (true) {
    visit(tags);
    size_t i = 0;
    while (i < n && ++tags[i] == y) tags[i++] = 0;
    if (i == n) return;
  }
}

}  // namespace testing_util
}  // namespace crfpp_tts

#endif  // CRFPP_TTS_CRFPP_TEST_UTIL_H_
