// Fuzzes the training pairs' reader: any NNDataUtteranceRawProto decodes or
// is refused without a crash, and a decoded one encodes back to the same
// vectors.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/fuzzing/fuzz_support.h"
#include "tools/lstm_trainer/training_data.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzing::SilenceLogs();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  speech::sonel::nn::NNDataUtteranceRawProto raw;
  if (!raw.ParseFromArray(data, static_cast<int>(size))) return 0;
  lstm_trainer::Sequence sequence;
  std::string error;
  if (!lstm_trainer::DecodeSequence(raw, &sequence, &error)) return 0;
  const speech::sonel::nn::NNDataUtteranceRawProto again = lstm_trainer::EncodeSequence(sequence);
  if (again.input() != raw.input() || again.output() != raw.output() ||
      again.num_frames() != raw.num_frames()) {
    std::abort();
  }
  return 0;
}
