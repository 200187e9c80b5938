// The model file: written by the learning side, read as the engine reads
// it, and refused whole when damaged.
#include "crfpp_tts/decoder_feature_index.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "android/host_log_sink.h"
#include "crfpp_tts/crfpp_test_util.h"
#include "speech/tts/engine/pipeline/resources/string_file_resource.h"
#include "crfpp_tts/model.h"
#include "gtest/gtest.h"
#include "speech/sonel/engine/common/core/core_test_util.h"
#include "speech/sonel/engine/common/core/laid_out_blocks.h"

namespace crfpp_tts {
namespace {

using speech::sonel::testing_util::ScopedSonelLog;
using speech::tts::StringFileResource;
using testing_util::BytesResource;
using testing_util::HandModel;
using testing_util::LoadModel;
using testing_util::RandomHandModel;
using testing_util::WriteHandModel;

// The stored weights at the end of a model of RandomHandModel's weights
// (exact in 8-bit codes, so that compiling the decoded weights again gives
// the same bytes); empty after a test failure.
std::string WeightBytes(const std::string& bytes) {
  std::unique_ptr<Model> model = LoadModel(bytes);
  if (model == nullptr) return "";
  const DecoderFeatureIndex* index = static_cast<ModelImpl*>(model.get())->feature_index();
  std::vector<double> decoded;
  for (size_t i = 0; i < index->size(); ++i) decoded.push_back(index->GetWeight(i));
  speech::sonel::FixedPointCoderArray<double> fpc;
  double rmse;
  std::string tail;
  StringFileResource writer(&tail);
  if (!fpc.Compile(decoded, 1e-4, &rmse) || !fpc.Save(&writer)) return "";
  EXPECT_EQ(bytes.substr(bytes.size() - tail.size()), tail);
  return tail;
}

// A three-tag model whose largest weight magnitude is 2.5.
HandModel ScaledModel() {
  HandModel hand = RandomHandModel(3, 9);
  for (auto& entry : hand.weights) {
    for (double& w : entry.second) w *= 1.7;
  }
  hand.weights["B"][4] = -2.5;
  return hand;
}

TEST(ModelFileTest, RoundTripKeepsTagsTemplatesAndScaledWeights) {
  const HandModel hand = ScaledModel();
  std::string bytes;
  ASSERT_TRUE(WriteHandModel(hand, &bytes));
  int32_t header[2];
  memcpy(header, bytes.data(), sizeof(header));
  EXPECT_EQ(header[0], 100);
  EXPECT_EQ(header[1], 0);
  std::unique_ptr<Model> model = LoadModel(bytes);
  ASSERT_NE(model, nullptr);
  EXPECT_STREQ(model->getTemplate(), "U0:%x[0,0]\nU1:%x[1,0]\nB\nB0:%x[-1,0]\n");
  const DecoderFeatureIndex* index = static_cast<ModelImpl*>(model.get())->feature_index();
  ASSERT_EQ(index->ysize(), 3u);
  EXPECT_EQ(index->tags(), hand.tags);
  EXPECT_EQ(index->xsize(), 1u);
  EXPECT_EQ(index->cost_factor(), 1.0);
  // 16-bit codes: each weight within half a step of w / 2.5.
  for (const auto& entry : hand.weights) {
    const int id = const_cast<DecoderFeatureIndex*>(index)->getID(entry.first);
    ASSERT_GE(id, 0) << entry.first;
    for (size_t k = 0; k < entry.second.size(); ++k) {
      EXPECT_NEAR(index->GetWeight(id + k), entry.second[k] / 2.5, std::ldexp(1.0, -15))
          << entry.first;
    }
  }
  EXPECT_EQ(const_cast<DecoderFeatureIndex*>(index)->getID("U0:zzz"), -1);

  // The same bytes read from a plain file give the same weights.
  file::ScratchDir dir;
  const std::string path = dir.Write("model", bytes);
  std::unique_ptr<Model> from_file(createModel(("-m " + path).c_str()));
  ASSERT_NE(from_file, nullptr) << getLastError();
  std::unique_ptr<Model> from_array(createModelFromArray("-c 2", bytes.data(), bytes.size()));
  ASSERT_NE(from_array, nullptr) << getLastError();
  const DecoderFeatureIndex* array_index =
      static_cast<ModelImpl*>(from_array.get())->feature_index();
  EXPECT_EQ(array_index->cost_factor(), 2.0);
  for (uint64_t i = 0; i < index->size(); ++i) {
    ASSERT_EQ(array_index->GetWeight(i), index->GetWeight(i));
  }

  // Decompressed weights are the same floats; beyond them lookups read 0.
  ScopedSonelLog log;
  ASSERT_TRUE(from_array->DecompressWeights());
  std::unique_ptr<Tagger> tagger(from_array->createTagger());
  ASSERT_NE(tagger->weight_vector(), nullptr);
  for (uint64_t i = 0; i < index->size(); ++i) {
    ASSERT_EQ(tagger->weight_vector()[i], index->GetWeight(i));
  }
  EXPECT_EQ(array_index->GetWeight(index->size() + 3), 0.0f);
  EXPECT_TRUE(log.Has("Index is out of boundary(")) << log.Text();
  log.Reset();
  // The compressed road reads 0 beyond the stored weights too.
  EXPECT_EQ(index->GetWeight(index->size()), 0.0f);
  EXPECT_TRUE(log.Has("Index is out of boundary(")) << log.Text();
}

// The best sequences of a written model are those of its weights.
TEST(ModelFileTest, WrittenModelsDecodeAsTheirWeights) {
  const HandModel hand = ScaledModel();
  std::string bytes;
  ASSERT_TRUE(WriteHandModel(hand, &bytes));
  std::unique_ptr<Model> model = LoadModel(bytes);
  ASSERT_NE(model, nullptr);
  std::unique_ptr<Tagger> tagger(model->createTagger());
  for (const char* sentence : {"abc", "cabba", "bbb"}) {
    tagger->clear();
    std::vector<std::string> words;
    for (const char* c = sentence; *c; ++c) {
      words.push_back(std::string(1, *c));
      ASSERT_TRUE(tagger->add(words.back().c_str()));
    }
    ASSERT_TRUE(tagger->parse());
    double best = -1e300;
    std::vector<size_t> best_tags;
    testing_util::ForEachSequence(words.size(), 3, [&](const std::vector<size_t>& tags) {
      const double s = testing_util::OracleScore(hand, words, tags);
      if (s > best + 1e-9) {
        best = s;
        best_tags = tags;
      }
    });
    for (size_t i = 0; i < words.size(); ++i) EXPECT_EQ(tagger->result(i), best_tags[i]) << i;
  }
}

TEST(ModelFileTest, VersionsOfTheFirstFamilyOpen) {
  std::string bytes;
  ASSERT_TRUE(WriteHandModel(RandomHandModel(2, 1), &bytes));
  const struct {
    int32_t version;
    bool ok;
  } cases[] = {{100, true}, {150, true}, {199, true}, {99, false}, {200, false}, {-100, false}};
  for (const auto& c : cases) {
    std::string copy = bytes;
    memcpy(&copy[0], &c.version, 4);
    BytesResource resource(copy);
    android_host::ScopedLogCapture capture;
    std::unique_ptr<Model> model(CreateModelFromFileResource(&resource));
    EXPECT_EQ(model != nullptr, c.ok) << c.version;
    if (!c.ok) {
      EXPECT_NE(capture.Text().find("Error: !(version_ / 100 == version / 100)"),
                std::string::npos);
      EXPECT_NE(std::string(getLastError()).find("version_ / 100 == version / 100"),
                std::string::npos)
          << getLastError();
    }
  }
}

TEST(ModelFileTest, EveryTruncationFailsWithAReason) {
  std::string bytes;
  ASSERT_TRUE(WriteHandModel(RandomHandModel(2, 4), &bytes));
  ScopedSonelLog quiet;
  const struct {
    size_t length;
    const char* reason;
  } named[] = {{2, "fr->read(&version_, sizeof(version_), 1) == 1"},
               {6, "fr->read(&type, sizeof(type), 1) == 1"},
               {12, "fr->read(&cost_factor_, sizeof(cost_factor_), 1) == 1"},
               {18, "fr->read(&maxid_, sizeof(maxid_), 1) == 1"},
               {22, "fr->read(&xsize_, sizeof(xsize_), 1) == 1"},
               {26, "fr->read(&size, sizeof(size), 1) == 1"},
               {36, "speech::tts::ReadString(fr, &tag)"},
               {31, "fr->read(&size, sizeof(size), 1) == 1"},
               {bytes.size() - 1, "fpc_.Load(fr)"}};
  for (const auto& c : named) {
    const std::string cut = bytes.substr(0, c.length);
    BytesResource resource(cut);
    std::unique_ptr<Model> model(CreateModelFromFileResource(&resource));
    EXPECT_EQ(model, nullptr);
    EXPECT_NE(std::string(getLastError()).find(c.reason), std::string::npos)
        << c.length << ": " << getLastError();
  }
  for (size_t length = 0; length < bytes.size(); ++length) {
    const std::string cut = bytes.substr(0, length);
    BytesResource resource(cut);
    std::unique_ptr<Model> model(CreateModelFromFileResource(&resource));
    ASSERT_EQ(model, nullptr) << length;
    ASSERT_GT(std::strlen(getLastError()), 0u) << length;
    ASSERT_LT(std::strlen(getLastError()), 256u);
  }
  // A file that cannot be opened says so.
  EXPECT_EQ(createModel("-m /nonexistent/model"), nullptr);
  EXPECT_NE(std::string(getLastError()).find("no such file or directory: /nonexistent/model"),
            std::string::npos)
      << getLastError();
}

// Zero weights: nothing to normalise by, so the writer refuses them, and a
// file that holds them anyway is refused by the reader.
TEST(ModelFileTest, AllZeroWeightsAreRefused) {
  HandModel hand = RandomHandModel(2, 3);
  for (auto& entry : hand.weights) std::fill(entry.second.begin(), entry.second.end(), 0.0);
  std::string bytes;
  android_host::ScopedLogCapture capture;
  EXPECT_FALSE(WriteHandModel(hand, &bytes));
  EXPECT_NE(capture.Text().find("Error: !(max_abs > 0)"), std::string::npos) << capture.Text();

  // A good file with its weights replaced by zeros of the same count.
  std::string good;
  ASSERT_TRUE(WriteHandModel(RandomHandModel(2, 3), &good));
  const std::string tail = WeightBytes(good);
  ASSERT_FALSE(tail.empty());
  int32_t count;
  memcpy(&count, tail.data() + 8, 4);
  speech::sonel::FixedPointCoderArray<double> zeros;
  zeros.Construct<uint8_t>(std::vector<double>(count, 0.0), 1, 6, 0);
  std::string zero_bytes;
  StringFileResource writer(&zero_bytes);
  ASSERT_TRUE(zeros.Save(&writer));
  const std::string bad = good.substr(0, good.size() - tail.size()) + zero_bytes;
  BytesResource resource(bad);
  std::unique_ptr<Model> refused(CreateModelFromFileResource(&resource));
  EXPECT_EQ(refused, nullptr);
  EXPECT_NE(std::string(getLastError()).find("some weight != 0"), std::string::npos)
      << getLastError();
  // Zeros pack into no words, so such an array may announce any count: a
  // count beyond the bound is refused before anything scans it.
  ASSERT_EQ(zeros.storage().size(), 0u);
  std::string huge = bad;
  const int32_t announced = (1 << 25) + 1;
  memcpy(&huge[good.size() - tail.size() + 8], &announced, 4);
  BytesResource huge_resource(huge);
  EXPECT_EQ(CreateModelFromFileResource(&huge_resource), nullptr);
  EXPECT_NE(std::string(getLastError()).find("fpc_.count() <= 33554432"), std::string::npos)
      << getLastError();
}

TEST(ModelFileTest, CorruptCountsAndHeadersFail) {
  std::string bytes;
  ASSERT_TRUE(WriteHandModel(RandomHandModel(2, 8), &bytes));
  ScopedSonelLog quiet;
  // The tag count at byte 24: huge counts fail without reserving them.
  std::string huge = bytes;
  const uint32_t count = 0x7fffffff;
  memcpy(&huge[24], &count, 4);
  BytesResource resource(huge);
  EXPECT_EQ(CreateModelFromFileResource(&resource), nullptr);
  // A fixed-point header out of range: m at the start of the weights.
  const std::string tail = WeightBytes(bytes);
  ASSERT_FALSE(tail.empty());
  std::string corrupt = bytes;
  const int32_t m = 70;
  memcpy(&corrupt[bytes.size() - tail.size()], &m, 4);
  BytesResource bad(corrupt);
  EXPECT_EQ(CreateModelFromFileResource(&bad), nullptr);
  EXPECT_NE(std::string(getLastError()).find("fpc_.Load(fr)"), std::string::npos);
  EXPECT_TRUE(quiet.Has("Corrupt fixed-point header")) << quiet.Text();
}

// The cost factor (the double at byte 8) scales every node and path cost:
// one that is not finite and positive would turn the search upside down or
// into NaN, so such a model is refused.
TEST(ModelFileTest, CostFactorsThatAreNotFiniteAndPositiveAreRefused) {
  std::string bytes;
  ASSERT_TRUE(WriteHandModel(RandomHandModel(2, 8), &bytes));
  ScopedSonelLog quiet;
  for (double factor : {-1.0, 0.0, std::nan(""), HUGE_VAL, -HUGE_VAL}) {
    std::string bad = bytes;
    memcpy(&bad[8], &factor, 8);
    BytesResource resource(bad);
    EXPECT_EQ(CreateModelFromFileResource(&resource), nullptr) << factor;
    EXPECT_NE(std::string(getLastError()).find("cost factor"), std::string::npos) << factor;
  }
  std::string scaled = bytes;
  const double factor = 0.5;
  memcpy(&scaled[8], &factor, 8);
  BytesResource resource(scaled);
  std::unique_ptr<Model> model(CreateModelFromFileResource(&resource));
  EXPECT_NE(model, nullptr);
  // The same for the factor given as an option.
  for (const char* option : {"-c -1", "-c 0", "-c nan", "-c inf"}) {
    std::unique_ptr<Model> refused(createModelFromArray(option, bytes.data(), bytes.size()));
    EXPECT_EQ(refused, nullptr) << option;
  }
  std::unique_ptr<Model> halved(createModelFromArray("-c 0.5", bytes.data(), bytes.size()));
  EXPECT_NE(halved, nullptr);
}

// A model file laid out field by field: version, type, cost factor, weight
// and column counts, tags and templates as counted strings, the feature
// trie (feature string to base id), the weights as fixed-point codes.
TEST(ModelFileTest, ModelsLaidOutByHandOpen) {
  namespace blocks = speech::sonel::testing_util;
  auto strings = [](const std::vector<std::string>& list) {
    std::string bytes = blocks::Uint32(static_cast<uint32_t>(list.size()));
    for (const std::string& s : list) bytes += blocks::CountedString(s);
    return bytes;
  };
  // Two tags: the unigram feature has weights 0 and 1, the bigram one 2 to 5.
  const std::vector<double> weights = {0.5, -0.25, 0.125, 0, 0.75, -1};
  const std::string head = blocks::Int32(100) + blocks::Int32(0) + blocks::LittleEndian(2.0) +
                           blocks::Uint32(6) + blocks::Uint32(1) + strings({"A", "B"}) +
                           strings({"U00:%x[0,0]"}) + strings({"B"});
  const std::string body = blocks::KeyValueTrieBlock({{"U00:x", 0}, {"B", 2}}) +
                           blocks::FixedPointArray(weights);
  const struct {
    const char* what;
    std::string bytes;
    bool opens;
  } cases[] = {{"as laid out", head + body, true},
               {"version 199", blocks::Int32(199) + head.substr(4) + body, true},
               {"version 200", blocks::Int32(200) + head.substr(4) + body, false},
               {"cut in the weights", head + body.substr(0, body.size() - 1), false}};
  for (const auto& c : cases) {
    ScopedSonelLog sonel_log;
    android_host::ScopedLogCapture capture;
    DecoderFeatureIndex index;
    ASSERT_EQ(index.OpenFromBuffer(c.bytes.data(), c.bytes.size()), c.opens) << c.what;
    if (!c.opens) continue;
    EXPECT_EQ(index.ysize(), 2u);
    EXPECT_EQ(index.size(), 6u);
    EXPECT_EQ(index.xsize(), 1u);
    EXPECT_EQ(index.getID("U00:x"), 0);
    EXPECT_EQ(index.getID("B"), 2);
    EXPECT_EQ(index.getID("U00:y"), -1);
    for (size_t i = 0; i < weights.size(); ++i) {
      EXPECT_FLOAT_EQ(index.GetWeight(i), static_cast<float>(weights[i])) << c.what << " " << i;
    }
  }
}

}  // namespace
}  // namespace crfpp_tts
