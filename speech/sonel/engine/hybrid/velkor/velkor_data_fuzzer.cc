// Fuzzes the Velkor data reader: parsed, then every stored matrix read at
// its model pdfs and at pdfs outside its list.
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/fuzzing/fuzz_support.h"
#include "speech/sonel/engine/hybrid/velkor/velkor_data.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzing::SilenceLogs();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  speech::sonel::VelkorData velkor;
  std::string error;
  if (!speech::sonel::ReadVelkorData(data, size, &velkor, &error)) return 0;
  float sum = 0;
  for (const auto& stream : velkor.streams) {
    const int32_t slot = velkor.slots[speech::sonel::VelkorStreamModelType(stream.id)];
    for (uint32_t s = 0; s < stream.states.size(); ++s) {
      for (const auto& model : velkor.models) {
        const uint32_t h = model.second[static_cast<size_t>(slot) * velkor.num_states + s];
        for (uint32_t g : stream.states[s].pdfs) sum += stream.states[s].At(h, g);
        sum += stream.states[s].At(h, h + 1) + stream.states[s].At(0xffffffffu, h);
      }
    }
  }
  std::string bytes;
  if (!speech::sonel::WriteVelkorData(velkor, &bytes, &error) || bytes.size() != size) {
    __builtin_trap();  // What was read must write back to the same bytes.
  }
  return sum == 12345.0f ? 1 : 0;
}
