// Fuzzes the checking walk of the CPU network: any input parsed as an `lstm`
// model (binary, then text) is either refused by InitChecked or built into a
// network of two slots and two threads that computes two steps with finite
// inputs without failing.
#include <android/host_log_sink.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "google/protobuf/text_format.h"
#include "speech/lstm/lstm_network_cpu.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const android_host::LogSink quiet =
      android_host::SetLogSink([](const android_host::LogLine&) {});
  (void)quiet;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  lstm::SerializedModel model;
  if (!model.ParseFromString(bytes) &&
      !google::protobuf::TextFormat::ParseFromString(bytes, &model)) {
    return 0;
  }
  portable_lstm::LstmNetworkCpu network(2, 2);
  if (!network.InitChecked(model)) return 0;
  for (int t = 0; t < 2; ++t) {
    network.StartBatch();
    for (int s = 0; s <= t; ++s) {
      float* x = network.GetInputBuffer(s);
      for (int i = 0; i < network.GetInputCount(); ++i) x[i] = 0.25f * (i % 7) - 0.5f;
    }
    network.Compute();
  }
  return 0;
}
