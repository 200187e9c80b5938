// Fuzzes the conversion: any layer-graph model file converts or is refused
// without a crash, and what converts goes through the CPU network's
// checking build without ending the process.
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/fuzzing/fuzz_support.h"
#include "speech/lstm/lstm_network_cpu.h"
#include "speech/tts/engine/neural_network/lstm_model_file.h"
#include "tools/lstm_to_cpu_chain/cpu_chain_conversion.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzing::SilenceLogs();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  speech::tts::LstmModelFile file;
  std::string error;
  if (!speech::tts::ReadLstmModelFile(bytes, &file, &error) || !file.parsed_portable) return 0;
  lstm::SerializedModel chain;
  if (!lstm_to_cpu_chain::ConvertToCpuChain(file.portable, &chain, &error)) return 0;
  portable_lstm::LstmNetworkCpu network(1, 1);
  network.InitChecked(chain);
  return 0;
}
