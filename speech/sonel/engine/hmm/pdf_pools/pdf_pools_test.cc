/*
 * Checks the stored forms of the standard, lossless and quantized pools, then whole pool sets. The
 * usual path fills a pool with predictable values, saves it to bytes, and loads those bytes
 * through each kind of file resource to compare the result. Expected sizes and offsets are spelled
 * out as sums, so a change of layout shows up here. Many cases capture the log, since some
 * failures must report a message and others must stay silent. Equality of packed pools includes
 * who owns the memory, which decides where Equal can be used.
 */
#include "speech/sonel/engine/hmm/pdf_pools/pdf_pools.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "speech/sonel/engine/common/core/core_test_util.h"
#include "speech/sonel/engine/common/core/stored_test_util.h"

namespace speech {
namespace sonel {
namespace hmm {
namespace {

using testing_util::kAllKinds;
using testing_util::KindName;
using testing_util::ReadKind;
using testing_util::ScopedSonelLog;
using testing_util::StoredFile;
using tts::FileResource;

// Little-endian bytes of the given numbers.
template <typename T>
std::string Bytes(std::initializer_list<T> values) {
  std::string out;
  for (T v : values) out.append(reinterpret_cast<const char*>(&v), sizeof(T));
  return out;
}

// A regular standard pool: state s has counts[s] pdfs of `dimension`
// Gaussians with values that tell state, pdf and dimension apart.
void FillPool(uint32_t dimension, const std::vector<uint32_t>& counts, StandardPdfPool* pool) {
  pool->set_dimension(dimension);
  auto* states = pool->mutable_states();
  states->assign(counts.size(), {});
  for (size_t s = 0; s < counts.size(); ++s) {
    for (uint32_t p = 0; p < counts[s]; ++p) {
      std::vector<OneDimPdf> pdf(dimension);
      for (uint32_t d = 0; d < dimension; ++d) {
        // Pdf 3 of state 2 has mean 200 + 30 + 2 = 232 and variance 0.5 + 2 + 0.75 + 2 = 5.25 in
        // dimension 2. Such values are exact in a float, so round trips can be compared with
        // tolerance 0.
        pdf[d] = {100.0f * s + 10.0f * p + d, 0.5f + s + p * 0.25f + d};
      }
      (*states)[s].push_back(pdf);
    }
  }
}

void FillF0Pool(uint32_t dimension, const std::vector<uint32_t>& counts, StandardF0PdfPool* pool) {
  StandardPdfPool gaussians;
  FillPool(dimension, counts, &gaussians);
  pool->set_dimension(dimension);
  auto* states = pool->mutable_states();
  states->assign(counts.size(), {});
  for (size_t s = 0; s < counts.size(); ++s) {
    for (uint32_t p = 0; p < counts[s]; ++p) {
      F0Pdf pdf;
      pdf.dimensions = gaussians.pdf(s, p);
      // Mixes both decisions within and across states: pdf 0 of state 0 is unvoiced, while pdf 1
      // of state 4 is voiced because 5 % 3 is 2. The weights below lie on the matching side of
      // 0.5, so a form that stores only weights gives the same decision back.
      pdf.voiced = (s + p) % 3 != 0;
      pdf.voiced_weight = pdf.voiced ? 0.75f : 0.125f;
      (*states)[s].push_back(pdf);
    }
  }
}

template <typename Pool>
std::string SavedPool(const Pool& pool, uint32_t num_states, bool flag) {
  StoredFile file;
  // EXPECT is used because the ASSERT macros return without a value and do not compile in a
  // function that returns a string.
  EXPECT_TRUE(file.Write([&](FileResource* f) { return pool.Save(f, num_states, flag); }));
  return file.Bytes();
}

// ---- Standard pools ----

TEST(StandardPdfPoolTest, DurationFormLayout) {
  StandardPdfPool pool;
  FillPool(1, {2, 2, 2, 2, 2}, &pool);
  const std::string bytes = SavedPool(pool, 5, true);
  // One 4-byte pdf count serves all states, followed by 5 x 2 Gaussians of 8 bytes: 4 + 80.
  ASSERT_EQ(bytes.size(), 84u);
  float fourth_of_second_means = 0;
  // Offset 56 skips the count, the ten floats that hold pdf 0 of all five states, and three means
  // of pdf 1. The next float belongs to pdf 1 of state 3, whose mean is 310. The duration form
  // thus runs over the states within each pdf index.
  std::memcpy(&fourth_of_second_means, bytes.data() + 4 + 10 * 4 + 3 * 4, 4);
  EXPECT_EQ(fourth_of_second_means, pool.pdf(3, 1)[0].mean);
  StoredFile file;
  file.SetBytes(bytes);
  for (ReadKind kind : kAllKinds) {
    auto f = file.Open(kind);
    StandardPdfPool loaded;
    ASSERT_TRUE(loaded.Load(f.get(), 5, true)) << KindName(kind);
    EXPECT_EQ(loaded.dimension(), 1u);
    EXPECT_TRUE(loaded.Equal(pool, 0));
  }
  // States that differ in number of pdfs cannot be written in this form.
  pool.mutable_states()->at(2).pop_back();
  ScopedSonelLog log;
  StoredFile refused;
  EXPECT_FALSE(refused.Write([&](FileResource* f) { return pool.Save(f, 5, true); }));
}

TEST(StandardPdfPoolTest, RegularFormRoundTripsAndRefusesDamage) {
  StandardPdfPool pool;
  // The empty state in the middle checks that a count of 0 takes no Gaussian bytes and does not
  // shift state 2.
  FillPool(3, {2, 0, 4}, &pool);
  StoredFile file;
  file.SetBytes(SavedPool(pool, 3, false));
  // 4 bytes of dimension, three 4-byte counts and six pdfs of three 8-byte Gaussians make 160.
  EXPECT_EQ(file.Bytes().size(), 4u + 3 * 4 + 6 * 3 * 8);
  for (ReadKind kind : kAllKinds) {
    auto f = file.Open(kind);
    StandardPdfPool loaded;
    ASSERT_TRUE(loaded.Load(f.get(), 3, false)) << KindName(kind);
    EXPECT_TRUE(loaded.Equal(pool, 0));
    EXPECT_EQ(loaded.pdf(2, 3)[2].mean, 232.0f);
  }
  ScopedSonelLog log;
  testing_util::ExpectEveryTruncationFails(
      &file, [](FileResource* f) { return StandardPdfPool().Load(f, 3, false); }, "standard");
  // A count of 2^31 pdfs is refused before anything is allocated.
  file.SetBytes(Bytes<uint32_t>({3, 1, 0x80000000u, 1}) + std::string(64, '\0'));
  // The words are dimension 3 and counts 1, 2^31 and 1. At 24 bytes per pdf, state 1 alone would
  // need 48 GiB, against the 64 bytes that follow.
  EXPECT_FALSE(StandardPdfPool().Load(file.Open(ReadKind::kPlain).get(), 3, false));
  EXPECT_TRUE(log.Has("Failed to read number of pdfs"));
}

TEST(StandardPdfPoolTest, ComparisonMessages) {
  StandardPdfPool a, b, c, d;
  // Against the first pool, the second differs in dimension, the third in its number of states,
  // and the last in a single variance, 3.25 instead of 2.75.
  FillPool(2, {1, 2}, &a);
  FillPool(3, {1, 2}, &b);
  FillPool(2, {1, 2, 1}, &c);
  FillPool(2, {1, 2}, &d);
  (*d.mutable_states())[1][1][1].variance += 0.5f;
  ScopedSonelLog log;
  EXPECT_FALSE(a.Equal(b, 0));
  EXPECT_TRUE(log.Has("Vector dimensions differ: 2 vs 3"));
  EXPECT_FALSE(a.Equal(c, 0));
  EXPECT_TRUE(log.Has("Sizes (number of PDFs) differ: 2 vs. 3"));
  EXPECT_FALSE(a.Equal(d, 0.25f));
  EXPECT_TRUE(log.Has("PDF mismatch for variances"));
  EXPECT_TRUE(log.Has("PDFs for dimension 1 differ"));
  // The difference is exactly 0.5, and a difference equal to the tolerance is accepted.
  EXPECT_TRUE(a.Equal(d, 0.5f));
}

// One MSD pdf of one dimension with the given weights.
std::string MsdRecord(float w, float u) {
  // 24 bytes: dimension 1, a count of 1 for the single state, mean, variance, then the voiced and
  // the unvoiced weight.
  return Bytes<uint32_t>({1, 1}) + Bytes<float>({1.5f, 0.25f, w, u});
}

TEST(StandardF0PdfPoolTest, MsdWeights) {
  // The two weights must be close to a sum of 1: 0.995 loads, while 0.9 and 1.011 do not. A
  // negative weight is refused even though -0.1 and 1.1 add up to 1. The pdf is voiced only above
  // 0.5, so an even split loads as unvoiced.
  struct {
    float w, u;
    bool loads, voiced;
  } const kCases[] = {
      {0.6f, 0.395f, true, true},  {0.5f, 0.5f, true, false}, {0.6f, 0.3f, false, false},
      {1.0f, 0.0f, true, true},    {-0.1f, 1.1f, false, false}, {0.0f, 1.011f, false, false},
  };
  for (const auto& c : kCases) {
    StoredFile file;
    file.SetBytes(MsdRecord(c.w, c.u));
    StandardF0PdfPool pool;
    ScopedSonelLog log;
    EXPECT_EQ(pool.Load(file.Open(ReadKind::kPlain).get(), 1, false), c.loads) << c.w << " " << c.u;
    // Weights that do not fit are refused without a message.
    EXPECT_EQ(log.Text(), "");
    if (c.loads) {
      EXPECT_EQ(pool.pdf(0, 0).voiced, c.voiced);
      EXPECT_EQ(pool.pdf(0, 0).voiced_weight, c.w);
    }
  }
}

// Pools whose pdfs would take no bytes in the file (dimension 0, or
// duration pdfs of no state) are refused before anything is allocated for
// the numbers of pdfs they announce, and so is a duration pool of no pdfs
// for more states than the file can hold counts of; empty pools still load,
// whatever their dimension, without allocating anything of its size.
TEST(StandardPdfPoolTest, PdfsOfNoBytesAreRefused) {
  // With dimension 0, a count times the pdf size is 0 bytes, which fits in any file, so a check of
  // the bytes left would by itself let 4294967280 pdfs through.
  const uint32_t kMany = 0xfffffff0u;
  // In the last two cases, 8 bytes follow the pdf count of 0. That is room for one 4-byte number
  // for each of two states, but not for 100000000 states.
  const struct {
    const char* name;
    std::string bytes;
    uint32_t num_states;
    bool duration, f0, loads;
  } kCases[] = {
      {"regular, dimension 0", Bytes<uint32_t>({0, kMany, kMany}), 2, false, false, false},
      {"MSD F0, dimension 0", Bytes<uint32_t>({0, kMany, kMany}), 2, false, true, false},
      {"duration, no states", Bytes<int32_t>({0x7ffffff0}), 0, true, false, false},
      {"regular, dimension 0, no pdfs", Bytes<uint32_t>({0, 0, 0}), 2, false, false, true},
      {"regular, huge dimension, no pdfs", Bytes<uint32_t>({0xf0000000u, 0, 0}), 2, false,
       false, true},
      {"MSD F0, huge dimension, no pdfs", Bytes<uint32_t>({0xf0000000u, 0, 0}), 2, false, true,
       true},
      {"MSD F0, dimension 0, no pdfs", Bytes<uint32_t>({0, 0, 0}), 2, false, true, true},
      {"duration, no states, no pdfs", Bytes<int32_t>({0}), 0, true, false, true},
      {"duration, no pdfs, states beyond the file", Bytes<int32_t>({0, 0, 0}), 100000000, true,
       false, false},
      {"duration, no pdfs, a count of each state after it", Bytes<int32_t>({0, 0, 0}), 2, true,
       false, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    StoredFile file;
    file.SetBytes(c.bytes);
    for (ReadKind kind : kAllKinds) {
      std::unique_ptr<FileResource> f = file.Open(kind);
      const bool loaded = c.f0 ? StandardF0PdfPool().Load(f.get(), c.num_states, false)
                               : StandardPdfPool().Load(f.get(), c.num_states, c.duration);
      EXPECT_EQ(loaded, c.loads) << KindName(kind);
    }
  }
}

TEST(StandardF0PdfPoolTest, MsdSaveKeepsTheStoredWeight) {
  StoredFile file;
  file.SetBytes(MsdRecord(0.6f, 0.395f));
  StandardF0PdfPool pool;
  ASSERT_TRUE(pool.Load(file.Open(ReadKind::kPlain).get(), 1, false));
  // Only the voiced weight is kept in F0Pdf, so saving writes its complement, about 0.4, and not
  // the 0.395 that was read. The expected value is computed as 1.0f - 0.6f to get the same
  // rounding.
  EXPECT_EQ(SavedPool(pool, 1, false), MsdRecord(0.6f, 1.0f - 0.6f));
}

TEST(StandardF0PdfPoolTest, GtdFormRoundTrips) {
  {
    ScopedSonelLog log;
    StoredFile file;
    file.SetBytes(MsdRecord(1, 0));
    // The flag selects the GTD form. A record of dimension 1 is refused there, and this refusal is
    // logged, unlike that of bad MSD weights.
    EXPECT_FALSE(StandardF0PdfPool().Load(file.Open(ReadKind::kPlain).get(), 1, true));
    EXPECT_TRUE(log.Has("hmm: Expecting GTD F0 distribution"));
  }
  // One GTD pdf per state: voiced when the second weight is at most 0.5.
  StoredFile file;
  // After dimension 3 and a count of 1 for each of two states, every pdf has six floats for its
  // Gaussians and then two weights. The first weight, 7, shows that GTD weights need not add up to
  // 1. The second, 0.5 and then 0.75, sits on and above the voicing limit.
  file.SetBytes(Bytes<uint32_t>({3, 1, 1}) + Bytes<float>({1, 2, 3, 0.1f, 0.2f, 0.3f, 7, 0.5f}) +
                Bytes<float>({4, 5, 6, 0.4f, 0.5f, 0.6f, 7, 0.75f}));
  StandardF0PdfPool pool;
  ASSERT_TRUE(pool.Load(file.Open(ReadKind::kMemory).get(), 2, true));
  EXPECT_TRUE(pool.pdf(0, 0).voiced);
  EXPECT_FALSE(pool.pdf(1, 0).voiced);
  EXPECT_EQ(pool.pdf(1, 0).dimensions[2].variance, 0.6f);
  StoredFile saved;
  saved.SetBytes(SavedPool(pool, 2, true));
  StandardF0PdfPool back;
  ASSERT_TRUE(back.Load(saved.Open(ReadKind::kPlain).get(), 2, true));
  // The voicing is also checked directly below, so the test does not depend on whether Equal looks
  // at it.
  EXPECT_TRUE(back.Equal(pool, 0));
  EXPECT_TRUE(back.pdf(0, 0).voiced);
  EXPECT_FALSE(back.pdf(1, 0).voiced);
  // The MSD form of a GTD pool keeps the voicing too.
  saved.SetBytes(SavedPool(pool, 2, false));
  // The weights 7 and 0.5 would not pass the sum check of the MSD form, so saving has to write a
  // pair that does and that still falls on the same side of 0.5.
  ASSERT_TRUE(back.Load(saved.Open(ReadKind::kPlain).get(), 2, false));
  EXPECT_TRUE(back.pdf(0, 0).voiced);
  EXPECT_FALSE(back.pdf(1, 0).voiced);
}

// ---- Lossless pools ----

TEST(LosslessPdfPoolTest, RecordSizesAndPadding) {
  // A record takes 2 + 2N + 8 x D x pdfs bytes. Ten pdfs of dimension 3 in five states give 2 + 10
  // + 240 = 252. Nine pdfs of dimension 1 give 84 in five states but 86 in six, and only the last
  // needs 2 bytes of padding before the voicing record.
  struct {
    uint32_t dimension;
    std::vector<uint32_t> counts;
    uint64_t record, f0_padding;
  } const kCases[] = {
      {3, {2, 2, 2, 2, 2}, 252, 0},
      {1, {2, 2, 2, 2, 1}, 84, 0},
      {1, {2, 2, 2, 1, 1, 1}, 86, 2},
  };
  for (const auto& c : kCases) {
    StandardF0PdfPool source;
    FillF0Pool(c.dimension, c.counts, &source);
    LosslessF0PdfPool pool;
    ASSERT_TRUE(pool.CompressFrom(source));
    EXPECT_EQ(pool.pool().EstimateSize(), c.record);
    const std::string bytes = SavedPool(pool, c.counts.size(), false);
    // The padding lies between the two records; the F0 pool itself adds none after the voicing.
    EXPECT_EQ(bytes.size(), c.record + c.f0_padding + pool.voicing().EstimateSize());
    EXPECT_EQ(pool.EstimateSize(), bytes.size());
    EXPECT_EQ(bytes.substr(c.record, c.f0_padding), std::string(c.f0_padding, '\0'));
  }
}

TEST(LosslessPdfPoolTest, UsedInPlaceFromAMappedFile) {
  StandardF0PdfPool source;
  FillF0Pool(2, {3, 1, 0, 2, 5}, &source);
  LosslessF0PdfPool pool;
  ASSERT_TRUE(pool.CompressFrom(source));
  StoredFile file;
  file.SetBytes(SavedPool(pool, 5, false));
  for (ReadKind kind : kAllKinds) {
    auto f = file.Open(kind);
    LosslessF0PdfPool loaded;
    ASSERT_TRUE(loaded.Load(f.get(), 5, false)) << KindName(kind);
    // Mapping must advance the file position just as reading does, or whatever is stored next
    // would be read from the wrong place.
    EXPECT_EQ(f->Tell(), static_cast<int64_t>(pool.EstimateSize()));
    const bool mapped = kind != ReadKind::kPlain;
    EXPECT_EQ(loaded.pool().owns_data(), !mapped);
    if (mapped) {
      // Loading left the position at the end of the record, so it is taken back to compare the
      // pointer with the start of the data.
      f->rewind();
      // pdf 0 of state 0 sits right after the dimension and the counts.
      EXPECT_EQ(reinterpret_cast<const char*>(loaded.pdf(0, 0)), f->BufferPtr() + 2 + 10);
    }
    for (uint32_t s = 0; s < 5; ++s) {
      for (uint32_t j = 0; j < source.num_pdfs(s); ++j) {
        EXPECT_EQ(loaded.voiced(s, j), source.pdf(s, j).voiced);
        EXPECT_EQ(loaded.pdf(s, j)[1].variance, source.pdf(s, j).dimensions[1].variance);
      }
    }
    ScopedSonelLog log;
    // Ownership is part of the comparison, so a mapped pool does not equal the owning one it was
    // saved from, even with identical values. That is why the values are compared one by one
    // above.
    EXPECT_EQ(loaded.Equal(pool, 0), !mapped);
    if (mapped) {
      EXPECT_TRUE(log.Has("Memory owner mismatch!"));
    }
  }
}

TEST(LosslessPdfPoolTest, ComparisonMessages) {
  StandardPdfPool a, b, c;
  FillPool(2, {1, 2}, &a);
  FillPool(2, {1, 3}, &b);
  FillPool(2, {1, 2}, &c);
  (*c.mutable_states())[1][0][0].mean += 1;
  LosslessPdfPool la, lb, lc;
  ASSERT_TRUE(la.CompressFrom(a) && lb.CompressFrom(b) && lc.CompressFrom(c));
  ScopedSonelLog log;
  // The counts are compared before any Gaussian, so the message names the state and not a mean or
  // variance.
  EXPECT_FALSE(la.Equal(lb, 0));
  EXPECT_TRUE(log.Has("Number of PDFs for state 1 mismatch: (this 2) vs (other 3)"));
  EXPECT_FALSE(la.Equal(lc, 0.5f));
  EXPECT_TRUE(log.Has("PDF mismatch for means"));
  // The changed mean is 101 instead of 100, a difference equal to this tolerance.
  EXPECT_TRUE(la.Equal(lc, 1));
}

TEST(LosslessPdfPoolTest, TruncatedAndCorruptRecordsFail) {
  StandardF0PdfPool source;
  FillF0Pool(2, {3, 1, 0, 2, 5}, &source);
  LosslessF0PdfPool pool;
  ASSERT_TRUE(pool.CompressFrom(source));
  StoredFile file;
  file.SetBytes(SavedPool(pool, 5, false));
  ScopedSonelLog log;
  testing_util::ExpectEveryTruncationFails(
      &file, [](FileResource* f) { return LosslessF0PdfPool().Load(f, 5, false); }, "lossless");
  // Counts that announce more pdfs than the file holds.
  file.SetBytes(Bytes<uint16_t>({2, 65535, 65535, 65535, 65535, 65535}) + std::string(40, '\0'));
  for (ReadKind kind : kAllKinds) {
    // The counts add up to 327675 pdfs of 16 bytes, or 5242800 bytes, while 40 follow the header.
    // Loading must refuse this whether it would map or copy.
    EXPECT_FALSE(LosslessPdfPool().Load(file.Open(kind).get(), 5, false)) << KindName(kind);
  }
  // More states than 16 bits can count.
  EXPECT_FALSE(LosslessPdfPool().Load(file.Open(ReadKind::kMapped).get(), 70000, false));
}

// ---- Quantized pools ----

template <typename T>
void FillQuantized(uint32_t dimension, const std::vector<uint32_t>& counts,
                   QuantizedF0PdfPool<T>* pool) {
  typedef QuantizedPdfPool<T> Pool;
  std::vector<std::vector<T>> codes(counts.size());
  std::vector<std::vector<bool>> voiced(counts.size());
  for (size_t s = 0; s < counts.size(); ++s) {
    // Here p runs over all codes of the state, pdf by pdf and dimension by dimension, so pdf 1,
    // dimension 1 of a two-dimensional pool is p = 3.
    for (uint32_t p = 0; p < counts[s] * dimension; ++p) {
      codes[s].push_back(Pool::MakeCode((s * 7 + p) % Pool::kMeanLevels,
                                        (s + 3 * p) % Pool::kVarianceLevels));
    }
    for (uint32_t p = 0; p < counts[s]; ++p) voiced[s].push_back(p % 2 == 0);
  }
  // The codebooks of the dimensions follow one another: the entries of dimension d start at d
  // times the number of levels. Values rise steadily over the whole array, so a lookup in the
  // wrong dimension gives a different number.
  std::vector<float> means(dimension * Pool::kMeanLevels), variances(dimension * Pool::kVarianceLevels);
  for (size_t i = 0; i < means.size(); ++i) means[i] = 0.5f * i;
  for (size_t i = 0; i < variances.size(); ++i) variances[i] = 1.0f + 0.25f * i;
  // A failed ASSERT leaves only this helper; the calling test goes on.
  ASSERT_TRUE(pool->Assign(dimension, counts, codes, means, variances, voiced));
}

TEST(QuantizedPdfPoolTest, SixteenBitRecordLayout) {
  QuantizedF0PdfPool<uint16_t> f0;
  FillQuantized<uint16_t>(1, {1, 0, 1, 0, 1}, &f0);
  const QuantizedPdfPool<uint16_t>& pool = f0.pool();
  // Dimension, five counts and three 2-byte codes take 2 + 10 + 6 = 18 bytes. Two bytes of padding
  // bring the codebooks to offset 20, and 256 mean and 256 variance floats take 2048.
  EXPECT_EQ(pool.EstimateSize(), 18u + 2 + 2048);
  const std::string bytes = SavedPool(pool, 5, false);
  ASSERT_EQ(bytes.size(), 2068u);
  EXPECT_EQ(bytes.substr(18, 2), std::string(2, '\0'));
  QuantizedF0PdfPool<uint8_t> small;
  FillQuantized<uint8_t>(2, {1, 2, 3}, &small);
  // Six pdfs of two 1-byte codes end at 20, so no padding is needed. Each dimension then has 32
  // mean and 8 variance floats, 160 bytes.
  EXPECT_EQ(small.pool().EstimateSize(), 2u + 6 + 12 + 0 + 160 * 2);
  // Codes decode through the codebooks of their dimension.
  const OneDimPdf g = small.pool().Get(2, 1, 1);
  const uint8_t code = small.pool().codes(2, 1)[1];
  // This is code p = 3 of state 2: mean index (14 + 3) % 32 = 17 and variance index (2 + 9) % 8 =
  // 3, packed as 17 x 8 + 3 = 139. The offsets 32 and 8 skip the codebooks of dimension 0, which
  // gives mean 24.5 and variance 3.75.
  EXPECT_EQ(g.mean, 0.5f * (32 + (code >> 3)));
  EXPECT_EQ(g.variance, 1.0f + 0.25f * (8 + (code & 7)));
}

template <typename T>
void ExpectQuantizedRoundTrip() {
  QuantizedF0PdfPool<T> pool;
  FillQuantized<T>(3, {4, 1, 0, 2, 3}, &pool);
  StoredFile file;
  file.SetBytes(SavedPool(pool, 5, false));
  EXPECT_EQ(file.Bytes().size(), pool.EstimateSize());
  for (ReadKind kind : kAllKinds) {
    auto f = file.Open(kind);
    QuantizedF0PdfPool<T> loaded;
    ASSERT_TRUE(loaded.Load(f.get(), 5, false)) << KindName(kind);
    EXPECT_EQ(loaded.pool().owns_data(), kind == ReadKind::kPlain);
    for (uint32_t s = 0; s < 5; ++s) {
      for (uint32_t j = 0; j < pool.pool().num_pdfs(s); ++j) {
        EXPECT_EQ(loaded.voiced(s, j), pool.voiced(s, j));
        for (uint32_t d = 0; d < 3; ++d) {
          EXPECT_EQ(loaded.pool().Get(s, j, d).mean, pool.pool().Get(s, j, d).mean);
        }
      }
    }
    // Mapped and in-memory loads do not own their data, so Equal with the owning original is
    // expected only for the plain read.
    if (kind == ReadKind::kPlain) {
      EXPECT_TRUE(loaded.Equal(pool, 0));
    }
  }
  ScopedSonelLog log;
  testing_util::ExpectEveryTruncationFails(
      &file, [](FileResource* f) { return QuantizedF0PdfPool<T>().Load(f, 5, false); },
      "quantized");
}

TEST(QuantizedPdfPoolTest, RoundTripsEveryWay) {
  ExpectQuantizedRoundTrip<uint16_t>();
  ExpectQuantizedRoundTrip<uint8_t>();
}

TEST(QuantizedPdfPoolTest, CodebookDifferencesAreReported) {
  QuantizedF0PdfPool<uint8_t> a;
  FillQuantized<uint8_t>(1, {2}, &a);
  // Codes, voicing and means repeat those of the first pool, which leaves one codebook entry as
  // the only difference.
  std::vector<std::vector<uint8_t>> codes = {{a.pool().codes(0, 0)[0], a.pool().codes(0, 1)[0]}};
  std::vector<float> means(32), variances(8);
  for (size_t i = 0; i < means.size(); ++i) means[i] = 0.5f * i;
  for (size_t i = 0; i < variances.size(); ++i) variances[i] = 1.0f + 0.25f * i;
  // Entry 3 becomes 2.75 instead of 1.75. The message counts the 32 means before the variances,
  // hence id 35.
  variances[3] += 1;
  QuantizedF0PdfPool<uint8_t> b;
  ASSERT_TRUE(b.Assign(1, {2}, codes, means, variances, {{true, false}}));
  ScopedSonelLog log;
  EXPECT_FALSE(a.Equal(b, 0.5f));
  EXPECT_TRUE(log.Has("Quantized PDF codebook (id 35) mismatch"));
  EXPECT_TRUE(a.Equal(b, 1));
}

// ---- Pool sets ----

template <typename Pools>
std::string SavedPools(const Pools& pools, bool me, bool supra, bool gtd) {
  StoredFile file;
  EXPECT_TRUE(file.Write([&](FileResource* f) { return pools.Save(f, me, supra, gtd); }));
  return file.Bytes();
}

void FillStandardSet(uint32_t num_states, bool gtd, StandardPdfPools* pools) {
  std::vector<uint32_t> counts;
  // Five states get 1, 2, 3, 1 and 2 pdfs, nine in all.
  for (uint32_t s = 0; s < num_states; ++s) counts.push_back(1 + s % 3);
  // The duration form has a single count for all states, so these pdfs cannot follow the varying
  // counts.
  FillPool(1, std::vector<uint32_t>(num_states, 4), pools->mutable_duration());
  FillPool(5, counts, pools->mutable_cepstra());
  FillPool(2, counts, pools->mutable_mixed_excitation());
  FillPool(4, {3}, pools->mutable_supra_segmental());
  FillF0Pool(gtd ? 3 : 1, counts, pools->mutable_f0());
  // Filling the pools directly bypasses what Load records. Without this last step the set would
  // save a state count of 0 and compare with stale dimensions.
  pools->UpdateDimensions(num_states, gtd);
}

TEST(PdfPoolsTest, StandardSetsRoundTrip) {
  for (bool gtd : {false, true}) {
    StandardPdfPools pools;
    FillStandardSet(5, gtd, &pools);
    StoredFile file;
    file.SetBytes(SavedPools(pools, true, true, gtd));
    for (ReadKind kind : kAllKinds) {
      auto f = file.Open(kind);
      StandardPdfPools loaded;
      ASSERT_TRUE(loaded.Load(f.get(), true, true, gtd)) << gtd << KindName(kind);
      // Nothing may be left over, including the padding after the last pool.
      EXPECT_EQ(f->Tell(), f->length());
      EXPECT_TRUE(loaded.IsEquivalent(pools, 0));
      // A GTD pool has three dimensions of its own, but the set reports one F0 stream for it.
      EXPECT_EQ(loaded.f0_dimension(), gtd ? 1u : 1u);
      EXPECT_EQ(loaded.cepstral_dimension(), 5u);
      // IsEquivalent does not look at the supra-segmental pool, so it gets a check of its own.
      EXPECT_EQ(loaded.supra_segmental().num_states(), 1u);
      EXPECT_EQ(loaded.f0().pdf(4, 1).voiced, pools.f0().pdf(4, 1).voiced);
    }
  }
}

TEST(PdfPoolsTest, EmptySetLoads) {
  StandardPdfPools pools;
  const std::string bytes = SavedPools(pools, false, false, false);
  // The four zeros are the state count, the pdf count of the duration pool, and the dimensions of
  // the cepstral and F0 pools. With no states there are no per-state counts.
  EXPECT_EQ(bytes, Bytes<int32_t>({0, 0, 0, 0}));
  StoredFile file;
  file.SetBytes(bytes);
  StandardPdfPools loaded;
  ASSERT_TRUE(loaded.Load(file.Open(ReadKind::kPlain).get(), false, false, false));
  EXPECT_EQ(loaded.num_states(), 0u);
  file.SetBytes(Bytes<int32_t>({-1}));
  // A negative state count is refused before any pool is read.
  EXPECT_FALSE(loaded.Load(file.Open(ReadKind::kPlain).get(), false, false, false));
}

// A compressed set made from a standard one: every pool keeps its records
// 4-byte aligned, and the set is used in place from a mapped file.
TEST(PdfPoolsTest, LosslessSetFromAMappedFile) {
  StandardPdfPools standard;
  FillStandardSet(5, false, &standard);
  LosslessPdfPools pools;
  ASSERT_TRUE(pools.mutable_duration()->CompressFrom(standard.duration()));
  ASSERT_TRUE(pools.mutable_cepstra()->CompressFrom(standard.cepstra()));
  ASSERT_TRUE(pools.mutable_mixed_excitation()->CompressFrom(standard.mixed_excitation()));
  ASSERT_TRUE(pools.mutable_supra_segmental()->CompressFrom(standard.supra_segmental()));
  ASSERT_TRUE(pools.mutable_f0()->CompressFrom(standard.f0()));
  // The pools were compressed one at a time, so the set has not yet learned its state count or
  // dimensions.
  pools.UpdateDimensions(5, false);
  StoredFile file;
  file.SetBytes(SavedPools(pools, true, true, false));
  EXPECT_EQ(file.Bytes().size() % 4, 0u);
  std::unique_ptr<FileResource> plain = file.Open(ReadKind::kPlain);
  LosslessPdfPools copied;
  ASSERT_TRUE(copied.Load(plain.get(), true, true, false));
  // Both sets own their memory, which lets the comparison get as far as the values.
  EXPECT_TRUE(copied.IsEquivalent(pools, 0));
  for (ReadKind kind : {ReadKind::kMapped, ReadKind::kMemory}) {
    auto f = file.Open(kind);
    LosslessPdfPools mapped;
    ASSERT_TRUE(mapped.Load(f.get(), true, true, false)) << KindName(kind);
    // The set begins with a 4-byte state count and every pool is padded, so each record starts on
    // a 4-byte boundary and can be used in place.
    EXPECT_FALSE(mapped.cepstra().owns_data());
    EXPECT_FALSE(mapped.f0().pool().owns_data());
    EXPECT_EQ(mapped.cepstra().pdf(3, 0)[4].mean, standard.cepstra().pdf(3, 0)[4].mean);
    ScopedSonelLog log;
    // State count and dimensions agree; the first pool compared, the durations, already differs in
    // ownership.
    EXPECT_FALSE(mapped.IsEquivalent(copied, 0));
    EXPECT_TRUE(log.Has("Memory owner mismatch!"));
  }
  ScopedSonelLog log;
  testing_util::ExpectEveryTruncationFails(
      &file, [](FileResource* f) { return LosslessPdfPools().Load(f, true, true, false); },
      "lossless set");
}

TEST(PdfPoolsTest, SetComparisonAndLoadMessages) {
  StandardPdfPools a, b;
  FillStandardSet(5, false, &a);
  FillStandardSet(3, false, &b);
  ScopedSonelLog log;
  // The state count is compared before the pools, which would differ too.
  EXPECT_FALSE(a.IsEquivalent(b, 0));
  EXPECT_TRUE(log.Has("Different number of states: (this 5) vs (other 3)"));
  // Refilling replaces the old states, so afterwards the sets differ only in the F0 mean changed
  // next.
  FillStandardSet(5, false, &b);
  (*b.mutable_f0()->mutable_states())[0][0].dimensions[0].mean += 1;
  EXPECT_FALSE(a.IsEquivalent(b, 0));
  EXPECT_TRUE(log.Has("F0 differs"));

  StoredFile file;
  std::string bytes = SavedPools(a, true, false, false);
  // Keeps the state count, the whole duration pool (a count and 20 Gaussians) and the first 8
  // bytes of the cepstral pool. The durations still load, so the failure falls on the cepstra.
  file.SetBytes(bytes.substr(0, 4 + 4 + 20 * 8 + 8));
  StandardPdfPools loaded;
  EXPECT_FALSE(loaded.Load(file.Open(ReadKind::kPlain).get(), true, false, false));
  EXPECT_TRUE(log.Has("hmm: Failed to load cepstra PDFs"));
}

TEST(PdfPoolsTest, QuantizedSetLogsEncodedSizes) {
  Quantized16PdfPools pools;
  QuantizedF0PdfPool<uint16_t> f0;
  FillQuantized<uint16_t>(1, {1, 1, 1}, pools.mutable_f0());
  pools.UpdateDimensions(3, false);
  // Empty duration and cepstral pools of three states.
  for (auto* pool : {pools.mutable_duration(), pools.mutable_cepstra()}) {
    ASSERT_TRUE(pool->Assign(1, {0, 0, 0}, {{}, {}, {}}, std::vector<float>(256),
                             std::vector<float>(256)));
  }
  // The log must be captured before saving, as the size lines are written by Save.
  ScopedSonelLog log;
  StoredFile file;
  file.SetBytes(SavedPools(pools, false, false, false));
  // Three states without pdfs take 2 + 6 bytes, already a multiple of 4, and the two codebooks of
  // 256 floats add 2048.
  EXPECT_TRUE(log.Has("[pdf pool]\tEncoded in 2056 bytes."));
  EXPECT_TRUE(log.Has("[pdf pool]\t(F0 pdf) Encoded in"));
  Quantized16PdfPools loaded;
  auto f = file.Open(ReadKind::kMapped);
  ASSERT_TRUE(loaded.Load(f.get(), false, false, false));
  EXPECT_EQ(f->Tell(), f->length());
  // FillQuantized makes pdfs with an even index voiced, so pdf 0 of the last state is voiced.
  EXPECT_EQ(loaded.f0().voiced(2, 0), true);
}

}  // namespace
}  // namespace hmm
}  // namespace sonel
}  // namespace speech
