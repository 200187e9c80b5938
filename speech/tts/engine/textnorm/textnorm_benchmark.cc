// The token text format both ways.
//
// Serializing: a Date with four fields (24 orders) and a Money with an
// amount and a currency under "WShort" factorization, written as the byte
// acceptor of all their renderings, against the baseline of one rendering:
// protobuf's single-line printer and OpenFst's string compiler. The
// acceptor's states and arcs are reported as counters.
//
// Parsing: the path of a tokenizer output of 100 tokens (each reading its
// input bytes) read into an utterance, against protobuf's text parser
// reading the same token text into a LinguisticStructure.
#include <string>

#include "benchmark/benchmark.h"
#include "google/protobuf/text_format.h"
#include "speech/portable/compat/openfst.h"
#include "speech/tts/engine/pipeline/resources/proto_data_file.h"
#include "speech/tts/engine/textnorm/protobuf_parser.h"
#include "speech/tts/engine/textnorm/protobuf_serializer.h"
#include "speech/tts/public/semiotic_classes.pb.h"

namespace speech {
namespace tts {
namespace {

Date MakeDate() {
  Date date;
  date.set_weekday("tuesday");
  date.set_day("14");
  date.set_month("march");
  date.set_year("1984");
  return date;
}

Money MakeMoney() {
  Money money;
  money.mutable_amount()->set_integer_part("1234");
  money.mutable_amount()->set_fractional_part("56");
  money.set_currency("usd");
  return money;
}

void Serialize(benchmark::State& state, const google::protobuf::Message& message,
               unsigned bits) {
  nlp_fst::StdVectorFst fst;
  for (auto _ : state) {
    ProtobufSerializer(&message, &fst, bits).SerializeToFst();
    benchmark::DoNotOptimize(fst.NumStates());
  }
  size_t arcs = 0;
  for (int s = 0; s < fst.NumStates(); ++s) arcs += fst.NumArcs(s);
  state.counters["states"] = fst.NumStates();
  state.counters["arcs"] = arcs;
}

void OneRendering(benchmark::State& state, const google::protobuf::Message& message) {
  nlp_fst::StringCompiler<nlp_fst::StdArc> compiler(nlp_fst::TokenType::BYTE);
  nlp_fst::StdVectorFst fst;
  for (auto _ : state) {
    const std::string text = PrintToString(message, true, false);
    compiler(text, &fst);
    benchmark::DoNotOptimize(fst.NumStates());
  }
  state.counters["states"] = fst.NumStates();
}

void BM_SerializeDate(benchmark::State& state) { Serialize(state, MakeDate(), 0); }
void BM_SerializeDateBaseline(benchmark::State& state) { OneRendering(state, MakeDate()); }
void BM_SerializeMoneyWShort(benchmark::State& state) {
  Serialize(state, MakeMoney(), FactorNumbers::ScaleBits("WShort"));
}
void BM_SerializeMoneyBaseline(benchmark::State& state) { OneRendering(state, MakeMoney()); }
BENCHMARK(BM_SerializeDate);
BENCHMARK(BM_SerializeDateBaseline);
BENCHMARK(BM_SerializeMoneyWShort);
BENCHMARK(BM_SerializeMoneyBaseline);

constexpr int kTokens = 100;

// The token text and its path: every token's input bytes are read inside
// its braces, the space between tokens after its closing brace.
void MakeTokens(std::string* text, nlp_fst::StdVectorFst* path) {
  text->clear();
  path->DeleteStates();
  int state = path->AddState();
  path->SetStart(state);
  auto arc = [&](int ilabel, int olabel) {
    const int next = path->AddState();
    path->AddArc(state, nlp_fst::StdArc(ilabel, olabel, 0, next));
    state = next;
  };
  for (int i = 0; i < kTokens; ++i) {
    const std::string word = i % 5 == 4 ? std::to_string(1900 + i) : "word" + std::to_string(i);
    const std::string token = i % 5 == 4 ? "tokens { cardinal { integer: \"" + word + "\" } } "
                                         : "tokens { name: \"" + word + "\" } ";
    *text += token;
    for (char c : word) arc(static_cast<unsigned char>(c), 0);
    for (char c : token) arc(0, static_cast<unsigned char>(c));
    arc(' ', 0);
  }
  path->SetFinal(state, 0);
}

void BM_ParseTokens(benchmark::State& state) {
  std::string text;
  nlp_fst::StdVectorFst path;
  MakeTokens(&text, &path);
  for (auto _ : state) {
    Utterance utterance;
    ProtobufParser parser(&path);
    if (!parser.ParseTokensFromFST(&utterance, true, true)) state.SkipWithError("parse failed");
    benchmark::DoNotOptimize(utterance.linguistic().tokens_size());
  }
}

void BM_ParseTokensBaseline(benchmark::State& state) {
  std::string text;
  nlp_fst::StdVectorFst path;
  MakeTokens(&text, &path);
  for (auto _ : state) {
    LinguisticStructure structure;
    if (!google::protobuf::TextFormat::ParseFromString(text, &structure)) {
      state.SkipWithError("parse failed");
    }
    benchmark::DoNotOptimize(structure.tokens_size());
  }
}
BENCHMARK(BM_ParseTokens);
BENCHMARK(BM_ParseTokensBaseline);

}  // namespace
}  // namespace tts
}  // namespace speech
