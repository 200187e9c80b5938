/*
 * Checks two compactors that turn arcs and final weights into small fixed-size elements: one
 * stores labels as they are, the other stores their positions in label tables. The tests pin
 * element bytes and type names, take arcs through Compact and Expand, run Compatible on small
 * FSTs, and take the tables through Write and Read. Expected bytes are spelled out low byte first,
 * so a little-endian host is assumed. Log text is read from a capture object that has to exist
 * before the call under test.
 */
#include "grammar/compact/low_order_compactor.h"

#include <android/host_log_sink.h>

#include <cstddef>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace nlp_fst {
namespace {

using Arc = StdArc;

struct Layout {
  size_t size, weight, ilabel, olabel, nextstate;
};

// The alias is needed for offsetof: it is a macro, and the commas of the template argument list
// would split its arguments.
template <class I, class O>
Layout LayoutOf() {
  using Element = typename LowOrderCompactor<Arc, I, O>::Element;
  return {sizeof(Element), offsetof(Element, weight), offsetof(Element, ilabel),
          offsetof(Element, olabel), offsetof(Element, nextstate)};
}

// The digits are the byte widths of input label, output label, weight and next state, although the
// weight comes first in memory. With uint8_t and uint16_t labels the output label is aligned to
// offset 4, leaving a gap at 3, and the next state moves from 6 to 8. The size is then 12, while
// the name still ends in 1224.
TEST(LowOrderCompactorTest, ElementLayoutsAndTypeNames) {
  struct Case {
    Layout layout, expected;
    std::string plain_type, densifying_type, expected_digits;
  } cases[] = {
      {LayoutOf<uint8_t, uint8_t>(), {8, 0, 2, 3, 4},
       LowOrderCompactor<Arc, uint8_t, uint8_t>::Type(),
       LabelDensifyingCompactor<Arc, uint8_t, uint8_t>::Type(), "1124"},
      {LayoutOf<uint8_t, uint16_t>(), {12, 0, 2, 4, 8},
       LowOrderCompactor<Arc, uint8_t, uint16_t>::Type(),
       LabelDensifyingCompactor<Arc, uint8_t, uint16_t>::Type(), "1224"},
      {LayoutOf<uint16_t, uint8_t>(), {12, 0, 2, 4, 8},
       LowOrderCompactor<Arc, uint16_t, uint8_t>::Type(),
       LabelDensifyingCompactor<Arc, uint16_t, uint8_t>::Type(), "2124"},
      {LayoutOf<uint16_t, uint16_t>(), {12, 0, 2, 4, 8},
       LowOrderCompactor<Arc, uint16_t, uint16_t>::Type(),
       LabelDensifyingCompactor<Arc, uint16_t, uint16_t>::Type(), "2224"},
      {LayoutOf<uint32_t, uint32_t>(), {16, 0, 4, 8, 12},
       LowOrderCompactor<Arc, uint32_t, uint32_t>::Type(),
       LabelDensifyingCompactor<Arc, uint32_t, uint32_t>::Type(), "4424"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected_digits);
    EXPECT_EQ(c.layout.size, c.expected.size);
    EXPECT_EQ(c.layout.weight, c.expected.weight);
    EXPECT_EQ(c.layout.ilabel, c.expected.ilabel);
    EXPECT_EQ(c.layout.olabel, c.expected.olabel);
    EXPECT_EQ(c.layout.nextstate, c.expected.nextstate);
    EXPECT_EQ(c.plain_type, "low_order_" + c.expected_digits);
    EXPECT_EQ(c.densifying_type, "low_order_label_densifying_" + c.expected_digits);
  }
}

TEST(LowOrderCompactorTest, ArcsAndFinalWeightsInElementBytes) {
  using Compactor = LowOrderCompactor<Arc, uint8_t, uint8_t>;
  const Compactor compactor;
  // This element has no padding (2 + 1 + 1 + 4 = 8), so its whole memory can be compared. In the
  // 12-byte layouts the gaps would hold unspecified bytes.
  auto bytes = [](const Compactor::Element& e) {
    std::vector<uint8_t> out(sizeof(e));
    std::memcpy(out.data(), &e, sizeof(e));
    return out;
  };
  // 0.5 is 0x3800 in half precision.
  const auto final_element = compactor.Compact(3, Arc(kNoLabel, kNoLabel, 0.5, kNoStateId));
  // Labels and next state are all -1 here, which becomes all ones in each unsigned width.
  EXPECT_EQ(bytes(final_element),
            (std::vector<uint8_t>{0x00, 0x38, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
  const Arc final_arc = compactor.Expand(3, final_element);
  EXPECT_EQ(final_arc.ilabel, kNoLabel);
  EXPECT_EQ(final_arc.olabel, kNoLabel);
  EXPECT_EQ(final_arc.nextstate, kNoStateId);
  EXPECT_EQ(final_arc.weight, TropicalWeight(0.5));

  // 254 is the largest label one byte can carry, because 255 stands for kNoLabel. The four bytes
  // of the next state differ, so a wrong byte order would show.
  const auto element = compactor.Compact(0, Arc(254, 7, 2.0, 0x01020304));
  EXPECT_EQ(bytes(element), (std::vector<uint8_t>{0x00, 0x40, 254, 7, 4, 3, 2, 1}));
  const Arc arc = compactor.Expand(0, element);
  EXPECT_EQ(arc.ilabel, 254);
  EXPECT_EQ(arc.olabel, 7);
  EXPECT_EQ(arc.nextstate, 0x01020304);
  EXPECT_EQ(arc.weight, TropicalWeight(2.0));
}

// A label or target out of range makes the FST incompatible, while a weight that half precision
// cannot hold is only logged. 1e-9 is below the smallest positive half value, about 6e-8, and
// 70000 is above the largest finite one, 65504. Zero and infinity convert exactly and 0.0001 is
// merely rounded, so these stay silent.
TEST(LowOrderCompactorTest, CompatibleChecksLabelsStatesAndWeights) {
  struct Case {
    const char* what;
    Arc arc;
    bool compatible;
    const char* log;  // Expected in the log; "" for a silent check.
  } cases[] = {
      {"label 254 fits", Arc(254, 254, 1.0, 1), true, ""},
      {"input label 255 is reserved", Arc(255, 1, 1.0, 1), false,
       "Incompatible input label 255 on arc from state 0 to state 1"},
      {"output label 255 is reserved", Arc(1, 255, 1.0, 1), false,
       "Incompatible output label 255 on arc from state 0 to state 1"},
      {"negative label", Arc(-2, 1, 1.0, 1), false, "Incompatible input label -2"},
      {"negative target", Arc(1, 1, 1.0, -3), false,
       "Incompatible target state id -3 on arc from state 0 to state -3"},
      {"small weight", Arc(1, 1, 0.0001, 1), true, ""},
      {"tiny weight", Arc(1, 1, 1e-9, 1), true, "Problematic weight 1e-09"},
      {"huge weight", Arc(1, 1, 70000, 1), true, "Problematic weight 70000"},
      {"zero weight", Arc(1, 1, 0, 1), true, ""},
      {"infinite weight", Arc(1, 1, TropicalWeight::Zero(), 1), true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VectorFst<Arc> fst;
    fst.AddState();
    fst.AddState();
    fst.SetStart(0);
    fst.SetFinal(1, 1e-9);  // Final weights are not examined.
    fst.AddArc(0, c.arc);
    // Opened anew for each case, after the FST is built, so that the text comes from this case's
    // check alone.
    android_host::ScopedLogCapture capture;
    const LowOrderCompactor<Arc, uint8_t, uint8_t> compactor;
    EXPECT_EQ(compactor.Compatible(fst), c.compatible);
    // A silent case must leave the capture empty; the others look for a substring, so an expected
    // text may stop early, as the one for label -2 does.
    if (*c.log == '\0') {
      EXPECT_EQ(capture.Text(), "");
    } else {
      EXPECT_NE(capture.Text().find(c.log), std::string::npos) << capture.Text();
    }
  }
  // A weight beyond the half range is stored as infinity.
  const auto element =
      LowOrderCompactor<Arc, uint8_t, uint8_t>().Compact(0, Arc(1, 1, 70000, 1));
  // 0x7C00 is positive infinity in half precision, which is Zero in the tropical semiring.
  EXPECT_EQ(element.weight, 0x7C00);
}

using Densifying = LabelDensifyingCompactor<Arc, uint16_t, uint8_t>;

// An input label of kNoLabel selects the final-weight form, where output label and next state must
// be unset too. Otherwise each field has to lie in its unsigned range without the reserved top
// value, so 255 fails where 254 passes.
TEST(LowOrderCompactorDeathTest, CompactingWhatDoesNotFitIsAProgrammingError) {
  const LowOrderCompactor<Arc, uint8_t, uint8_t> compactor;
  struct Case {
    Arc arc;
    const char* text;
  } cases[] = {
      {Arc(kNoLabel, 5, 0, kNoStateId), "Check failed: kNoLabel==arc.olabel -1==5"},
      {Arc(kNoLabel, kNoLabel, 0, 3), "Check failed: kNoStateId==arc.nextstate -1==3"},
      {Arc(255, 1, 0, 0),
       "Check failed: internal::Unsigned<CompactILabel>::IsInRange\\(arc.ilabel\\)"},
      {Arc(1, 255, 0, 0),
       "Check failed: internal::Unsigned<CompactOLabel>::IsInRange\\(arc.olabel\\)"},
      {Arc(1, 1, 0, -2),
       "Check failed: internal::Unsigned<CompactStateId>::IsInRange\\(arc.nextstate\\)"},
  };
  for (const Case& c : cases) {
    // The call runs in a child process, so a failed check ends only that child and the loop goes
    // on. The text is a regular expression, hence the escaped parentheses above.
    EXPECT_EXIT(compactor.Compact(0, c.arc), ::testing::ExitedWithCode(1), c.text);
  }
}

TEST(LabelDensifyingCompactorTest, LabelsBecomeRanksAndBack) {
  // 70000 does not fit uint16_t and 300 does not fit uint8_t, but their positions 3 and 1 do.
  const Densifying compactor({0, 65, 66, 70000}, {0, 300});
  const auto element = compactor.Compact(0, Arc(70000, 300, 1.0, 5));
  EXPECT_EQ(element.ilabel, 3);
  EXPECT_EQ(element.olabel, 1);
  struct Case {
    uint16_t ilabel;
    uint8_t olabel;
    int expected_ilabel, expected_olabel;
  } cases[] = {
      {0, 0, 0, 0},       // Dense index 0 is epsilon here.
      {2, 1, 66, 300},
      {3, 0, 70000, 0},
      {4, 2, kNoLabel, kNoLabel},  // Outside the tables (damaged data).
  };
  for (const Case& c : cases) {
    // 0x3C00 is 1.0 in half precision. With four input and two output labels, indexes 4 and 2 are
    // the first past the ends; they give kNoLabel while next state 9 still comes through.
    Densifying::Element e{0x3C00, c.ilabel, c.olabel, 9};
    const Arc arc = compactor.Expand(0, e);
    EXPECT_EQ(arc.ilabel, c.expected_ilabel) << c.ilabel;
    EXPECT_EQ(arc.olabel, c.expected_olabel) << c.olabel;
    EXPECT_EQ(arc.nextstate, 9);
  }
  // kNoLabel is in neither table, so a final weight has to survive without a table entry.
  EXPECT_EQ(compactor.Expand(0, compactor.Compact(0, Arc(kNoLabel, kNoLabel, 1.0, kNoStateId)))
                .ilabel,
            kNoLabel);
}

TEST(LabelDensifyingCompactorTest, WritesVersionAndTablesAndReadsThemBack) {
  const Densifying compactor({0, 65, 66}, {7});
  std::ostringstream out;
  ASSERT_TRUE(compactor.Write(out));
  const std::string bytes = out.str();
  // Version, then a count and 4-byte labels for each table, unpadded: 4 + (8 + 12) + (8 + 4) = 36.
  ASSERT_EQ(bytes.size(), 4u + 8 + 3 * 4 + 8 + 4);
  int32_t version;
  int64_t count;
  std::memcpy(&version, bytes.data(), 4);
  std::memcpy(&count, bytes.data() + 4, 8);
  EXPECT_EQ(version, 1);
  EXPECT_EQ(count, 3);

  std::istringstream in(bytes);
  std::unique_ptr<Densifying> read(Densifying::Read(in));
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->InputLabels(), (std::vector<int32_t>{0, 65, 66}));
  EXPECT_EQ(read->OutputLabels(), (std::vector<int32_t>{7}));

  // Each proper prefix, 0 to 35 bytes, must give null, even the cut at 24, where the first table
  // is complete and the second has not begun.
  for (size_t length = 0; length < bytes.size(); ++length) {
    std::istringstream truncated(bytes.substr(0, length));
    android_host::ScopedLogCapture capture;
    EXPECT_EQ(std::unique_ptr<Densifying>(Densifying::Read(truncated)), nullptr) << length;
  }

  std::string wrong_version = bytes;
  // Turns the low byte of the version from 1 to 2 and leaves the rest valid, so the version alone
  // can cause the rejection.
  wrong_version[0] = 2;
  std::istringstream wrong(wrong_version);
  android_host::ScopedLogCapture capture;
  EXPECT_EQ(std::unique_ptr<Densifying>(Densifying::Read(wrong)), nullptr);
  EXPECT_NE(capture.Text().find(
                "LabelDensifyingCompactor::Read: wrong file version: 2, expecting: 1"),
            std::string::npos)
      << capture.Text();
}

TEST(LabelDensifyingCompactorTest, DamagedCountFailsWithoutAllocatingIt) {
  std::string bytes(4 + 8, '\0');
  bytes[0] = 1;
  // A count of 2^60 labels would take 2^62 bytes, yet the stream ends right after it. Version 1 is
  // set above so that reading gets as far as the count.
  const int64_t huge = int64_t{1} << 60;
  std::memcpy(&bytes[4], &huge, 8);
  std::istringstream in(bytes);
  android_host::ScopedLogCapture capture;
  EXPECT_EQ(std::unique_ptr<Densifying>(Densifying::Read(in)), nullptr);
}

}  // namespace
}  // namespace nlp_fst
