/*
 * Converts the rules of RuleFst to each compact type and checks that they compare, compose,
 * serialize and load from archives like their vector source. The refusal tests use labels that do
 * not fit, or cut or alter serialized bytes, and expect a null FST or a reader without a usable
 * entry. Bytes travel from ConvertTo through WriteToString to ReadFromString, with a
 * ScopedLogCapture in scope where a refusal is expected. Several tests also look for a message in
 * the captured log, since null alone does not tell which check refused.
 */
#include "grammar/compact/grammar_compact_fst.h"

#include <android/host_log_sink.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "grammar/compact/compact_test_util.h"
#include "gtest/gtest.h"

namespace nlp_fst {
namespace {

using testing::CompactTypeCase;
const std::vector<CompactTypeCase>& kTypes = testing::CompactTypes();

// Takes ownership of the new FST. Null, for an FST that does not fit the type, is a result some
// tests expect, so callers check before they dereference.
std::unique_ptr<Fst<StdArc>> ConvertTo(const Fst<StdArc>& fst, const std::string& type) {
  return std::unique_ptr<Fst<StdArc>>(Convert(fst, type));
}

TEST(GrammarCompactFstTest, EveryTypeComposesAndReadsBackLikeItsSource) {
  for (const CompactTypeCase& c : kTypes) {
    SCOPED_TRACE(c.type);
    const VectorFst<StdArc> rule = testing::RuleFst(c.ilabels, c.olabels, 7);
    auto compact = ConvertTo(rule, c.type);
    ASSERT_NE(compact, nullptr);
    EXPECT_EQ(compact->Type(), c.type);
    EXPECT_TRUE(Equal(*compact, rule));
    // With false the property is only looked up, not computed, so the compact FST itself must know
    // that it is sorted.
    EXPECT_TRUE(compact->Properties(kILabelSorted, false));

    // Every input the rule accepts.
    VectorFst<StdArc> input(rule);
    Project(&input, ProjectType::INPUT);
    const VectorFst<StdArc> expected = testing::BestPath(input, rule);
    ASSERT_GT(expected.NumStates(), 0) << "the fixture must accept the text";
    EXPECT_TRUE(Equal(testing::BestPath(input, *compact), expected));
    // With the compact FST on the left (matched on its output side).
    VectorFst<StdArc> inverted_rule(rule);
    Invert(&inverted_rule);
    VectorFst<StdArc> expected_left, actual_left;
    Compose(inverted_rule, rule, &expected_left);
    Compose(inverted_rule, *compact, &actual_left);
    EXPECT_TRUE(Equal(actual_left, expected_left));

    for (bool align : {false, true}) {
      auto read = testing::ReadFromString(testing::WriteToString(*compact, align));
      ASSERT_NE(read, nullptr) << align;
      EXPECT_EQ(read->Type(), c.type);
      EXPECT_TRUE(Equal(*read, rule)) << align;
      EXPECT_TRUE(Equal(testing::BestPath(input, *read), expected));
    }
  }
}

TEST(GrammarCompactFstTest, TruncatedFilesOfEveryTypeFailCleanly) {
  for (const CompactTypeCase& c : kTypes) {
    SCOPED_TRACE(c.type);
    // A small rule keeps this fast: each proper prefix, from 0 to size - 1 bytes, is read once, so
    // the cost grows with the square of the size.
    auto compact = ConvertTo(testing::RuleFst(c.ilabels, c.olabels, 3, 2), c.type);
    ASSERT_NE(compact, nullptr);
    for (bool align : {false, true}) {
      const std::string bytes = testing::WriteToString(*compact, align);
      for (size_t length = 0; length < bytes.size(); ++length) {
        android_host::ScopedLogCapture capture;
        EXPECT_EQ(testing::ReadFromString(bytes.substr(0, length)), nullptr)
            << length << " of " << bytes.size();
      }
    }
  }
}

// `count` distinct labels 1000, 1003, ... on one side, epsilon on the other.
VectorFst<StdArc> ManyLabels(int count, bool input_side) {
  VectorFst<StdArc> fst;
  fst.SetStart(fst.AddState());
  fst.SetFinal(0, 0);
  for (int i = 0; i < count; ++i) {
    // Each label gets its own self-loop on the single state, so there are exactly `count` distinct
    // labels. For three they are 1000, 1003 and 1006, too large for a one-byte field without
    // renumbering.
    const int label = 1000 + 3 * i;
    fst.AddArc(0, StdArc(input_side ? label : 0, input_side ? 0 : label, 0, 0));
  }
  return fst;
}

// Tests both sides of the limits: 255 distinct labels fit a one-byte field and 256 do not, 65535
// fit two bytes and 65536 do not. The first digit in the type name is the input width and the
// second the output width, so 1224 refuses 256 input labels but takes 256 output labels.
TEST(GrammarCompactFstTest, DenseIndicesMustFitTheirFields) {
  struct Case {
    const char* type;
    int count;
    bool input_side;
    bool fits;
  } cases[] = {
      {"compact_low_order_label_densifying_1124_shrunk_array", 255, true, true},
      {"compact_low_order_label_densifying_1124_shrunk_array", 256, true, false},
      {"compact_low_order_label_densifying_1124", 256, false, false},
      {"compact_low_order_label_densifying_1224", 256, true, false},
      {"compact_low_order_label_densifying_1224", 256, false, true},
      {"compact_low_order_label_densifying_2124_shrunk_array", 65535, true, true},
      {"compact_low_order_label_densifying_2124_shrunk_array", 65536, true, false},
      {"compact_low_order_label_densifying_2124", 256, false, false},
      {"compact_low_order_label_densifying_2224", 65536, false, false},
      {"compact_low_order_label_densifying_4424_shrunk_array", 65536, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.count));
    // The epsilon on the other side counts as one label there.
    const VectorFst<StdArc> fst = ManyLabels(c.count, c.input_side);
    android_host::ScopedLogCapture capture;
    auto compact = ConvertTo(fst, c.type);
    EXPECT_EQ(compact != nullptr, c.fits);
    if (c.fits) {
      EXPECT_TRUE(Equal(*compact, fst));
    } else {
      // The message must name the side that overflowed; null alone would also come from a
      // misspelled type name.
      EXPECT_NE(capture.Text().find(std::string("Too many ") +
                                    (c.input_side ? "input" : "output") + " labels for"),
                std::string::npos)
          << capture.Text();
    }
  }
}

TEST(GrammarCompactFstTest, PlainCompactorRefusesWideLabels) {
  // 255 would fit in a uint8_t, yet the plain compactor refuses it; the labels in CompactTypes for
  // these two types stop at 254.
  VectorFst<StdArc> fst = testing::RuleFst({1, 255}, {2, 3});
  for (const char* type : {"compact_low_order_1124", "compact_low_order_1124_shrunk_array"}) {
    android_host::ScopedLogCapture capture;
    EXPECT_EQ(ConvertTo(fst, type), nullptr) << type;
    EXPECT_NE(capture.Text().find("Incompatible input label 255"), std::string::npos);
  }
}

// The header of `bytes` rewritten by `edit`.
std::string WithHeader(const std::string& bytes, void (*edit)(FstHeader*)) {
  std::istringstream in(bytes);
  FstHeader hdr;
  EXPECT_TRUE(hdr.Read(in, "test"));
  // Once the header is read, tellg gives the first byte of the body, which is carried over
  // unchanged. The header is written anew, not patched, because another type name can change its
  // length.
  const std::string rest = bytes.substr(in.tellg());
  edit(&hdr);
  std::ostringstream out;
  hdr.Write(out, "test");
  return out.str() + rest;
}

TEST(GrammarCompactFstTest, HeadersMustNameARegisteredTypeAndTheStandardArc) {
  auto compact =
      ConvertTo(testing::RuleFst(kTypes[5].ilabels, kTypes[5].olabels), "compact_low_order_label_densifying_2224");
  ASSERT_NE(compact, nullptr);
  // Unaligned, because two of the edits shorten the header, which would shift the padding of an
  // aligned body and could make the read fail for another reason.
  const std::string bytes = testing::WriteToString(*compact, false);
  struct Case {
    const char* what;
    void (*edit)(FstHeader*);
  } cases[] = {
      {"log arc", [](FstHeader* h) { h->SetArcType("log"); }},
      {"plain compactor of other widths",
       [](FstHeader* h) { h->SetFstType("compact_low_order_2224"); }},
      {"densifying type without its reader",
       [](FstHeader* h) { h->SetFstType("compact_low_order_label_densifying_2244"); }},
  };
  for (const Case& c : cases) {
    android_host::ScopedLogCapture capture;
    EXPECT_EQ(testing::ReadFromString(WithHeader(bytes, c.edit)), nullptr) << c.what;
  }
}

// Bytes of one element of the compact type `type` (by its label widths).
size_t ElementBytes(const std::string& type) {
  // Each size is the two label widths plus two weight bytes and four next-state bytes, rounded up
  // to a multiple of four: 1124 gives 8, 1224 gives 9 and so 12, 2224 gives 10 and so 12, 4424
  // gives 14 and so 16.
  if (type.find("1124") != std::string::npos) return 8;
  if (type.find("4424") != std::string::npos) return 16;
  return 12;
}

TEST(GrammarCompactFstTest, DataOutsideTheFstIsRefusedByEveryType) {
  // Damage to the header's counts, which every type reads; and, for the
  // types in OpenFst's store, whose unaligned elements end the file, an
  // element count in the last offset far beyond the data or below the
  // other offsets.
  struct Case {
    const char* what;
    void (*edit)(FstHeader*);
  } cases[] = {
      {"one state less (arcs to a missing state)",
       [](FstHeader* h) { h->SetNumStates(h->NumStates() - 1); }},
      {"no state count", [](FstHeader* h) { h->SetNumStates(-1); }},
      {"a start state beyond the states", [](FstHeader* h) { h->SetStart(h->NumStates()); }},
  };
  for (const CompactTypeCase& c : kTypes) {
    SCOPED_TRACE(c.type);
    // The states are 0 to 3: with the count cut to 3, state 2 still has an arc to 3, and a start
    // of 4 is the first id past the end.
    const VectorFst<StdArc> rule = testing::RuleFst(c.ilabels, c.olabels, 4);
    auto compact = ConvertTo(rule, c.type);
    ASSERT_NE(compact, nullptr);
    for (bool align : {false, true}) {
      const std::string bytes = testing::WriteToString(*compact, align);
      for (const Case& d : cases) {
        android_host::ScopedLogCapture capture;
        EXPECT_EQ(testing::ReadFromString(WithHeader(bytes, d.edit)), nullptr)
            << d.what << " " << align;
      }
    }
    if (std::string(c.type).find("shrunk_array") != std::string::npos) continue;
    std::string bytes = testing::WriteToString(*compact, false);
    size_t ncompacts = 0;
    for (StateIterator<Fst<StdArc>> siter(rule); !siter.Done(); siter.Next()) {
      // The store holds one element per arc and one more per final state. Here that is 12 ring
      // arcs, the extra arc of state 2 and the final states 1 and 3, 15 in all.
      ncompacts += rule.NumArcs(siter.Value()) +
                   (rule.Final(siter.Value()) != TropicalWeight::Zero() ? 1 : 0);
    }
    // Counts back from the end of the file over the elements and the four-byte offset before them.
    // For 1124, 15 elements of 8 bytes put that offset 124 bytes before the end.
    const size_t last_offset = bytes.size() - ncompacts * ElementBytes(c.type) - 4;
    uint32_t stored = 0;
    std::memcpy(&stored, &bytes[last_offset], 4);
    // The last offset equals the element count; checking this first shows that the bytes damaged
    // below are that offset and no others.
    ASSERT_EQ(stored, ncompacts);
    // A last offset of 0 leaves no elements for the earlier offsets, which
    // must be refused before any element is looked at.
    const struct {
      uint32_t last_offset;
      const char* logged;
    } offsets[] = {{0xFFFFFFF0, "Read: Elements beyond the end of the data"},
                   {0, "Read: Offsets, labels or next states outside the FST"}};
    for (const auto& o : offsets) {
      std::string damaged = bytes;
      std::memcpy(&damaged[last_offset], &o.last_offset, 4);
      android_host::ScopedLogCapture capture;
      EXPECT_EQ(testing::ReadFromString(damaged), nullptr) << o.last_offset;
      EXPECT_NE(capture.Text().find(o.logged), std::string::npos) << capture.Text();
    }
  }
}

// The process id in the name keeps test processes running at the same time from sharing a file.
// The destructor deletes the file even when an ASSERT returns early.
class ScratchFile {
 public:
  explicit ScratchFile(const std::string& name)
      : path_(::testing::TempDir() + "/" + name + "." + std::to_string(getpid())) {}
  ~ScratchFile() { std::remove(path_.c_str()); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

TEST(GrammarCompactFstTest, ArchivesOfEveryTypeLoad) {
  ScratchFile far("compact_types.far");
  std::vector<VectorFst<StdArc>> rules;
  {
    // The inner scope ends the writer before the reader opens the file: an STTable writer puts out
    // its table of entry positions only when it is destroyed.
    std::unique_ptr<FarWriter<StdArc>> writer(
        FarWriter<StdArc>::Create(far.path(), FarType::STTABLE));
    ASSERT_NE(writer, nullptr);
    // STTable keys must ascend; the table is in name order but for the
    // leading plain types, so sort by key.
    std::vector<const CompactTypeCase*> sorted;
    for (const CompactTypeCase& c : kTypes) sorted.push_back(&c);
    std::sort(sorted.begin(), sorted.end(), [](const CompactTypeCase* a, const CompactTypeCase* b) {
      return std::string(a->type) < std::string(b->type);
    });
    for (const CompactTypeCase* c : sorted) {
      // Sources are kept in key order, so entry i of the archive is compared with rules[i].
      rules.push_back(testing::RuleFst(c->ilabels, c->olabels, 5));
      auto compact = ConvertTo(rules.back(), c->type);
      ASSERT_NE(compact, nullptr);
      writer->Add(c->type, *compact);
    }
  }
  std::unique_ptr<FarReader<StdArc>> reader(FarReader<StdArc>::Open(far.path()));
  ASSERT_NE(reader, nullptr);
  size_t entries = 0;
  for (; !reader->Done(); reader->Next(), ++entries) {
    const Fst<StdArc>* fst = reader->GetFst();
    ASSERT_NE(fst, nullptr) << reader->GetKey();
    EXPECT_EQ(fst->Type(), reader->GetKey());
    EXPECT_TRUE(Equal(*fst, rules[entries])) << reader->GetKey();
  }
  // Catches a reader that stops early, which the loop alone would let pass.
  EXPECT_EQ(entries, kTypes.size());
}

TEST(GrammarCompactFstTest, ArchiveEntryWithAWrongCompactorVersionDoesNotLoad) {
  auto compact =
      ConvertTo(testing::RuleFst(kTypes[5].ilabels, kTypes[5].olabels), "compact_low_order_label_densifying_1124");
  ASSERT_NE(compact, nullptr);
  std::string bytes = testing::WriteToString(*compact, false);
  std::istringstream in(bytes);
  FstHeader hdr;
  ASSERT_TRUE(hdr.Read(in, "test"));
  // Overwrites the low byte, which comes first on a little-endian machine, and so turns version 1
  // into 2 without changing the length.
  bytes[in.tellg()] = 2;  // The compactor's version.
  ScratchFile far("wrong_version.far");
  {
    std::unique_ptr<FarWriter<StdArc>> writer(
        FarWriter<StdArc>::Create(far.path(), FarType::STTABLE));
    ASSERT_NE(writer, nullptr);
    // The entry goes in valid and is altered afterwards, since Add takes an FST and not bytes. The
    // temporary that ReadFromString returns lives until Add is done.
    writer->Add("a_rule", *testing::ReadFromString(testing::WriteToString(*compact, false)));
  }
  // Replace the entry's bytes in place: the entry is the first thing in the
  // archive after its magic number and version, key and length-free data.
  std::string archive;
  {
    FILE* f = std::fopen(far.path().c_str(), "rb");
    ASSERT_NE(f, nullptr);
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof(buffer), f)) > 0) archive.append(buffer, n);
    std::fclose(f);
  }
  const std::string original = testing::WriteToString(*compact, false);
  const size_t at = archive.find(original);
  ASSERT_NE(at, std::string::npos);
  // Both strings have the same length, so the entry positions stored at the end of the archive
  // stay right.
  archive.replace(at, original.size(), bytes);
  {
    FILE* f = std::fopen(far.path().c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(archive.data(), 1, archive.size(), f);
    std::fclose(f);
  }
  android_host::ScopedLogCapture capture;
  // The reader reads the first entry when it opens, so the archive does
  // not open at all. (The table reader itself: the archive reader's Open
  // loses it on this error.)
  std::unique_ptr<STTableReader<Fst<StdArc>, FstReader<StdArc>>> reader(
      STTableReader<Fst<StdArc>, FstReader<StdArc>>::Open(far.path()));
  ASSERT_NE(reader, nullptr);
  // The failure may show as an error or as a missing entry; GetEntry is called only when there is
  // no error.
  EXPECT_TRUE(reader->Error() || reader->GetEntry() == nullptr);
  EXPECT_NE(capture.Text().find(
                "LabelDensifyingCompactor::Read: wrong file version: 2, expecting: 1"),
            std::string::npos)
      << capture.Text();
}

}  // namespace
}  // namespace nlp_fst
