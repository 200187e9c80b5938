// Speed of the number writers, parsers, StrCat and splitting, each beside
// the plain C or std:: way of doing the same in one run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "strings/numbers.h"
#include "strings/split.h"
#include "strings/strcat.h"
#include "strings/stringpiece.h"

namespace {

// The loop body is what gets timed. DoNotOptimize makes the result count as used; without it the
// compiler could drop the call.
void BM_FastInt32ToBufferLeft(benchmark::State& state) {
  char buf[kFastToBufferSize];
  int32_t i = 123456789;
  for (auto _ : state) {
    benchmark::DoNotOptimize(FastInt32ToBufferLeft(i, buf));
    i += 7919;
  }
}
BENCHMARK(BM_FastInt32ToBufferLeft);

// Keep the start value and the step equal to those of BM_FastInt32ToBufferLeft, or the two times
// cannot be compared.
void BM_Baseline_SnprintfInt32(benchmark::State& state) {
  char buf[kFastToBufferSize];
  int32_t i = 123456789;
  for (auto _ : state) {
    benchmark::DoNotOptimize(snprintf(buf, sizeof(buf), "%d", i));
    i += 7919;
  }
}
BENCHMARK(BM_Baseline_SnprintfInt32);

void BM_DoubleToBuffer(benchmark::State& state) {
  char buf[kFastToBufferSize];
  double d = 0.1;
  for (auto _ : state) {
    benchmark::DoNotOptimize(DoubleToBuffer(d, buf));
    d *= 1.0001;
  }
}
BENCHMARK(BM_DoubleToBuffer);

void BM_Baseline_SnprintfDouble17g(benchmark::State& state) {
  char buf[kFastToBufferSize];
  double d = 0.1;
  for (auto _ : state) {
    // 17 significant digits are enough to read any double back exactly.
    benchmark::DoNotOptimize(snprintf(buf, sizeof(buf), "%.17g", d));
    d *= 1.0001;
  }
}
BENCHMARK(BM_Baseline_SnprintfDouble17g);

void BM_SafeStrto32Base(benchmark::State& state) {
  const std::string text = " 1234567 ";
  int32_t value;
  for (auto _ : state) {
    benchmark::DoNotOptimize(safe_strto32_base(text, &value, 10));
  }
}
BENCHMARK(BM_SafeStrto32Base);

void BM_Baseline_Strtol(benchmark::State& state) {
  const std::string text = " 1234567 ";
  char* end;
  for (auto _ : state) {
    // strtol skips the leading space and stops at the trailing one, leaving `end` there.
    benchmark::DoNotOptimize(strtol(text.c_str(), &end, 10));
  }
}
BENCHMARK(BM_Baseline_Strtol);

void BM_StrCat(benchmark::State& state) {
  const std::string name = "voice";
  for (auto _ : state) {
    benchmark::DoNotOptimize(StrCat(name, "_", 42, ".", 1.5f, "/", 987654321));
  }
}
BENCHMARK(BM_StrCat);

void BM_Baseline_Ostringstream(benchmark::State& state) {
  const std::string name = "voice";
  for (auto _ : state) {
    // The stream is built inside the loop, so its construction is part of the measured cost of
    // making one string.
    std::ostringstream out;
    out << name << "_" << 42 << "." << 1.5f << "/" << 987654321;
    benchmark::DoNotOptimize(out.str());
  }
}
BENCHMARK(BM_Baseline_Ostringstream);

// Builds "field0," to "field63,", 502 bytes with a comma after the last field too.
std::string CsvLine() {
  std::string line;
  for (int i = 0; i < 64; ++i) line += "field" + std::to_string(i) + ",";
  return line;
}

void BM_SplitStringUsing(benchmark::State& state) {
  const std::string line = CsvLine();
  for (auto _ : state) {
    // A new vector for each round, so its growth is timed here and in the getline version alike.
    std::vector<std::string> pieces;
    SplitStringUsing(line, ",", &pieces);
    benchmark::DoNotOptimize(pieces.data());
  }
}
BENCHMARK(BM_SplitStringUsing);

void BM_Baseline_Getline(benchmark::State& state) {
  const std::string line = CsvLine();
  for (auto _ : state) {
    std::vector<std::string> pieces;
    std::istringstream in(line);
    std::string piece;
    while (std::getline(in, piece, ',')) {
      // getline returns an empty piece between two adjacent commas, and this test drops it. The
      // comma at the end of the line yields no extra piece, so 64 remain.
      if (!piece.empty()) pieces.push_back(piece);
    }
    benchmark::DoNotOptimize(pieces.data());
  }
}
BENCHMARK(BM_Baseline_Getline);

void BM_FindFirstOf(benchmark::State& state) {
  // The only byte from the set is the last one, at index 1000, so each search has to pass over the
  // whole text.
  const std::string text = std::string(1000, 'a') + ";";
  // Views `text` without owning it, so `text` must stay alive and unchanged during the loop.
  const StringPiece piece(text);
  for (auto _ : state) {
    benchmark::DoNotOptimize(piece.find_first_of(",;:|"));
  }
}
BENCHMARK(BM_FindFirstOf);

void BM_Baseline_StdFindFirstOf(benchmark::State& state) {
  const std::string text = std::string(1000, 'a') + ";";
  for (auto _ : state) {
    benchmark::DoNotOptimize(text.find_first_of(",;:|"));
  }
}
BENCHMARK(BM_Baseline_StdFindFirstOf);

}  // namespace
