// Fuzzes the LSTM model files: any input read under both packages, binary
// or text, writes back in binary to bytes that read to the same bytes
// again; with nothing unknown to the package, the text the writer accepts
// to write reads back (as readers read it, binary first) to the same bytes;
// and every parsed model can be described.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "base/fuzzing/fuzz_support.h"
#include "speech/tts/engine/neural_network/lstm_model_file.h"

namespace {

using speech::tts::LstmModelEncoding;
using speech::tts::LstmModelFile;
using speech::tts::LstmPackage;

void Check(bool condition) {
  if (!condition) std::abort();
}

void RoundTrip(const LstmModelFile& file, LstmPackage package) {
  const google::protobuf::Message& model = file.Model(package);
  std::string binary, error;
  Check(speech::tts::WriteLstmModelFile(model, LstmModelEncoding::kBinary, &binary, &error));
  LstmModelFile again;
  Check(speech::tts::ReadLstmModelFile(binary, &again, &error));
  std::string binary_again;
  Check(speech::tts::WriteLstmModelFile(again.Model(package), LstmModelEncoding::kBinary,
                                        &binary_again, &error));
  Check(binary_again == binary);
  if (!file.FitsPackage(package)) return;
  std::string text;
  // The writer may refuse text (it would read back otherwise); what it
  // writes must read back.
  if (!speech::tts::WriteLstmModelFile(model, LstmModelEncoding::kText, &text, &error)) return;
  std::unique_ptr<google::protobuf::Message> from_text(model.New());
  LstmModelEncoding encoding;
  Check(speech::tts::ParseLstmModel(text, from_text.get(), &encoding));
  std::string binary_from_text;
  Check(speech::tts::WriteLstmModelFile(*from_text, LstmModelEncoding::kBinary,
                                        &binary_from_text, &error));
  Check(binary_from_text == binary);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzing::SilenceLogs();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  LstmModelFile file;
  std::string error;
  if (!speech::tts::ReadLstmModelFile(bytes, &file, &error)) return 0;
  if (file.parsed_lstm) {
    RoundTrip(file, LstmPackage::kLstm);
    speech::tts::DescribeLstmModel(file.lstm);
  }
  if (file.parsed_portable) {
    RoundTrip(file, LstmPackage::kLstmPortable);
    speech::tts::DescribeLstmModel(file.portable);
  }
  return 0;
}
