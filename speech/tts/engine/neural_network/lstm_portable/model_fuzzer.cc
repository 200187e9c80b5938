// Fuzzes the parameter store's reading of LSTM model files: the input parsed
// as a SerializedModel (binary, then text) and built into a Model; every
// matrix of a built model is then written back and rebuilt.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include <google/protobuf/text_format.h>

#include "base/fuzzing/fuzz_support.h"
#include "speech/tts/engine/neural_network/lstm_portable/model.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzing::SilenceLogs();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  lstm_portable::SerializedModel file;
  if (!file.ParseFromString(bytes) &&
      !google::protobuf::TextFormat::ParseFromString(bytes, &file)) {
    return 0;
  }
  std::unique_ptr<lstm_portable::Model> model =
      lstm_portable::BuildModelFromSerialized(file);
  if (model == nullptr) return 0;
  lstm_portable::SerializedModel written;
  for (const auto& stored : file.parameters().weight_matrix()) {
    if (model->HasParam(stored.name())) {
      model->SerializeParameter(stored.name(), written.mutable_parameters());
    }
  }
  std::unique_ptr<lstm_portable::Model> again =
      lstm_portable::BuildModelFromSerialized(written);
  if (again == nullptr) __builtin_trap();
  for (const auto& stored : written.parameters().weight_matrix()) {
    const lstm_portable::Matrix& a = again->const_param(stored.name());
    const lstm_portable::Matrix& b = model->const_param(stored.name());
    if (a.rows() != b.rows() || a.cols() != b.cols() ||
        (a.size() > 0 && std::memcmp(a.data(), b.data(), sizeof(float) * a.size()) != 0)) {
      __builtin_trap();
    }
  }
  return 0;
}
