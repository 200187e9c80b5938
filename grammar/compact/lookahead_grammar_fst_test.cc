/*
 * Compares look-ahead rules with OpenFst's plain composition, which serves as the reference, and
 * checks their stored form byte by byte. Most tests build one small rule, create a look-ahead FST
 * from it with alphabets larger than its label set, and either compose it with random paths of the
 * rule or alter its serialised bytes and expect loading to fail. An operand is relabelled before
 * it meets a look-ahead rule, and the expected result is therefore composed from it first. The
 * last tests leave FSTs aside and check the reachability data, the numbering of unseen labels and
 * the approximate log sums.
 */
#include "grammar/compact/lookahead_grammar_fst.h"

#include <android/host_log_sink.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "file/testing/scratch_dir.h"
#include "grammar/compact/compact_test_util.h"
#include "grammar/manager/load_fst.h"
#include "gtest/gtest.h"
#include "speech/tts/engine/pipeline/resources/simple_file_resource.h"

namespace nlp_fst {
namespace grm_utils {
namespace {

using internal::LookAheadTypes;

// The name is the only thing the loops over all types have to tell the side by.
bool IsInputType(const std::string& type) {
  return type.find("_ilabel_lookahead") != std::string::npos;
}

// Labels that fit every width pair once densified.
const std::vector<int> kILabels = {0, 97, 70000, 123456, 1 << 30};
// Five labels a side and the three that Alphabet adds make 8 table entries, few enough for 8-bit
// label codes even though 1 << 30 itself needs 31 bits.
const std::vector<int> kOLabels = {0, 5, 300, 65536, 99};

VectorFst<StdArc> Rule() { return testing::RuleFst(kILabels, kOLabels, 7); }

// The rule's labels of each side plus labels the rule never uses.
std::set<int> Alphabet(const std::vector<int>& labels) {
  std::set<int> alphabet(labels.begin(), labels.end());
  alphabet.insert({11, 12, 13});
  return alphabet;
}

std::unique_ptr<Fst<StdArc>> Create(const std::string& type, const Fst<StdArc>& rule) {
  return std::unique_ptr<Fst<StdArc>>(
      CreateLookAheadFst(type, rule, Alphabet(kILabels), Alphabet(kOLabels)));
}

// The lowest-weight path of `fst`: its input and output labels without
// epsilons and its weight, which look-ahead composition may distribute
// differently along the path.
struct Path {
  // Labels are kept per side, because composition may place epsilons and outputs on different arcs
  // of an equivalent path.
  std::vector<int> ilabels, olabels;
  float weight = 0;
};

// ShortestPath leaves a single chain, so following the first arc of each state reads the whole
// path. Weights are added up as floats, which is multiplication in the tropical semiring.
Path BestPathOf(const Fst<StdArc>& fst) {
  VectorFst<StdArc> best;
  ShortestPath(fst, &best);
  Path path;
  path.weight = TropicalWeight::One().Value();
  // An FST without a successful path gives no labels and weight 0.
  if (best.Start() == kNoStateId) return path;
  for (auto s = best.Start(); s != kNoStateId;) {
    // The state without arcs ends the chain, and its final weight belongs to the path as well.
    if (best.NumArcs(s) == 0) {
      path.weight += best.Final(s).Value();
      break;
    }
    ArcIterator<VectorFst<StdArc>> aiter(best, s);
    const StdArc& arc = aiter.Value();
    if (arc.ilabel != 0) path.ilabels.push_back(arc.ilabel);
    if (arc.olabel != 0) path.olabels.push_back(arc.olabel);
    path.weight += arc.weight.Value();
    s = arc.nextstate;
  }
  return path;
}

// The error property is looked at first, since a failed composition could otherwise show up as a
// merely empty path. The weights get a tolerance because look-ahead adds the same costs in another
// order and through approximate sums.
void ExpectSamePath(const Fst<StdArc>& actual, const Fst<StdArc>& expected) {
  ASSERT_FALSE(actual.Properties(kError, false));
  const Path a = BestPathOf(actual), e = BestPathOf(expected);
  EXPECT_EQ(a.ilabels, e.ilabels);
  EXPECT_EQ(a.olabels, e.olabels);
  EXPECT_NEAR(a.weight, e.weight, 1e-4);
}

// Where the add-on pair starts in a stored look-ahead FST whose inner FST
// must be of type `inner_type`.
size_t AddOnPosition(const std::string& bytes, const std::string& inner_type) {
  // Parses the parts in the order they are stored: outer header, add-on number, complete inner
  // FST. Where the stream then stands is the first flag of the pair. This holds for files without
  // symbol tables, which would sit between header and number.
  std::istringstream in(bytes);
  FstHeader outer;
  EXPECT_TRUE(outer.Read(in, "test"));
  int32_t magic = 0;
  in.read(reinterpret_cast<char*>(&magic), 4);
  EXPECT_EQ(magic, 446681434);
  std::unique_ptr<Fst<StdArc>> inner(Fst<StdArc>::Read(in, FstReadOptions("test")));
  // An ASSERT cannot leave a function that returns a value, so the null case is guarded by hand
  // below.
  EXPECT_NE(inner, nullptr);
  if (inner != nullptr) {
    EXPECT_EQ(inner->Type(), inner_type);
  }
  return in.tellg();
}

// Random successful paths of `rule` with at least three labels on `side`,
// projected on that side and sorted for composition.
std::vector<VectorFst<StdArc>> PathsOf(const Fst<StdArc>& rule, ProjectType side) {
  std::vector<VectorFst<StdArc>> paths;
  // Fixed seeds give the same paths in each run. At most 199 seeds are tried until six paths are
  // long enough.
  for (int seed = 1; paths.size() < 6 && seed < 200; ++seed) {
    VectorFst<StdArc> path;
    RandGen(rule, &path,
            RandGenOptions<UniformArcSelector<StdArc>>(UniformArcSelector<StdArc>(seed), 60));
    // Projection copies the chosen side onto both labels, so the sort by input label below serves
    // either side. Arcs that were epsilon on that side are then removed.
    Project(&path, side);
    RmEpsilon(&path);
    // A chain of three labels has four states; shorter ones are skipped.
    if (path.NumStates() < 4) continue;
    ArcSort(&path, ILabelCompare<StdArc>());
    paths.push_back(path);
  }
  EXPECT_EQ(paths.size(), 6u);
  return paths;
}

TEST(LookAheadGrammarFstTest, TenRegisteredNamesOf69Characters) {
  const auto& names = LookAheadFstTypeNames();
  ASSERT_EQ(names.size(), 10u);
  for (const std::string& name : names) {
    EXPECT_EQ(name.size(), 69u) << name;
    // A reader is found only if the registerer objects ran when the library was loaded.
    EXPECT_NE(FstRegister<StdArc>::GetRegister()->GetReader(name), nullptr) << name;
  }
  // Two entries for each width pair, input side first: 11 takes places 0 and 1, 12 takes 2 and 3,
  // so the output side of 21 is at 2 * 2 + 1 = 5.
  EXPECT_EQ(names[5], "compact_low_order_label_densifying_2124_shrunk_array_olabel_lookahead");
}

TEST(LookAheadGrammarFstTest, EveryTypeRoundTripsWithOneSideOfData) {
  const VectorFst<StdArc> rule = Rule();
  for (const std::string& type : LookAheadFstTypeNames()) {
    SCOPED_TRACE(type);
    auto created = Create(type, rule);
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->Type(), type);
    const std::string bytes = testing::WriteToString(*created, false);
    auto read = testing::ReadFromString(bytes);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->Type(), type);
    // Both sides hold relabelled arcs here, so this compares the stored indices and not the
    // original labels.
    EXPECT_TRUE(Equal(*read, *created));
    // The inner FST follows the header and the add-on magic under its own
    // name; then the data of the looked-ahead side only.
    const size_t addon = AddOnPosition(bytes, type.substr(0, type.size() - 17));
    // The inner name above is the type without its last 17 characters, the length of
    // "_ilabel_lookahead". Behind the inner FST come one flag for the pair and one for the first
    // side. For an input type the second side's flag follows the first side's data and, with
    // nothing behind it, is the last byte of the file.
    EXPECT_EQ(bytes[addon], 1) << "has add-on";
    EXPECT_EQ(bytes[addon + 1], IsInputType(type) ? 1 : 0) << "has first";
    if (IsInputType(type)) {
      EXPECT_EQ(bytes.back(), 0) << "has second";
    }
    // Composition through the registered reader's FST agrees too.
    const bool input_side = IsInputType(type);
    // Each path is taken by value because relabelling changes it in place.
    for (VectorFst<StdArc> other :
         PathsOf(rule, input_side ? ProjectType::INPUT : ProjectType::OUTPUT)) {
      VectorFst<StdArc> expected, actual;
      if (input_side) {
        // Composed before the relabelling: plain composition needs the original labels, look-ahead
        // composition the indices.
        Compose(other, rule, &expected);
        ASSERT_TRUE(RelabelKnownLookAheadFstTypes(*read, &other));
        Compose(other, *read, &actual);
      } else {
        // An output-label rule is the left operand, so here it is the input side of the other FST
        // that gets relabelled.
        Compose(rule, other, &expected);
        ASSERT_TRUE(RelabelKnownLookAheadFstTypes(*read, &other));
        Compose(*read, other, &actual);
      }
      ExpectSamePath(actual, expected);
    }
  }
}

TEST(LookAheadGrammarFstTest, LookAheadCompositionEqualsPlainComposition) {
  // States with more than 20 arcs exercise the accumulator's stored sums.
  std::vector<int> ilabels, olabels;
  // Gives inputs 0, 1007, 1014 up to 1273 and outputs 0, 21, 22, 23, 24, 0, 26 up to 59: every
  // fifth output is an epsilon, so several inputs share output 0.
  for (int i = 0; i < 40; ++i) {
    ilabels.push_back(i == 0 ? 0 : 1000 + 7 * i);
    olabels.push_back(i % 5 == 0 ? 0 : 20 + i);
  }
  const VectorFst<StdArc> rule = testing::RuleFst(ilabels, olabels, 30, 25);
  const std::set<int> ialphabet(ilabels.begin(), ilabels.end());
  const std::set<int> oalphabet(olabels.begin(), olabels.end());
  for (const char* type : {"compact_low_order_label_densifying_2224_shrunk_array_ilabel_lookahead",
                           "compact_low_order_label_densifying_4424_shrunk_array_ilabel_lookahead"}) {
    SCOPED_TRACE(type);
    std::unique_ptr<Fst<StdArc>> lookahead(
        CreateLookAheadFst(type, rule, ialphabet, oalphabet));
    ASSERT_NE(lookahead, nullptr);
    std::unique_ptr<Fst<StdArc>> expanded(ExpandKnownLookAheadFstTypes(*lookahead));
    ASSERT_NE(expanded, nullptr);
    // The whole input side and single paths of the rule.
    std::vector<VectorFst<StdArc>> inputs = PathsOf(rule, ProjectType::INPUT);
    // Taken before the whole input side is appended, so that i < num_paths below picks out the
    // single paths.
    const size_t num_paths = inputs.size();
    VectorFst<StdArc> all(rule);
    Project(&all, ProjectType::INPUT);
    inputs.push_back(all);
    for (size_t i = 0; i < inputs.size(); ++i) {
      const VectorFst<StdArc>& input = inputs[i];
      VectorFst<StdArc> expected;
      Compose(input, rule, &expected);
      VectorFst<StdArc> relabelled(input);
      // One relabelled copy serves both the stored rule and its twin, since the two share one
      // label map and thus the same indices.
      ASSERT_TRUE(RelabelKnownLookAheadFstTypes(*lookahead, &relabelled));
      for (const Fst<StdArc>* la : {lookahead.get(), expanded.get()}) {
        VectorFst<StdArc> actual;
        Compose(relabelled, *la, &actual);
        // A single path of the input usually leaves a clear best result, so labels can be compared
        // and not only weights.
        if (i < num_paths) {
          ExpectSamePath(actual, expected);
        } else {
          // Many paths of equal weight: only the best weight is the same.
          EXPECT_NEAR(BestPathOf(actual).weight, BestPathOf(expected).weight, 1e-4);
        }
        // Every successful path survives: the same total weight.
        const auto total = [](const Fst<StdArc>& fst) {
          std::vector<TropicalWeight> distance;
          // Reverse distances run from each state to the final ones, so the entry of the start
          // state covers all successful paths of the FST.
          ShortestDistance(fst, &distance, /*reverse=*/true);
          // An FST without states has no start and an empty vector; it is answered with Zero, so
          // the vector is not indexed.
          return fst.Start() == kNoStateId || distance.empty() ? TropicalWeight::Zero()
                                                                : distance[fst.Start()];
        };
        EXPECT_NEAR(total(actual).Value(), total(expected).Value(), 1e-4);
      }
    }
  }
}

TEST(LookAheadGrammarFstTest, ExpansionSharesTheDataAndKeepsTheArcs) {
  using Types = LookAheadTypes<uint16_t, uint8_t, false>;
  // The rule is made by the name taken from Types, which is why the casts below to Types::Fst and
  // Types::TwinBase can succeed.
  const std::string type = Types::kName;
  ASSERT_EQ(type, "compact_low_order_label_densifying_2124_shrunk_array_olabel_lookahead");
  auto rule = Create(type, Rule());
  ASSERT_NE(rule, nullptr);
  std::unique_ptr<Fst<StdArc>> expanded(ExpandKnownLookAheadFstTypes(*rule));
  ASSERT_NE(expanded, nullptr);
  EXPECT_EQ(expanded->Type(), type);
  EXPECT_TRUE(Equal(*expanded, *rule));
  // Type() is the same for both objects, so only their class can give these two different answers.
  EXPECT_FALSE(IsExpandedLookAheadFst(*rule));
  EXPECT_TRUE(IsExpandedLookAheadFst(*expanded));
  const auto* stored = dynamic_cast<const Types::Fst*>(rule.get());
  const auto* twin = dynamic_cast<const Types::TwinBase*>(expanded.get());
  ASSERT_NE(stored, nullptr);
  ASSERT_NE(twin, nullptr);
  // Compares addresses: the twin has to hold the same data object, not an equal copy.
  EXPECT_EQ(twin->GetAddOn()->Second(), stored->GetAddOn()->Second());
  EXPECT_EQ(twin->GetAddOn()->First(), nullptr);
  // The matcher has to receive the shared data from the add-on and not compute its own, which the
  // address comparison below shows.
  std::unique_ptr<MatcherBase<StdArc>> matcher(expanded->InitMatcher(MATCH_OUTPUT));
  EXPECT_TRUE(matcher->Flags() & kOutputLookAheadMatcher);
  // The cast relies on InitMatcher of the twin returning its TwinMatcher.
  EXPECT_EQ(static_cast<Types::TwinMatcher*>(matcher.get())->GetData(),
            stored->GetAddOn()->Second());

  // Again from the twin: another copy over the same data.
  std::unique_ptr<Fst<StdArc>> again(ExpandKnownLookAheadFstTypes(*expanded));
  ASSERT_NE(again, nullptr);
  // Expanding a twin makes a new FST and never hands back the argument, so the caller can own the
  // result without regard to the source.
  EXPECT_NE(again.get(), expanded.get());
  EXPECT_EQ(dynamic_cast<const Types::TwinBase*>(again.get())->GetAddOn()->Second(),
            stored->GetAddOn()->Second());
  // Each holder keeps the data alive on its own.
  const VectorFst<StdArc> arcs(*rule);
  // From here on `stored` and `twin` point to destroyed objects; only `again` and the copied arcs
  // may be used.
  expanded.reset();
  rule.reset();
  EXPECT_TRUE(Equal(*again, arcs));
  EXPECT_NE(dynamic_cast<const Types::TwinBase*>(again.get())->GetAddOn()->Second(), nullptr);
}

TEST(LookAheadGrammarFstTest, OtherTypesAreNotRecognised) {
  const VectorFst<StdArc> rule = Rule();
  const ConstFst<StdArc> const_rule(rule);
  // This one does look ahead and has reachability data, but under a type name of OpenFst's own, so
  // it has to be turned down by name like the others.
  const StdILabelLookAheadFst openfst_lookahead(rule);
  for (const Fst<StdArc>* fst : std::vector<const Fst<StdArc>*>{&rule, &const_rule,
                                                                 &openfst_lookahead}) {
    SCOPED_TRACE(fst->Type());
    // Opened anew for each type, so that the check for an empty log at the end concerns this type
    // alone.
    android_host::ScopedLogCapture capture;
    EXPECT_EQ(std::unique_ptr<Fst<StdArc>>(ExpandKnownLookAheadFstTypes(*fst)), nullptr);
    VectorFst<StdArc> other = testing::StringFst({97, 70000});
    const VectorFst<StdArc> before(other);
    EXPECT_FALSE(RelabelKnownLookAheadFstTypes(*fst, &other));
    // A refusal must leave the operand as it was, its labels and arc order included.
    EXPECT_TRUE(Equal(other, before));
    EXPECT_EQ(capture.Text(), "");
  }
}

TEST(LookAheadGrammarFstTest, RelabellingTheInputOfAnInputLabelRule) {
  auto rule = Create("compact_low_order_label_densifying_1124_shrunk_array_ilabel_lookahead",
                     Rule());
  ASSERT_NE(rule, nullptr);
  VectorFst<StdArc> input = testing::StringFst({70000, 97, 0, 123456, 555});
  // A symbol table is attached only to see it removed: after relabelling, the output labels are
  // indices that its entries no longer describe.
  SymbolTable symbols("out");
  input.SetOutputSymbols(&symbols);
  const VectorFst<StdArc> before(input);
  ASSERT_TRUE(RelabelKnownLookAheadFstTypes(*rule, &input));
  EXPECT_EQ(input.OutputSymbols(), nullptr);
  // Sorting is part of the relabelling, since the new indices need not follow the order of the old
  // labels and composition needs sorted arcs.
  EXPECT_TRUE(input.Properties(kOLabelSorted, true));
  std::vector<int> indices;
  // Steps through both copies arc by arc in parallel. This pairs the right arcs only while no
  // state has several arcs that sorting could reorder.
  for (int s = 0; s < input.NumStates(); ++s) {
    for (ArcIterator<VectorFst<StdArc>> a(input, s), b(before, s); !a.Done(); a.Next(), b.Next()) {
      EXPECT_EQ(a.Value().ilabel, b.Value().ilabel);
      // Epsilon has to stay 0 and nothing else may become 0, or composition would treat a letter
      // as a free move.
      EXPECT_EQ(a.Value().olabel == 0, b.Value().olabel == 0);
      if (b.Value().olabel != 0) {
        EXPECT_NE(a.Value().olabel, b.Value().olabel);
        indices.push_back(a.Value().olabel);
      }
    }
  }
  // Five labels went in and one of them is the epsilon, which leaves four indices in the order of
  // the string.
  ASSERT_EQ(indices.size(), 4u);
  // 555 is outside the rule's alphabet: above every index of the rule.
  for (int i = 0; i < 3; ++i) EXPECT_LT(indices[i], indices[3]);
  VectorFst<StdArc> composed;
  Compose(input, *rule, &composed);
  // Composition can leave states that reach no final state. Connect drops them, so zero states
  // means that no successful path exists.
  Connect(&composed);
  EXPECT_EQ(composed.NumStates(), 0) << "555 matches nothing";
}

TEST(LookAheadGrammarFstTest, MatchersLookAheadOnlyOnTheirSide) {
  auto rule = Create("compact_low_order_label_densifying_2224_shrunk_array_ilabel_lookahead",
                     Rule());
  ASSERT_NE(rule, nullptr);
  // Both calls go to the same FST. The add-on has data for the input side only, so the matcher for
  // the output side has to work as a plain one and report neither look-ahead flag.
  std::unique_ptr<MatcherBase<StdArc>> input_matcher(rule->InitMatcher(MATCH_INPUT));
  std::unique_ptr<MatcherBase<StdArc>> output_matcher(rule->InitMatcher(MATCH_OUTPUT));
  EXPECT_TRUE(input_matcher->Flags() & kInputLookAheadMatcher);
  EXPECT_FALSE(output_matcher->Flags() & (kInputLookAheadMatcher | kOutputLookAheadMatcher));
}

TEST(LookAheadGrammarFstTest, CreationChecksAlphabetsAndIntervalWidths) {
  const VectorFst<StdArc> rule = Rule();
  android_host::ScopedLogCapture capture;
  // The alphabet lacks most of the rule's input labels, and the message has to name one of them
  // and its side.
  EXPECT_EQ(CreateLookAheadFst("compact_low_order_label_densifying_2224_shrunk_array_ilabel_lookahead",
                               rule, {0, 97}, Alphabet(kOLabels)),
            nullptr);
  EXPECT_NE(capture.Text().find("Label 70000 of the FST is not in the input alphabet"),
            std::string::npos)
      << capture.Text();
  // A type that OpenFst itself knows is still refused here, since it is not in the table of
  // look-ahead names.
  EXPECT_EQ(CreateLookAheadFst("vector", rule, Alphabet(kILabels), Alphabet(kOLabels)), nullptr);

  // 255 input labels need indices up to 256 with the final one: too wide for
  // uint8 intervals, fine for uint16.
  VectorFst<StdArc> wide;
  wide.SetStart(wide.AddState());
  wide.AddState();
  wide.SetFinal(1, 0);
  std::set<int> ialphabet, oalphabet = {0};
  // Parallel arcs from state 0 to state 1, each with a different label, so that each label needs
  // an index of its own.
  for (int label = 1; label <= 254; ++label) {
    wide.AddArc(0, StdArc(label, 0, 0, 1));
    ialphabet.insert(label);
  }
  ArcSort(&wide, ILabelCompare<StdArc>());
  EXPECT_EQ(CreateLookAheadFst("compact_low_order_label_densifying_1224_shrunk_array_ilabel_lookahead",
                               wide, ialphabet, oalphabet),
            nullptr);
  // The capture covers the whole test, so this searches the text of all the calls above.
  EXPECT_NE(capture.Text().find("reachability intervals too wide"), std::string::npos);
  // The same FST and alphabets as before with uint16_t on the input side: only the width decides
  // between failure and success.
  std::unique_ptr<Fst<StdArc>> fits(CreateLookAheadFst(
      "compact_low_order_label_densifying_2124_shrunk_array_ilabel_lookahead", wide, ialphabet,
      oalphabet));
  EXPECT_NE(fits, nullptr);
}

TEST(LookAheadGrammarFstTest, DamagedFilesDoNotLoad) {
  auto rule = Create("compact_low_order_label_densifying_1224_shrunk_array_olabel_lookahead",
                     Rule());
  ASSERT_NE(rule, nullptr);
  const std::string bytes = testing::WriteToString(*rule, false);
  std::istringstream in(bytes);
  FstHeader hdr;
  ASSERT_TRUE(hdr.Read(in, "test"));
  // The rule has no symbol tables, so the add-on number follows the header at once.
  const size_t magic_at = in.tellg();
  // Flips each of the 32 bits of the number in turn: bit 10, for example, is mask 4 in byte 1. Any
  // single change has to be noticed.
  for (int bit = 0; bit < 32; ++bit) {
    std::string damaged = bytes;
    damaged[magic_at + bit / 8] ^= 1 << (bit % 8);
    EXPECT_EQ(testing::ReadFromString(damaged), nullptr) << bit;
  }
  // Every proper prefix, the empty one included, has to be refused, wherever the cut falls.
  for (size_t length = 0; length < bytes.size(); ++length) {
    android_host::ScopedLogCapture capture;
    EXPECT_EQ(testing::ReadFromString(bytes.substr(0, length)), nullptr) << length;
  }
  // The data stored as the other side's.
  std::string swapped = bytes;
  const size_t addon =
      AddOnPosition(bytes, "compact_low_order_label_densifying_1224_shrunk_array");
  // For an output-label type the first side's flag is 0 and the second side's comes right after
  // it, so the three flags are adjacent and the loop below can reach them as addon + 0, 1 and 2.
  ASSERT_EQ(swapped[addon + 1], 0);
  swapped[addon + 1] = 1;
  android_host::ScopedLogCapture capture;
  EXPECT_EQ(testing::ReadFromString(swapped), nullptr);
  // The three flags (the pair is there; the input side's data; the output
  // side's) hold a byte that is no bool: refused before OpenFst reads it.
  ASSERT_EQ(bytes[addon], 1);
  ASSERT_EQ(bytes[addon + 2], 1);
  for (size_t flag = 0; flag < 3; ++flag) {
    std::string damaged = bytes;
    // Any value but 0 and 1 would do.
    damaged[addon + flag] = 73;
    android_host::ScopedLogCapture flag_capture;
    EXPECT_EQ(testing::ReadFromString(damaged), nullptr) << flag;
    // The message is checked as well, to show that the flag check refused the file and not the
    // later check of the data.
    EXPECT_NE(flag_capture.Text().find("Bad add-on flags"), std::string::npos) << flag;
  }
}

// The loader checks the header of the wrapped FST as it checks the outer
// one (the reason is logged at verbosity 1): a damaged type-name length
// there would make OpenFst read up to 2 GB by it. An intact file loads.
TEST(LookAheadGrammarFstTest, LoaderChecksTheWrappedHeader) {
  const std::string type = "compact_low_order_label_densifying_1224_shrunk_array_olabel_lookahead";
  auto rule = Create(type, Rule());
  ASSERT_NE(rule, nullptr);
  const std::string bytes = testing::WriteToString(*rule, false);
  std::istringstream in(bytes);
  FstHeader hdr;
  ASSERT_TRUE(hdr.Read(in, "test"));
  // The add-on number, then the wrapped FST's magic number and type name.
  const size_t name_length_at = static_cast<size_t>(in.tellg()) + 8;
  std::string damaged = bytes;
  // The value is 2147483632, still positive as a 32-bit integer and just under 2 GB.
  const int32_t kLongName = 0x7FFFFFF0;
  // Four bytes are replaced by four, so everything behind the length keeps its place.
  damaged.replace(name_length_at, 4, reinterpret_cast<const char*>(&kLongName), 4);
  file::ScratchDir dir;
  dir.Write("intact.fst", bytes);
  dir.Write("damaged.fst", damaged);
  for (const char* name : {"intact.fst", "damaged.fst"}) {
    const bool intact = std::string(name) == "intact.fst";
    speech::tts::SimpleFileResource resource;
    ASSERT_TRUE(resource.Get(dir.Path(name), speech::tts::FileResource::READ,
                             speech::tts::FileResource::DEFAULT_HINT));
    android_host::ScopedLogCapture capture;
    // The flag is global, so it is raised only around the load and reset at once; left at 1 it
    // would add lines to the logs of later tests.
    compat::FLAGS_v = 1;
    std::unique_ptr<Fst<StdArc>> fst(speech::tts::LoadFst(&resource));
    compat::FLAGS_v = 0;
    std::string expected = "INFO: Loading FST from \"" + dir.Path(name) + "\" ...";
    if (intact) {
      ASSERT_NE(fst, nullptr);
      EXPECT_EQ(fst->Type(), type);
    } else {
      EXPECT_EQ(fst, nullptr);
      // The lines come from the inside out: first what is wrong, then where it sits, then the
      // failed load.
      expected += "\nINFO: Damaged FST: a type name runs past the end of the data"
                  "\nINFO: Damaged FST: a wrapped FST that does not fit"
                  "\nERROR: Failed to load FST from \"" + dir.Path(name) + "\"";
    }
    // The whole text has to match, so an additional line fails the test too, also for the intact
    // file.
    EXPECT_EQ(capture.Text(), expected) << name;
  }
}

using Data8 = internal::CompactLabelReachableData<int, uint8_t>;
using Data16 = internal::CompactLabelReachableData<int, uint16_t>;

// Data for one state with `count` adjacent intervals [i, i + 1).
template <class Data>
Data Intervals(int count, int first = 0) {
  // The intervals are put in directly and not merged, though they touch, so that count and bounds
  // can be set as wanted. With `first` 0 the last end equals the count: 255 intervals end at [254,
  // 255), which fits uint8_t both ways. Intervals<Data8>(1, 255) gives the single interval [255,
  // 256), where only the bound is too large.
  Data data(true);
  data.MutableIntervalSets()->resize(1);
  auto* intervals = (*data.MutableIntervalSets())[0].MutableIntervals();
  for (int i = 0; i < count; ++i) intervals->push_back({first + i, first + i + 1});
  data.SetFinalLabel(1);
  return data;
}

// The bytes are returned even when writing failed; `ok` needs both the result of Write and an
// intact stream.
template <class Data>
std::string WriteData(const Data& data, bool* ok) {
  std::ostringstream out;
  *ok = data.Write(out, FstWriteOptions("test")) && out.good();
  return out.str();
}

TEST(CompactLabelReachableDataTest, IntervalCountsAndBoundsMustFitTheWidth) {
  struct Case {
    const char* what;
    bool ok;
    // A plain function pointer, so that cases with different data types fit in one array; the
    // lambdas capture nothing and convert to it.
    std::string (*write)(bool*);
  } cases[] = {
      {"255 uint8 intervals", true,
       [](bool* ok) { return WriteData(Intervals<Data8>(255), ok); }},
      {"256 uint8 intervals", false,
       [](bool* ok) { return WriteData(Intervals<Data8>(256), ok); }},
      {"uint8 bound 256", false,
       [](bool* ok) { return WriteData(Intervals<Data8>(1, 255), ok); }},
      {"65535 uint16 intervals", true,
       [](bool* ok) { return WriteData(Intervals<Data16>(65535), ok); }},
      {"65536 uint16 intervals", false,
       [](bool* ok) { return WriteData(Intervals<Data16>(65536), ok); }},
  };
  for (const Case& c : cases) {
    android_host::ScopedLogCapture capture;
    bool ok = false;
    c.write(&ok);
    EXPECT_EQ(ok, c.ok) << c.what;
    if (!c.ok) {
      // Only the common end of the messages is searched for, since a count and a bound are
      // reported in different words. The check after the loop fixes the full text for a count.
      EXPECT_NE(capture.Text().find("into an AlphaType."), std::string::npos) << c.what;
    }
  }
  android_host::ScopedLogCapture capture;
  bool ok;
  WriteData(Intervals<Data8>(256), &ok);
  EXPECT_NE(capture.Text().find("Can't fit interval set into an AlphaType."), std::string::npos);
}

TEST(CompactLabelReachableDataTest, StoredFormAndReadBack) {
  Data16 data(false);
  (*data.MutableLabel2Index())[65] = 1;
  (*data.MutableLabel2Index())[66] = 2;
  data.MutableIntervalSets()->resize(2);
  (*data.MutableIntervalSets())[1].MutableIntervals()->push_back({200, 65535});
  // The final label is settled on writing: the map's value for -1, entered
  // as 0.
  bool ok;
  // Writing changes `data`: the map gains an entry for -1, so three entries are stored although
  // two were put in.
  const std::string bytes = WriteData(data, &ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(data.FinalLabel(), 0);
  EXPECT_EQ(data.Label2Index()->count(kNoLabel), 1u);
  // The sum follows the stored order: two flag bytes, an 8-byte map size, three entries of two
  // 4-byte integers, the 4-byte final label, an 8-byte count of sets, then a 2-byte count for the
  // empty set, and a 2-byte count with two 2-byte bounds for the other. Together 54 bytes.
  ASSERT_EQ(bytes.size(), 1 + 1 + 8 + 3 * 8 + 4 + 8 + 2 + (2 + 4));
  EXPECT_EQ(bytes[0], 0);
  EXPECT_EQ(bytes[1], 1);

  std::istringstream in(bytes);
  std::unique_ptr<Data16> read(Data16::Read(in, FstReadOptions("test")));
  ASSERT_NE(read, nullptr);
  EXPECT_FALSE(read->ReachInput());
  EXPECT_TRUE(read->HaveRelabelData());
  EXPECT_EQ(read->Label2Index()->at(66), 2);
  ASSERT_EQ(read->NumIntervalSets(), 2);
  // A state with an empty set still takes its place, so that the set numbers stay equal to the
  // state numbers.
  EXPECT_EQ(read->GetIntervalSet(0).Size(), 0);
  EXPECT_EQ(read->GetIntervalSet(1).Intervals()[0].begin, 200);
  // The largest uint16_t value has to come back as 65535 and not as a negative number.
  EXPECT_EQ(read->GetIntervalSet(1).Intervals()[0].end, 65535);
  // The end is exclusive, so 65534 is the last member of [200, 65535).
  EXPECT_TRUE(read->GetIntervalSet(1).Member(65534));

  // A cut at any length has to give null, even one between two complete fields.
  for (size_t length = 0; length < bytes.size(); ++length) {
    std::istringstream truncated(bytes.substr(0, length));
    android_host::ScopedLogCapture capture;
    EXPECT_EQ(std::unique_ptr<Data16>(Data16::Read(truncated, FstReadOptions("test"))), nullptr)
        << length;
  }
  // Flags stored as other bytes than 0 and 1.
  for (size_t flag : {0, 1}) {
    std::string damaged = bytes;
    damaged[flag] = 2;
    std::istringstream in(damaged);
    android_host::ScopedLogCapture capture;
    EXPECT_EQ(std::unique_ptr<Data16>(Data16::Read(in, FstReadOptions("test"))), nullptr) << flag;
  }
  // Without the label map: reachability only.
  Data16 without(true, /*keep_relabel_data=*/false);
  without.MutableIntervalSets()->resize(1);
  without.SetFinalLabel(3);
  std::istringstream in2(WriteData(without, &ok));
  std::unique_ptr<Data16> read2(Data16::Read(in2, FstReadOptions("test")));
  ASSERT_NE(read2, nullptr);
  EXPECT_FALSE(read2->HaveRelabelData());
  android_host::ScopedLogCapture capture;
  // Called only for the line it logs; the result is not used.
  read2->Label2Index();
  EXPECT_NE(capture.Text().find("CompactLabelReachableData: no relabeling data"),
            std::string::npos);
}

TEST(CompactLabelReachableDataTest, RuleStoredWithoutItsLabelMapCannotRelabel) {
  using Types = LookAheadTypes<uint16_t, uint16_t, true>;
  auto rule = Create(Types::kName, Rule());
  ASSERT_NE(rule, nullptr);
  const auto& data = *dynamic_cast<const Types::Fst&>(*rule).GetAddOn()->First();
  Types::Data without(true, /*keep_relabel_data=*/false);
  // Takes over all that matching needs, the interval sets and the final label, and leaves out only
  // the map.
  for (int s = 0; s < data.NumIntervalSets(); ++s) {
    without.MutableIntervalSets()->push_back(data.GetIntervalSet(s));
  }
  without.SetFinalLabel(data.FinalLabel());
  std::ostringstream with_map, without_map;
  data.Write(with_map, FstWriteOptions());
  without.Write(without_map, FstWriteOptions());
  std::string bytes = testing::WriteToString(*rule, false);
  // Finds the data in the file by its own serialised bytes. This works because the same object was
  // written both times; rfind takes the last match, as the add-on stands at the end.
  const size_t at = bytes.rfind(with_map.str());
  ASSERT_NE(at, std::string::npos);
  bytes.replace(at, with_map.str().size(), without_map.str());
  auto read = testing::ReadFromString(bytes);
  // A file without the map still loads, since the reader asks only for the side and the number of
  // interval sets; just the relabelling has to fail.
  ASSERT_NE(read, nullptr);
  VectorFst<StdArc> input = testing::StringFst({97});
  android_host::ScopedLogCapture capture;
  EXPECT_FALSE(RelabelKnownLookAheadFstTypes(*read, &input));
  EXPECT_NE(capture.Text().find("CompactLabelReachableData: no relabeling data"),
            std::string::npos);
}

// OpenFst 1.7.9 numbers a label the map lacks after the map and the labels
// numbered so far, without entering it into the shared map.
TEST(CompactLabelReachableDataTest, UnseenLabelsAreNumberedAfterTheMap) {
  auto data = std::make_shared<Data16>(true);
  // Maps 10 to 1, 20 to 2 and so on up to 70 to 7, so the map has seven entries.
  for (int i = 1; i <= 7; ++i) (*data->MutableLabel2Index())[10 * i] = i;
  data->MutableIntervalSets()->resize(1);
  LabelReachable<StdArc, internal::FastMathLogAccumulator<StdArc>, Data16> reachable(data);
  // Epsilon is no entry of the map and still has to stay 0.
  EXPECT_EQ(reachable.Relabel(0), 0);
  EXPECT_EQ(reachable.Relabel(30), 3);
  // The index is the 7 entries of the map plus the unseen labels numbered so far, this one
  // included, plus 1: 7 + 1 + 1 = 9 for 99 and 7 + 2 + 1 = 10 for 98. Asked again, 99 keeps its 9.
  EXPECT_EQ(reachable.Relabel(99), 9);
  EXPECT_EQ(reachable.Relabel(98), 10);
  EXPECT_EQ(reachable.Relabel(99), 9);
  // The data is shared with the rule, so numbering unseen labels must not make it grow.
  EXPECT_EQ(data->Label2Index()->size(), 7u);
}

TEST(FastMathLogAccumulatorTest, LogSumsFollowTheExactOnes) {
  // The values run from near 0, where log(1 - e^-x) falls steeply, to 2000, where e^-x underflows
  // to 0. The references use log1p and expm1, which keep their digits for small x.
  for (double x : {1e-6, 0.01, 0.5, 1.0, 3.0, 10.0, 30.0, 700.0, 2000.0}) {
    EXPECT_NEAR(internal::FastLogPosExp(x), std::log1p(std::exp(-x)), 1e-4) << x;
    // The tolerance grows with the result: at 1e-6 the exact value is about -13.8, which allows
    // 0.0138, while results smaller than 1 in size get 0.001.
    EXPECT_NEAR(internal::FastLogMinusExp(x), std::log(-std::expm1(-x)),
                1e-3 * std::max(1.0, std::fabs(std::log(-std::expm1(-x)))))
        << x;
  }
  // An infinite difference means that one of the two costs adds nothing, so the correction has to
  // be exactly 0.
  EXPECT_EQ(internal::FastLogPosExp(INFINITY), 0.0);
  EXPECT_EQ(internal::FastLogMinusExp(INFINITY), 0.0);
  // The exact value is about -691; two almost equal costs must not give minus infinity.
  EXPECT_TRUE(std::isfinite(internal::FastLogMinusExp(1e-300)));
}

}  // namespace
}  // namespace grm_utils
}  // namespace nlp_fst
