// Tests of the voice-file building blocks: types, tagged sections, dynamic
// windows, global-variance models and the regression-class mapping.
#include <cstring>
#include <memory>
#include <string>

#include "gtest/gtest.h"
#include "speech/sonel/engine/common/core/core_test_util.h"
#include "speech/sonel/engine/common/core/file_utils.h"
#include "speech/sonel/engine/common/core/laid_out_blocks.h"
#include "speech/sonel/engine/common/core/stored_test_util.h"
#include "speech/sonel/engine/hmm/core/dynamic_window.h"
#include "speech/sonel/engine/hmm/core/gv_model.h"
#include "speech/sonel/engine/hmm/core/io_section_tags.h"
#include "speech/sonel/engine/hmm/core/regression_class_mapping.h"
#include "speech/sonel/engine/hmm/core/types.h"

namespace speech {
namespace sonel {
namespace hmm {
namespace {

using testing_util::kAllKinds;
using testing_util::KindName;
using testing_util::ReadKind;
using testing_util::ScopedSonelLog;
using testing_util::StoredFile;

// An out-of-range model type gives "UNKNOWN!" and a log line, while an out-of-range compression
// type gives the same "flexible" as kCompressionStandard, so that text does not prove the value
// was a defined one.
TEST(HmmTypesTest, Names) {
  EXPECT_EQ(ModelType2Str(kModelDur), "dur");
  EXPECT_EQ(ModelType2Str(kModelMcp), "mcp");
  EXPECT_EQ(ModelType2Str(kModelMe), "me");
  EXPECT_EQ(ModelType2Str(kModelLf0), "lf0");
  EXPECT_EQ(ModelType2Str(kModelSupraSegmental), "supra_segmental");
  {
    ScopedSonelLog log;
    EXPECT_EQ(ModelType2Str(static_cast<ModelType>(9)), "UNKNOWN!");
    EXPECT_TRUE(log.Has("Unknown model type"));
  }
  EXPECT_EQ(CompressionTypeToString(kCompressionStandard), "flexible");
  EXPECT_EQ(CompressionTypeToString(static_cast<CompressionType>(7)), "flexible");
  EXPECT_EQ(CompressionTypeToString(kCompression16Bit), "16bit compression");
  EXPECT_EQ(CompressionTypeToString(kCompression8Bit), "8bit compression");
  EXPECT_EQ(CompressionTypeToString(kCompressionLossless), "lossless binary");
}

// Voice types run from 0 to 11 and each has an entry in the property table; 12 lies past the end
// and gets a null pointer.
TEST(HmmTypesTest, VoiceTypes) {
  for (int type = 0; type < 12; ++type) {
    EXPECT_EQ(Str2VoiceType(std::to_string(type)), type);
    ASSERT_NE(GetVoiceTypeProperties(type), nullptr);
  }
  // The text has to be the plain decimal form: a leading zero, a blank, a trailing letter, a sign
  // or an empty string is refused, where a lenient number parser would read "05" or "5a" as 5.
  for (const char* text : {"05", "12", " 5", "5a", "", "-1"}) {
    EXPECT_EQ(Str2VoiceType(text), kUnknownVoiceType) << text;
  }
  EXPECT_EQ(GetVoiceTypeProperties(12), nullptr);
  EXPECT_FALSE(GetVoiceTypeProperties(0)->has_mixed_excitation);
  EXPECT_EQ(GetVoiceTypeProperties(0)->excitation, kVoiceExcitationPulse);
  EXPECT_TRUE(GetVoiceTypeProperties(8)->is_f0_gtd);
  EXPECT_EQ(GetVoiceTypeProperties(10)->excitation, kVoiceExcitationCosineMixed);
  EXPECT_TRUE(GetVoiceTypeProperties(11)->has_supra_segmental);
  EXPECT_FALSE(GetVoiceTypeProperties(6)->f0_is_frequency);
}

// ---- Tagged sections ----

std::string Written(const std::function<bool(tts::FileResource*)>& write) {
  StoredFile file;
  // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and so do not
  // compile in a function that returns a string.
  EXPECT_TRUE(file.Write(write));
  return file.Bytes();
}

// The blanks stand in front of the tag: at least three, then as many more as bring the line,
// newline included, to a multiple of four. For "<DSP>" that is 3 + 5 + 1 = 9, rounded up to 12,
// hence 6 blanks; for "<MODELS>" it is 3 + 8 + 1 = 12, which needs no more. A binary record behind
// a tag line therefore starts at a multiple of four when the line did.
TEST(SectionTagsTest, TagLinesArePaddedToFourBytes) {
  EXPECT_EQ(MakeOpenTag("DSP"), "<DSP>");
  EXPECT_EQ(MakeCloseTag("DSP"), "</DSP>");
  struct {
    std::string text;
    size_t length;
  } const kCases[] = {
      {"<DSP>", 12},                  // 6 blanks
      {"<MODELS>", 12},               // 3 blanks
      {"<REGRESSION-CLASS>", 24},     // 18 characters
      {"<TRESK-HMM-VOICE>", 24},      // 17 characters: 3 + 3 + 17 + 1
  };
  for (const auto& c : kCases) {
    const std::string bytes = Written([&](tts::FileResource* f) { return WriteTextTag(f, c.text); });
    EXPECT_EQ(bytes.size(), c.length) << c.text;
    EXPECT_EQ(bytes.size() % 4, 0u);
    EXPECT_EQ(bytes.substr(bytes.size() - c.text.size() - 1), c.text + "\n");
    EXPECT_EQ(bytes.find_first_not_of(' '), bytes.size() - c.text.size() - 1);
  }
  // A text section is padded as a whole, not line by line: the opening tag, the value and the
  // closing tag take 14 + 6 + 15 = 35 bytes with their newlines, three blanks make 38, and two
  // more reach 40. All five blanks precede the opening tag.
  const std::string section = Written(
      [](tts::FileResource* f) { return WriteTextSection(f, "SAMPLE-RATE", 16000u); });
  EXPECT_EQ(section, "     <SAMPLE-RATE>\n16000\n</SAMPLE-RATE>\n");
  EXPECT_EQ(section.size(), 40u);
}

// Both writers have to pass a failed write on as false; HmmVoice's save methods chain such calls
// with && and stop at the first failure.
TEST(SectionTagsTest, WritesFailOnReadOnlyResources) {
  ScopedSonelLog log;
  StoredFile file;
  file.SetBytes("x");
  auto read_only = file.Open(ReadKind::kPlain);
  EXPECT_FALSE(WriteTextTag(read_only.get(), "<DSP>"));
  EXPECT_FALSE(WriteTextSection(read_only.get(), "DSP", 1u));
}

// Sections written one after another are read back in the same order, each read leaving the
// position where the next one can start. The text value keeps its inner newline, so a section can
// span lines.
TEST(SectionTagsTest, SectionsRoundTrip) {
  StoredFile file;
  ASSERT_TRUE(file.Write([](tts::FileResource* f) {
    return WriteTextSection(f, "A", 0.42f) && WriteTextSection(f, "B", 7u) &&
           WriteTextSection(f, "C", std::string("two\nlines"));
  }));
  // The float is stored as decimal text, which is why the value read back is compared with
  // EXPECT_FLOAT_EQ and not bit for bit.
  EXPECT_NE(file.Bytes().find("0.420"), std::string::npos);
  for (ReadKind kind : kAllKinds) {
    auto f = file.Open(kind);
    float a = 0;
    unsigned b = 0;
    std::string c;
    EXPECT_TRUE(ReadTextSection(f.get(), "A", &a, true)) << KindName(kind);
    EXPECT_FLOAT_EQ(a, 0.42f);
    EXPECT_TRUE(ReadTextSection(f.get(), "B", &b, true));
    EXPECT_EQ(b, 7u);
    EXPECT_TRUE(ReadTextSection(f.get(), "C", &c, true));
    EXPECT_EQ(c, "two\nlines");
  }
}

// Each line loses its outer blanks, empty lines before the first text are dropped and those
// between two texts stay. In the first case "  a b  ", two empty lines and " c" become "a b",
// three newlines and "c". The closing tag is found with blanks before it and without a newline
// after it.
TEST(SectionTagsTest, ReadsStrippedLinesAndFindsClosingTagAtTheEnd) {
  struct {
    const char* what;
    const char* content;
    bool ok;
    const char* value;
    const char* message;
  } const kCases[] = {
      {"blanks", "<X>\n  a b  \n\n\n c\n</X>\n", true, "a b\n\n\nc", nullptr},
      {"empty lines first", "<X>\n\n\nv\n</X>", true, "v", nullptr},
      {"last line with newline", "<X>\nv\n</X>\n", true, "v", nullptr},
      {"last line without newline", "<X>\nv\n   </X>", true, "v", nullptr},
      {"no closing tag", "<X>\nv\nw\n", false, "v\nw", "Closing tag \"X\" not found"},
      {"other tag", "<Y>\nv\n</Y>\n", false, "", "Opening tag \"X\" not found"},
  };
  for (const auto& c : kCases) {
    ScopedSonelLog log;
    StoredFile file;
    file.SetBytes(c.content);
    auto f = file.Open(ReadKind::kPlain);
    std::string value;
    EXPECT_EQ(ReadTextSection(f.get(), "X", &value, true), c.ok) << c.what;
    // The value is compared in the failing cases too: without a closing tag the lines read so far
    // are left in the output, so a caller must go by the return value and not by the text.
    EXPECT_EQ(value, c.value) << c.what;
    if (c.message != nullptr) {
      EXPECT_TRUE(log.Has(c.message)) << c.what << log.Text();
    }
  }
}

// With false as the last argument a missing section logs nothing and leaves the output as it was,
// here 5.
TEST(SectionTagsTest, OptionalSectionFailsSilentlyAndConsumesItsToken) {
  ScopedSonelLog log;
  StoredFile file;
  file.SetBytes("<Y>\n3\n</Y>\n");
  auto f = file.Open(ReadKind::kMemory);
  unsigned value = 5;
  EXPECT_FALSE(ReadTextSection(f.get(), "X", &value, false));
  EXPECT_EQ(value, 5u);
  EXPECT_EQ(log.Text(), "");
  // The three characters of "<Y>" and the newline are gone. A caller that treats the section as
  // optional has to remember the position and seek back, as HmmVoice::LoadDspParams does.
  EXPECT_EQ(f->Tell(), 4);
}

// ---- Dynamic windows ----

constexpr char kWindowText[] = "1 1\n3 -0.5 0 0.5\n\n3 1 -2 1";

// Each line holds a count and that many coefficients, laid around offset 0: three coefficients
// cover offsets -1 to 1. The empty line in kWindowText is skipped, so the text gives three
// windows.
TEST(DynamicWindowTest, ParsesOffsetsAndExtents) {
  std::unique_ptr<DynamicWindow> window(DynamicWindow::FromString(kWindowText));
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(window->num_windows(), 3);
  EXPECT_EQ(window->left_offset(0), 0);
  EXPECT_EQ(window->right_offset(0), 0);
  EXPECT_EQ(window->left_offset(1), -1);
  EXPECT_EQ(window->right_offset(2), 1);
  EXPECT_EQ(window->min_offset(), -1);
  EXPECT_EQ(window->max_offset(), 1);
  // The width is the reach to one side, not the number of coefficients: the widest line has three
  // of them and reaches 1.
  EXPECT_EQ(window->max_width(), 1);
  EXPECT_FLOAT_EQ(window->coefficient(1, -1), -0.5f);
  EXPECT_FLOAT_EQ(window->coefficient(2, 0), -2.0f);
  EXPECT_FLOAT_EQ(window->coefficients(2)[3], 0.0f);  // the trailing zero

  // With an even count the extra coefficient goes to the left: two cover offsets -1 and 0. Offset
  // 1 then falls on the zero stored behind the last coefficient.
  std::unique_ptr<DynamicWindow> even(DynamicWindow::FromString("2 -1 1"));
  ASSERT_NE(even, nullptr);
  EXPECT_EQ(even->left_offset(0), -1);
  EXPECT_EQ(even->right_offset(0), 0);
  EXPECT_FLOAT_EQ(even->coefficient(0, 1), 0.0f);
}

// The count must be positive and match the number of coefficients exactly. In the last text the
// first line is good and the second promises one coefficient but has none, which refuses the whole
// text.
TEST(DynamicWindowTest, RefusesBadLines) {
  for (const char* text : {"3 -0.5 0.5", "0", "0 1", "-1 2", "1 1 1", "2 1 1\n1"}) {
    // The unique_ptr takes a window that is returned against expectation, so a failing case does
    // not leak.
    EXPECT_EQ(std::unique_ptr<DynamicWindow>(DynamicWindow::FromString(text)), nullptr) << text;
  }
}

// Saving normalises the text: six decimals, a blank after each number and no empty line. The
// coefficients used here come through six decimals unchanged, so the round trip holds at tolerance
// 0.
TEST(DynamicWindowTest, SavesSixDecimalsAndRoundTrips) {
  std::unique_ptr<DynamicWindow> window(DynamicWindow::FromString(kWindowText));
  const std::string text = Written([&](tts::FileResource* f) { return window->Save(f); });
  EXPECT_EQ(text,
            "1 1.000000 \n3 -0.500000 0.000000 0.500000 \n3 1.000000 -2.000000 1.000000 \n");
  std::unique_ptr<DynamicWindow> back(DynamicWindow::FromString(text));
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(window->Equals(*back, 0));
  // One coefficient is 0.51 instead of 0.5, a difference of about 0.01, which lies between the two
  // tolerances tried below.
  std::unique_ptr<DynamicWindow> shifted(DynamicWindow::FromString("1 1\n3 -0.5 0 0.51\n3 1 -2 1"));
  EXPECT_FALSE(window->Equals(*shifted, 0.001f));
  EXPECT_TRUE(window->Equals(*shifted, 0.011f));
  // Two windows against three: the number of windows must match whatever the tolerance.
  std::unique_ptr<DynamicWindow> fewer(DynamicWindow::FromString("1 1\n3 -0.5 0 0.5"));
  EXPECT_FALSE(window->Equals(*fewer, 1));
}

// ---- Global variance ----

std::unique_ptr<gv::Model> MakeGv(uint32_t dimension, double base) {
  // Means count up from `base` and each variance is half its mean: dimension 2 and base 1.25 give
  // means 1.25 and 2.25, variances 0.625 and 1.125. These are exact in binary, so the tests can
  // compare at tolerance 0.
  std::unique_ptr<gv::Model> model(new gv::Model(dimension));
  for (uint32_t i = 0; i < dimension; ++i) {
    model->mutable_mean()[i] = base + i;
    model->mutable_variance()[i] = 0.5 * (base + i);
  }
  return model;
}

// The record takes 4 bytes for the dimension and 2 * 2 * 8 for the doubles, 36 in all. Load copies
// into arrays of its own for every kind of file, memory-mapped ones included.
TEST(GvModelTest, RecordRoundTripsEveryWay) {
  std::unique_ptr<gv::Model> model = MakeGv(2, 1.25);
  StoredFile file;
  ASSERT_TRUE(file.Write([&](tts::FileResource* f) { return model->Save(f); }));
  EXPECT_EQ(file.Bytes().size(), 36u);
  for (ReadKind kind : kAllKinds) {
    auto f = file.Open(kind);
    gv::Model loaded;
    ASSERT_TRUE(loaded.Load(f.get())) << KindName(kind);
    EXPECT_TRUE(loaded.owns_data());
    EXPECT_TRUE(loaded.Equals(*model, 0));
  }
  // After four bytes the doubles are 8-byte aligned and used in place.
  ASSERT_TRUE(file.Write([&](tts::FileResource* f) { return f->fputs("abcd") && model->Save(f); }));
  for (ReadKind kind : kAllKinds) {
    auto f = file.Open(kind);
    // The record starts at 4, so its dimension ends at 8 and the doubles begin on an 8-byte
    // boundary.
    ASSERT_TRUE(f->Seek(tts::FileResource::FROM_START, 4));
    gv::Model mapped;
    ASSERT_TRUE(mapped.LoadMemoryMapped(f.get())) << KindName(kind);
    // The plain file offers no memory to point into, so there the model has to own its arrays.
    EXPECT_EQ(mapped.owns_data(), kind == ReadKind::kPlain);
    EXPECT_TRUE(mapped.Equals(*model, 0));
    // 4 + 36 = 40: the position moves past the record even when the doubles are used in place, so
    // whatever follows can be read straight on.
    EXPECT_EQ(f->Tell(), 40);
  }
}

// Three bytes of text put the dimension at 3 and the doubles at 7, which is no multiple of 8; the
// mapped load then has to fall back to copying and still succeed.
TEST(GvModelTest, MappedRecordAfterUnalignedTextIsCopied) {
  std::unique_ptr<gv::Model> model = MakeGv(3, 2);
  StoredFile file;
  ASSERT_TRUE(file.Write([&](tts::FileResource* f) { return f->fputs("abc") && model->Save(f); }));
  auto f = file.Open(ReadKind::kMapped);
  ASSERT_TRUE(f->Seek(tts::FileResource::FROM_START, 3));
  gv::Model loaded;
  ASSERT_TRUE(loaded.LoadMemoryMapped(f.get()));
  EXPECT_TRUE(loaded.owns_data());
  EXPECT_TRUE(loaded.Equals(*model, 0));
}

// The mean at index 1 is 2 in one model and 2.5 in the other, so a tolerance of exactly 0.5 still
// counts as equal and 0.25 does not.
TEST(GvModelTest, EqualsUsesTheToleranceInclusively) {
  std::unique_ptr<gv::Model> a = MakeGv(2, 1);
  std::unique_ptr<gv::Model> b = MakeGv(2, 1);
  b->mutable_mean()[1] += 0.5;
  EXPECT_TRUE(a->Equals(*b, 0.5f));
  EXPECT_FALSE(a->Equals(*b, 0.25f));
  ScopedSonelLog log;
  // Models of different dimensions differ at any tolerance, and nothing is logged about it; a
  // caller that wants a message has to compare the dimensions itself, as HmmVoice::IsEquivalent
  // does.
  EXPECT_FALSE(a->Equals(*MakeGv(3, 1), 100));
  EXPECT_EQ(log.Text(), "");
}

// A record cut short has to be refused on both load paths. The model is a temporary in each
// attempt, so the arrays it owns are freed when the attempt ends.
TEST(GvModelTest, TruncatedAndOversizedRecordsFail) {
  std::unique_ptr<gv::Model> model = MakeGv(4, 3);
  StoredFile file;
  ASSERT_TRUE(file.Write([&](tts::FileResource* f) { return model->Save(f); }));
  testing_util::ExpectEveryTruncationFails(
      &file, [](tts::FileResource* f) { return gv::Model().Load(f); }, "gv load");
  testing_util::ExpectEveryTruncationFails(
      &file, [](tts::FileResource* f) { return gv::Model().LoadMemoryMapped(f); }, "gv map");
  // A dimension of 2^31 is refused before anything is allocated.
  ScopedSonelLog log;
  // The length 4 is needed because the literal starts with a zero byte and would otherwise give an
  // empty string. The arrays of such a record would take 2^31 * 16 = 2^35 bytes, which wraps to 0
  // in 32 bits, so the size check needs wider arithmetic.
  file.SetBytes(std::string("\0\0\0\x80", 4) + std::string(64, '\1'));
  for (ReadKind kind : kAllKinds) {
    auto f = file.Open(kind);
    EXPECT_FALSE(gv::Model().Load(f.get()));
  }
  EXPECT_TRUE(log.Has("longer than the rest of the file"));
}

// ---- Regression classes ----

TEST(RegressionClassMappingTest, Keys) {
  // States are counted from 0 in the call and from 2 in the key, PDFs from 0 and from 1: state 1
  // and PDF 11 become "s3" and "12". The third argument is appended after a dash, and -1 leaves
  // that suffix out.
  EXPECT_EQ(RegressionClassMapping::MakeKey("mcp", 0, -1, 0), "mcp_s2_untied_1");
  EXPECT_EQ(RegressionClassMapping::MakeKey("lf0", 1, 3, 11), "lf0_s3_untied_12-3");
  EXPECT_EQ(RegressionClassMapping::MakeKey(kModelMe, 4, -1, 9), "me_s6_untied_10");
}

// Adds ten keys per PDF, five states for each of two model types, so 30 PDFs give 300 keys. The
// lf0 classes start at 40000, above the largest signed 16-bit value of 32767, so a class read back
// as signed would show up as negative.
void FillMapping(RegressionClassMapping* mapping, int pdfs) {
  for (int pdf = 0; pdf < pdfs; ++pdf) {
    for (int state = 0; state < 5; ++state) {
      mapping->Add(RegressionClassMapping::MakeKey(kModelMcp, state, -1, pdf),
                   static_cast<unsigned short>((pdf * 7 + state) % 3));
      mapping->Add(RegressionClassMapping::MakeKey(kModelLf0, state, 1, pdf),
                   static_cast<unsigned short>(40000 + pdf));
    }
  }
  ASSERT_TRUE(mapping->FinalizeConstruction());
}

TEST(RegressionClassMappingTest, BuildsSavesLoadsAndCopies) {
  RegressionClassMapping mapping;
  EXPECT_TRUE(mapping.IsEmpty());
  FillMapping(&mapping, 30);
  EXPECT_EQ(mapping.NumKeys(), 300u);
  // PDF 4 in state 2 has class (28 + 2) % 3 = 0. A class of 0 is a valid result, distinct from the
  // -1 that a missing key gives below.
  EXPECT_EQ(mapping.LookupClassId(kModelMcp, 2, -1, 4), (4 * 7 + 2) % 3);
  EXPECT_EQ(mapping.LookupClassId(kModelLf0, 0, 1, 29), 40029);
  {
    ScopedSonelLog log;
    EXPECT_EQ(mapping.LookupClassId(kModelMe, 0, -1, 0), -1);
    EXPECT_TRUE(log.Has("No transforms for \"me_s2_untied_1\"!"));
  }
  StoredFile file;
  ASSERT_TRUE(file.Write([&](tts::FileResource* f) { return mapping.Save(f); }));
  // SizeInBytes has to agree with the number of bytes Save writes.
  EXPECT_EQ(file.Bytes().size(), mapping.SizeInBytes());
  for (ReadKind kind : kAllKinds) {
    auto f = file.Open(kind);
    RegressionClassMapping loaded;
    ASSERT_TRUE(loaded.Load(f.get())) << KindName(kind);
    EXPECT_TRUE(loaded == mapping);
    EXPECT_EQ(loaded.LookupClassId(kModelMcp, 4, -1, 29), (29 * 7 + 4) % 3);
  }
  RegressionClassMapping copy;
  ASSERT_TRUE(copy.CopyFrom(mapping));
  EXPECT_TRUE(copy == mapping);
  // Mappings without keys, never finalized, must still compare and copy without failing, since
  // HmmVoice::Copy copies the mapping whether or not it has keys.
  RegressionClassMapping empty, other_empty;
  EXPECT_TRUE(empty == other_empty);
  EXPECT_TRUE(empty.CopyFrom(other_empty));
  EXPECT_TRUE(empty.IsEmpty());
  ScopedSonelLog log;
  EXPECT_FALSE(empty == mapping);
  EXPECT_TRUE(log.Has("Mismatching sizes (0 vs. 300)!"));
}

// `b` has the keys of `a` with another class for the second one; `c` has the same classes under
// another second key. The two kinds of difference are reported with different messages.
TEST(RegressionClassMappingTest, EqualityReportsTheFirstDifference) {
  RegressionClassMapping a, b, c;
  a.Add("mcp_s2_untied_1", 1);
  a.Add("mcp_s2_untied_2", 2);
  b.Add("mcp_s2_untied_1", 1);
  b.Add("mcp_s2_untied_2", 3);
  c.Add("mcp_s2_untied_1", 1);
  c.Add("mcp_s2_untied_3", 2);
  ASSERT_TRUE(a.FinalizeConstruction() && b.FinalizeConstruction() && c.FinalizeConstruction());
  ScopedSonelLog log;
  EXPECT_FALSE(a == b);
  EXPECT_TRUE(log.Has("Values mismatch for key \"mcp_s2_untied_2\"!"));
  EXPECT_FALSE(a == c);
  EXPECT_TRUE(log.Has("Mapping keys mismatch ("));
}

// The REGRESSION-CLASS-MAP section of a voice file laid out by hand: its
// tag line, the key-value trie block of 16-bit classes, the closing tag.
TEST(RegressionClassMappingTest, SectionsLaidOutByHandLoad) {
  const std::string first = RegressionClassMapping::MakeKey(kModelMcp, 0, -1, 0);
  const std::string second = RegressionClassMapping::MakeKey(kModelMcp, 0, -1, 1);
  // The opening tag line is 5 + 22 + 1 = 28 bytes long, so the trie block starts at a multiple of
  // four, as it does after a line from WriteTextTag.
  const std::string section = "     <REGRESSION-CLASS-MAP>\n" +
                              testing_util::KeyValueTrieBlock({{first, 3}, {second, 1}}) +
                              "   </REGRESSION-CLASS-MAP>\n   </TRESK-HMM-VOICE>\n";
  StoredFile file;
  file.SetBytes(section);
  for (ReadKind kind : kAllKinds) {
    auto f = file.Open(kind);
    // GetToken takes the tag and the newline behind it, which leaves the position on the first
    // byte of the block.
    EXPECT_EQ(file_utils::GetToken(f.get()), "<REGRESSION-CLASS-MAP>");
    RegressionClassMapping mapping;
    ASSERT_TRUE(mapping.Load(f.get())) << KindName(kind);
    // Load must stop right behind the block, or the closing tag would not be the next token.
    // HmmVoice::LoadRegressionClassMapping depends on this too.
    EXPECT_EQ(file_utils::GetToken(f.get()), "</REGRESSION-CLASS-MAP>");
    EXPECT_EQ(file_utils::GetToken(f.get()), "</TRESK-HMM-VOICE>");
    EXPECT_EQ(mapping.LookupClassId(kModelMcp, 0, -1, 0), 3);
    EXPECT_EQ(mapping.LookupClassId(kModelMcp, 0, -1, 1), 1);
  }
}

// The lookup takes two steps: the key gives a class, and the class indexes classes_to_xforms,
// which gives the transform ID. PDF 1 has class 1, whose entry is 2, so the result is 2.
TEST(RegressionClassMappingTest, LookupTransform) {
  RegressionClassMapping mapping;
  mapping.Add(RegressionClassMapping::MakeKey(kModelMcp, 0, -1, 0), 0);
  mapping.Add(RegressionClassMapping::MakeKey(kModelMcp, 0, -1, 1), 1);
  mapping.Add(RegressionClassMapping::MakeKey(kModelMcp, 0, -1, 2), 2);
  ASSERT_TRUE(mapping.FinalizeConstruction());
  HmmTransform transform;
  transform.add_transforms();
  transform.add_transforms();
  transform.add_classes_to_xforms(0);
  transform.add_classes_to_xforms(2);
  EXPECT_EQ(mapping.LookupTransform(transform, kModelMcp, 0, -1, 0), 0);
  EXPECT_EQ(mapping.LookupTransform(transform, kModelMcp, 0, -1, 1), 2);
  ScopedSonelLog log;
  // PDF 2 has class 2, but the table has entries only for classes 0 and 1.
  EXPECT_EQ(mapping.LookupTransform(transform, kModelMcp, 0, -1, 2), -1);
  EXPECT_TRUE(log.Has(
      "Invalid regression class ID: 2 (total number of regression classes is 2)!"));
  // IDs run from 0 up to and including the number of transforms: with two of them 2 was accepted
  // above and 3 is refused.
  transform.set_classes_to_xforms(1, 3);
  EXPECT_EQ(mapping.LookupTransform(transform, kModelMcp, 0, -1, 1), -1);
  EXPECT_TRUE(log.Has("Invalid transform ID: 3 (total number of transforms is 2)!"));
  EXPECT_EQ(mapping.LookupTransform(transform, kModelMcp, 0, -1, 7), -1);
}

// voice_mapping gives for each target PDF its source PDF, both counted from 0, while the leaf maps
// count from 1. Target PDF 0 maps to source PDF 1, which is leaf 2, "mcp_s2_untied_2" with class
// 7, so "t_a" gets 7; in the same way "t_b" gets 5 and "t_c" gets 7.
TEST(RegressionClassMappingTest, RemapCarriesClassesToRenumberedPdfs) {
  RegressionClassMapping source;
  source.Add("mcp_s2_untied_1", 5);
  source.Add("mcp_s2_untied_2", 7);
  ASSERT_TRUE(source.FinalizeConstruction());
  const RegressionClassMapping::LeafNames source_leaves = {{1, "mcp_s2_untied_1"},
                                                           {2, "mcp_s2_untied_2"}};
  const RegressionClassMapping::LeafNames target_leaves = {{1, "t_a"}, {2, "t_b"}, {3, "t_c"}};
  const std::vector<int> voice_mapping = {1, 0, 1};
  unsigned short value = 0;

  // A target without classes is logged but is no error: the mapping is then built from the source
  // alone.
  RegressionClassMapping fresh;
  ScopedSonelLog log;
  ASSERT_TRUE(fresh.Remap("v", source, source_leaves, target_leaves, voice_mapping));
  EXPECT_TRUE(log.Has("v: Target (this) regression classes are missing!"));
  EXPECT_TRUE(log.Has("v: Done. Regression class mapping with 3 PDFs"));
  ASSERT_TRUE(fresh.Lookup("t_a", &value));
  EXPECT_EQ(value, 7);
  ASSERT_TRUE(fresh.Lookup("t_b", &value));
  EXPECT_EQ(value, 5);

  // When the target already has classes, the keys named in target_leaves take the source's class,
  // and a key outside them, "t_x", keeps its own.
  RegressionClassMapping existing;
  for (const char* key : {"t_a", "t_b", "t_c", "t_x"}) existing.Add(key, 1);
  ASSERT_TRUE(existing.FinalizeConstruction());
  ASSERT_TRUE(existing.Remap("v", source, source_leaves, target_leaves, voice_mapping));
  EXPECT_EQ(existing.NumKeys(), 4u);
  ASSERT_TRUE(existing.Lookup("t_c", &value));
  EXPECT_EQ(value, 7);
  ASSERT_TRUE(existing.Lookup("t_x", &value));
  EXPECT_EQ(value, 1);

  // Three ways to fail: a source without classes, a source PDF with no leaf (4 is looked up as
  // leaf 5), and a voice mapping whose length differs from the number of target leaves.
  RegressionClassMapping failed;
  EXPECT_FALSE(failed.Remap("v", RegressionClassMapping(), source_leaves, target_leaves,
                            voice_mapping));
  EXPECT_TRUE(log.Has("v: Source regression classes are missing!"));
  EXPECT_FALSE(failed.Remap("v", source, source_leaves, target_leaves, {0, 4, 1}));
  EXPECT_TRUE(log.Has("v: Failed to locate source leaf corresponding to source PDF 5"));
  EXPECT_TRUE(log.Has("v: Remapping failed!"));
  EXPECT_FALSE(failed.Remap("v", source, source_leaves, target_leaves, {0, 1}));
  EXPECT_TRUE(log.Has("v: Voice mapping (2 PDFs) mismatches target PDF-to-leaf map (3 PDFs)!"));
}

TEST(RegressionClassMappingTest, CorruptRecordsFail) {
  RegressionClassMapping mapping;
  FillMapping(&mapping, 3);
  StoredFile file;
  ASSERT_TRUE(file.Write([&](tts::FileResource* f) { return mapping.Save(f); }));
  // Kept aside because the file is about to be overwritten with a damaged record.
  const std::string bytes = file.Bytes();
  {
    // A total size off by one byte.
    ScopedSonelLog log;
    std::string corrupt = bytes;
    corrupt[0] = static_cast<char>(corrupt[0] + 1);
    file.SetBytes(corrupt);
    auto f = file.Open(ReadKind::kMapped);
    RegressionClassMapping loaded;
    EXPECT_FALSE(loaded.Load(f.get()));
    EXPECT_TRUE(log.Has("Corrupt trie structure: Expected"));
  }
  // The truncation check needs a record that is good when whole, so the undamaged bytes go back
  // first.
  file.SetBytes(bytes);
  ScopedSonelLog quiet;
  testing_util::ExpectEveryTruncationFails(
      &file, [](tts::FileResource* f) { return RegressionClassMapping().Load(f); },
      "regression class mapping");
}

}  // namespace
}  // namespace hmm
}  // namespace sonel
}  // namespace speech
