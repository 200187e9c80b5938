// lstm_to_cpu_chain: writes the CPU-chain (`lstm` package) model of a
// chain-shaped layer-graph (`lstm_portable`) model.
//
//   lstm_to_cpu_chain IN OUT
//
// IN (binary or text) must be one input layer, LSTM layers one after the
// other and one linear output layer, with biases (cpu_chain_conversion.h);
// any other architecture is refused with the reason. The converted model
// must pass the CPU network's checking build before OUT (binary) is
// written, through a temporary file renamed on success.
// Exit status 0 on success, 1 after an error message.
#include <cstdio>
#include <string>

#include "base/commandlineflags.h"
#include "file/file.h"
#include "speech/lstm/lstm_network_cpu.h"
#include "speech/tts/engine/neural_network/lstm_model_file.h"
#include "speech/tts/engine/pipeline/resources/proto_data_file.h"
#include "tools/lstm_to_cpu_chain/cpu_chain_conversion.h"

namespace {

int Fail(const std::string& message) {
  std::fprintf(stderr, "lstm_to_cpu_chain: %s\n", message.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  static const char kUsage[] = "usage: lstm_to_cpu_chain IN OUT\n";
  if (base::HelpRequested(argc, argv)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc != 3 || argv[1][0] == '-' || argv[2][0] == '-') {
    std::fputs(kUsage, stderr);
    return 1;
  }
  const std::string in = argv[1], out = argv[2];
  std::string bytes, error;
  file::BoundedReadError read_error;
  if (!file::ReadBoundedFile(in, speech::tts::kMaxProtoDataFileBytes, &bytes, &read_error)) {
    return Fail("cannot read " + in);
  }
  speech::tts::LstmModelFile model;
  if (!speech::tts::ReadLstmModelFile(bytes, &model, &error)) return Fail(in + ": " + error);
  if (!model.parsed_portable) return Fail(in + ": not an lstm_portable model");
  lstm::SerializedModel chain;
  if (!lstm_to_cpu_chain::ConvertToCpuChain(model.portable, &chain, &error)) {
    return Fail(in + ": " + error);
  }
  portable_lstm::LstmNetworkCpu check(1, 1);
  if (!check.InitChecked(chain)) {
    return Fail(in + ": the CPU network refuses the converted model (see the lines above)");
  }
  if (!speech::tts::WriteLstmModelFile(chain, speech::tts::LstmModelEncoding::kBinary, &bytes,
                                       &error)) {
    return Fail(error);
  }
  if (!file::ReplaceFileContents(out, bytes)) return Fail("cannot write " + out);
  return 0;
}
