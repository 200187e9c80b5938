#include "grammar/manager/load_fst.h"

#include <android/host_log_sink.h>

#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "file/testing/scratch_dir.h"
#include "grammar/manager/fst_layout_check.h"
#include "grammar/manager/testing/grammar_fixtures.h"
#include "gtest/gtest.h"
#include "speech/tts/engine/pipeline/resources/mmap_file_resource.h"
#include "speech/tts/engine/pipeline/resources/simple_file_resource.h"

namespace speech {
namespace tts {
namespace {

// The FST files of the cases, compiled by fstcompile from one text FST.
class LoadFstTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.Write("rule.txt", "0 1 97 98\n1\n");
    ASSERT_TRUE(grammar_testing::RunCommand(
        "cd '" + dir_.path() +
        "' && fstcompile rule.txt vector.fst && "
        "fstcompile --fst_type=const rule.txt const.fst && "
        "fstcompile --arc_type=log rule.txt log.fst && "
        "fstconvert --fst_type=edit vector.fst edit.fst"));
    const std::string vector = file::ReadFile(dir_.Path("vector.fst"));
    std::string unknown = vector;
    unknown.replace(unknown.find("vector"), 6, "vektor");
    dir_.Write("unknown.fst", unknown);
    dir_.Write("truncated.fst", vector.substr(0, vector.size() - 5));
    // The length of the type name (after the magic number), and the state
    // count of the const FST (after "const" and "standard").
    std::string long_name = vector;
    const int32_t kLongName = 0x7FFFFFFF;
    long_name.replace(4, 4, reinterpret_cast<const char*>(&kLongName), 4);
    dir_.Write("long_name.fst", long_name);
    std::string many_states = file::ReadFile(dir_.Path("const.fst"));
    const int64_t kManyStates = int64_t{1} << 40;
    many_states.replace(49, 8, reinterpret_cast<const char*>(&kManyStates), 8);
    dir_.Write("many_states.fst", many_states);
    // The next state of the one arc (after the 66-byte header and state 0's
    // weight, arc count and labels and weight), and state 0's arc count in
    // the const FST (after its 65-byte header and the weight and first arc).
    std::string bad_target = vector;
    const int32_t kNoSuchState = 7;
    bad_target.replace(66 + 12 + 12, 4, reinterpret_cast<const char*>(&kNoSuchState), 4);
    dir_.Write("bad_target.fst", bad_target);
    std::string many_arcs = file::ReadFile(dir_.Path("const.fst"));
    const uint32_t kManyArcs = 1000;
    many_arcs.replace(65 + 8, 4, reinterpret_cast<const char*>(&kManyArcs), 4);
    dir_.Write("many_arcs.fst", many_arcs);
    dir_.Write("empty.fst", "");
    // No start state (-1, after the magic number, type names, version, flags
    // and properties) while the FST has states.
    std::string no_start = vector;
    const int64_t kNoStart = -1;
    no_start.replace(42, 8, reinterpret_cast<const char*>(&kNoStart), 8);
    dir_.Write("no_start.fst", no_start);
  }

  file::ScratchDir dir_;
};

TEST_F(LoadFstTest, Cases) {
  struct Case {
    const char* file;
    const char* type;  // Null: the load fails.
  };
  const std::vector<Case> cases = {
      {"vector.fst", "vector"},   {"const.fst", "const"},   {"unknown.fst", nullptr},
      {"truncated.fst", nullptr}, {"log.fst", nullptr},     {"empty.fst", nullptr},
      {"long_name.fst", nullptr},   {"many_states.fst", nullptr}, {"bad_target.fst", nullptr},
      {"many_arcs.fst", nullptr}, {"edit.fst", nullptr},       {"no_start.fst", nullptr},
  };
  for (const Case& c : cases) {
    const std::string path = dir_.Path(c.file);
    SimpleFileResource resource;
    ASSERT_TRUE(resource.Get(path, FileResource::READ, FileResource::DEFAULT_HINT)) << c.file;
    android_host::ScopedLogCapture capture;
    std::unique_ptr<nlp_fst::StdFst> fst(LoadFst(&resource));
    std::string expected_log = "INFO: Loading FST from \"" + path + "\" ...";
    if (c.type == nullptr) {
      EXPECT_EQ(fst, nullptr) << c.file;
      expected_log += "\nERROR: Failed to load FST from \"" + path + "\"";
    } else {
      ASSERT_NE(fst, nullptr) << c.file;
      EXPECT_EQ(fst->Type(), c.type);
      EXPECT_EQ(nlp_fst::CountStates(*fst), 2);
      EXPECT_GE(resource.Tell(), 0) << "the resource stays open";
    }
    EXPECT_EQ(capture.Text(), expected_log) << c.file;
  }
}

// A type no reader is registered for is refused by the walk itself, before
// OpenFst would look its name up as a shared object to load.
TEST_F(LoadFstTest, UnregisteredTypeIsRefusedBeforeOpenFstReads) {
  for (const char* file : {"unknown.fst", "vector.fst"}) {
    const std::string bytes = file::ReadFile(dir_.Path(file));
    std::istringstream stream(bytes);
    EXPECT_EQ(FstLayoutFits(&stream, bytes.size()), std::string(file) == "vector.fst") << file;
  }
}

// With non_negative_costs the walk refuses a negative or NaN weight of a
// vector or const FST (final or arc) that loads without it; map_in_place
// reads the same FST.
TEST(LoadFstCostsTest, NegativeCostsAreRefusedOnlyWhenAsked) {
  file::ScratchDir dir;
  struct Case {
    const char* text;
    bool sound;
  };
  const std::vector<Case> cases = {
      {"0 1 97 98 0.5\n1 0\n", true},   {"0 1 97 98 -0.5\n1\n", false},
      {"0 1 97 98 0.5\n1 -2\n", false}, {"0 1 97 98 nan\n1\n", false},
      {"0 1 97 98 inf\n1\n", true},
  };
  for (const Case& c : cases) {
    dir.Write("costs.txt", c.text);
    ASSERT_TRUE(grammar_testing::RunCommand(
        "cd '" + dir.path() + "' && fstcompile costs.txt vector.fst && "
        "fstcompile --fst_type=const costs.txt const.fst"));
    for (const char* type : {"vector", "const"}) {
      SCOPED_TRACE(std::string(c.text) + type);
      for (const bool costs : {false, true}) {
        SimpleFileResource resource;
        ASSERT_TRUE(resource.Get(dir.Path(std::string(type) + ".fst"), FileResource::READ,
                                 FileResource::DEFAULT_HINT));
        android_host::ScopedLogCapture capture;
        FstLoadOptions options;
        options.map_in_place = true;
        options.non_negative_costs = costs;
        std::unique_ptr<nlp_fst::StdFst> fst(LoadFst(&resource, options));
        EXPECT_EQ(fst != nullptr, c.sound || !costs) << costs;
        if (fst != nullptr) {
          EXPECT_EQ(fst->Type(), type);
        }
      }
    }
  }
}

// Little-endian 32-bit words as bytes.
std::string Words(const std::vector<int32_t>& words) {
  return std::string(reinterpret_cast<const char*>(words.data()), 4 * words.size());
}

TEST(LoadFstCompactTest, OpenFstCompactTypesLoadAndDamagedOnesDoNot) {
  file::ScratchDir dir;
  // The string "abc": states 0 to 3, state 3 final.
  dir.Write("string.txt", "0 1 97 97\n1 2 98 98\n2 3 99 99\n3\n");
  struct Case {
    const char* type;
    std::string element;  // As stored, and damaged to lead to state 9 or 4.
    std::string damaged;
  } cases[] = {
      {"compact_acceptor", Words({97, 0, 1}), Words({97, 0, 9})},
      {"compact_unweighted_acceptor", Words({97, 1}), Words({97, 9})},
      {"compact_unweighted", Words({97, 97, 1}), Words({97, 97, 9})},
      // The final state's element, which leads to the next state once it
      // holds a label.
      {"compact_string", Words({99, -1}), Words({99, 100})},
      {"compact_weighted_string", Words({99, 0, -1, 0}), Words({99, 0, 100, 0})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    ASSERT_TRUE(grammar_testing::RunCommand("cd '" + dir.path() +
                                            "' && fstcompile string.txt | fstconvert --fst_type=" +
                                            c.type + " > good.fst"));
    const std::string good = dir.Path("good.fst");
    std::string bytes = file::ReadFile(good);
    const size_t at = bytes.find(c.element);
    ASSERT_NE(at, std::string::npos);
    bytes.replace(at, c.element.size(), c.damaged);
    const std::string damaged = dir.Write("damaged.fst", bytes);
    // Refused before OpenFst reads it.
    std::istringstream damaged_stream(bytes);
    EXPECT_FALSE(FstLayoutFits(&damaged_stream, bytes.size()));
    for (const std::string& path : {good, damaged}) {
      SimpleFileResource resource;
      ASSERT_TRUE(resource.Get(path, FileResource::READ, FileResource::DEFAULT_HINT));
      android_host::ScopedLogCapture capture;
      std::unique_ptr<nlp_fst::StdFst> fst(LoadFst(&resource));
      if (path == good) {
        ASSERT_NE(fst, nullptr);
        EXPECT_EQ(fst->Type(), c.type);
        EXPECT_EQ(nlp_fst::CountStates(*fst), 4);
      } else {
        EXPECT_EQ(fst, nullptr);
      }
    }
  }
}

// Vector FSTs are read with each state's arcs in one piece: the FST read
// must be the one OpenFst's own reader makes of the same bytes (states,
// arcs in order, final weights, start and the stored properties), also when
// the FST has symbol tables (which OpenFst's reader takes).
TEST(ReadCheckedFstTest, VectorFstsReadAsOpenFstReadsThem) {
  using nlp_fst::StdArc;
  using nlp_fst::StdVectorFst;
  using nlp_fst::TropicalWeight;
  struct Case {
    const char* name;
    std::vector<std::vector<StdArc>> arcs;  // per state
    std::vector<float> finals;              // per state; infinity: not final
    int start;
    bool symbols;
  };
  const float kNo = TropicalWeight::Zero().Value();
  const std::vector<Case> cases = {
      {"no states", {}, {}, -1, false},
      {"one final state", {{}}, {0.5f}, 0, false},
      {"a chain", {{StdArc(1, 2, 0.25f, 1)}, {StdArc(3, 3, 0, 2)}, {}}, {kNo, kNo, 0}, 0, false},
      {"epsilons, loops and parallel arcs",
       {{StdArc(0, 0, 1, 1), StdArc(5, 0, 2, 1), StdArc(5, 0, 2, 1), StdArc(0, 7, 0, 0)},
        {StdArc(9, 9, 0.125f, 0)}},
       {kNo, 1.5f}, 1, false},
      {"with symbol tables", {{StdArc(1, 1, 0, 1)}, {}}, {kNo, 0}, 0, true},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    StdVectorFst written;
    for (size_t s = 0; s < test.arcs.size(); ++s) {
      written.AddState();
      written.SetFinal(s, test.finals[s]);
      for (const StdArc& arc : test.arcs[s]) written.AddArc(s, arc);
    }
    if (test.start >= 0) written.SetStart(test.start);
    if (test.symbols) {
      nlp_fst::SymbolTable symbols("letters");
      symbols.AddSymbol("<eps>");
      symbols.AddSymbol("a");
      written.SetInputSymbols(&symbols);
      written.SetOutputSymbols(&symbols);
    }
    std::ostringstream out;
    ASSERT_TRUE(written.Write(out, nlp_fst::FstWriteOptions("written")));
    const std::string bytes = out.str();
    std::istringstream ours_in(bytes), openfst_in(bytes);
    std::unique_ptr<nlp_fst::StdFst> ours(ReadCheckedFst(
        &ours_in, static_cast<int64_t>(bytes.size()), nlp_fst::FstReadOptions("written")));
    std::unique_ptr<nlp_fst::StdFst> openfst(
        nlp_fst::StdFst::Read(openfst_in, nlp_fst::FstReadOptions("written")));
    ASSERT_NE(ours, nullptr);
    ASSERT_NE(openfst, nullptr);
    EXPECT_EQ(ours->Type(), "vector");
    EXPECT_EQ(ours->Start(), openfst->Start());
    EXPECT_EQ(ours->Properties(nlp_fst::kFstProperties, false),
              openfst->Properties(nlp_fst::kFstProperties, false));
    // Every state's final weight and arcs, exactly and in order.
    int states = 0;
    for (nlp_fst::StateIterator<nlp_fst::StdFst> it(*openfst); !it.Done(); it.Next(), ++states) {
      const int s = it.Value();
      EXPECT_EQ(ours->Final(s).Value(), openfst->Final(s).Value()) << "state " << s;
      ASSERT_EQ(ours->NumArcs(s), openfst->NumArcs(s)) << "state " << s;
      EXPECT_EQ(ours->NumInputEpsilons(s), openfst->NumInputEpsilons(s)) << "state " << s;
      EXPECT_EQ(ours->NumOutputEpsilons(s), openfst->NumOutputEpsilons(s)) << "state " << s;
      nlp_fst::ArcIterator<nlp_fst::StdFst> a(*ours, s), b(*openfst, s);
      for (; !b.Done(); a.Next(), b.Next()) {
        EXPECT_EQ(a.Value().ilabel, b.Value().ilabel);
        EXPECT_EQ(a.Value().olabel, b.Value().olabel);
        EXPECT_EQ(a.Value().weight.Value(), b.Value().weight.Value());
        EXPECT_EQ(a.Value().nextstate, b.Value().nextstate);
      }
    }
    EXPECT_EQ(states, static_cast<int>(test.arcs.size()));
    EXPECT_EQ(nlp_fst::CountStates(*ours), states);
    EXPECT_EQ(ours->InputSymbols() != nullptr, test.symbols);
    EXPECT_EQ(ours_in.tellg(), openfst_in.tellg());
  }
}

// The long arrays of a mapped file are checked where they lie instead of
// read through the stream: a mapped const FST of more than 64 KiB of arcs
// loads, and is refused for an arc to a missing state or a negative cost
// deep in its arrays, as the same file read through stdio is.
TEST(LoadFstMappedTest, LongArraysAreCheckedInPlaceAsWhenRead) {
  nlp_fst::StdVectorFst chain;
  constexpr int kStates = 6000;
  for (int s = 0; s < kStates; ++s) chain.AddState();
  for (int s = 0; s + 1 < kStates; ++s) chain.AddArc(s, nlp_fst::StdArc(1 + s % 50, 2, 0.5f, s + 1));
  chain.SetStart(0);
  chain.SetFinal(kStates - 1, 0);
  // Written aligned, as the build writes its const FSTs: the arrays start
  // at multiples of 16 bytes.
  std::ostringstream out;
  nlp_fst::FstWriteOptions aligned("chain");
  aligned.align = true;
  ASSERT_TRUE(nlp_fst::StdConstFst(chain).Write(out, aligned));
  const std::string good = out.str();
  // The arcs are the last (kStates - 1) * 16 bytes; the one before the last
  // is changed.
  const size_t arc = good.size() - 2 * 16;
  std::string bad_target = good, bad_cost = good;
  const int32_t kNoSuchState = kStates + 3;
  const float kNegative = -1.0f;
  bad_target.replace(arc + 12, 4, reinterpret_cast<const char*>(&kNoSuchState), 4);
  bad_cost.replace(arc + 8, 4, reinterpret_cast<const char*>(&kNegative), 4);
  file::ScratchDir dir;
  android_host::ScopedLogCapture capture;
  FstLoadOptions costs;
  costs.non_negative_costs = true;
  for (const bool mapped : {false, true}) {
    SCOPED_TRACE(mapped ? "mapped" : "stdio");
    for (const auto& [name, bytes, loads] :
         std::vector<std::tuple<std::string, std::string, bool>>{
             {"good", good, true}, {"bad_target", bad_target, false},
             {"bad_cost", bad_cost, false}}) {
      SCOPED_TRACE(name);
      const std::string path = dir.Write(name + ".fst", bytes);
      std::unique_ptr<FileResource> resource;
      if (mapped) {
        resource = std::make_unique<MmapFileResource>();
      } else {
        resource = std::make_unique<SimpleFileResource>();
      }
      ASSERT_TRUE(resource->Get(path, FileResource::READ, FileResource::DEFAULT_HINT));
      std::unique_ptr<nlp_fst::StdFst> fst(LoadFst(resource.get(), costs));
      EXPECT_EQ(fst != nullptr, loads);
      if (fst != nullptr) EXPECT_EQ(nlp_fst::CountStates(*fst), kStates);
    }
  }
}

TEST(LoadFstNullTest, NullResourceFails) {
  android_host::ScopedLogCapture capture;
  EXPECT_EQ(LoadFst(nullptr), nullptr);
  EXPECT_EQ(capture.Text(), "INFO: Loading FST from \"\" ...\nERROR: Failed to load FST from \"\"");
}

}  // namespace
}  // namespace tts
}  // namespace speech
