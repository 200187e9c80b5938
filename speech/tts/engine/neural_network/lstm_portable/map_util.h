// Keyed-container and pointer checks of the layer-graph code. Each failure is
// a fatal check: "Check failed: " and the checked expression, then the text
// ("Map key not found: ", "duplicate key: ") with nothing between them.
#ifndef SPEECH_TTS_ENGINE_NEURAL_NETWORK_LSTM_PORTABLE_MAP_UTIL_H_
#define SPEECH_TTS_ENGINE_NEURAL_NETWORK_LSTM_PORTABLE_MAP_UTIL_H_

#include "speech/portable/compat/logging.h"

namespace lstm_portable {
namespace internal {

// The value stored under `key`; a missing key ends the process.
template <typename Collection, typename Key>
auto& FindOrDie(Collection& collection, const Key& key) {
  auto it = collection.find(key);
  CHECK(it != collection.end()) << "Map key not found: " << key;
  return it->second;
}

// Inserts (key, data); a key already present ends the process.
template <typename Collection, typename Key, typename Data>
void InsertOrDie(Collection* collection, const Key& key, const Data& data) {
  if (!collection->emplace(key, data).second) {
    LOG(FATAL) << "Check failed: InsertIfNotPresent(collection, key, data)"
               << "duplicate key: " << key;
  }
}

// `pointer`, which must not be null; a null pointer ends the process with a
// line naming the call site and `names`.
template <typename T>
T* CheckNotNull(const char* file, int line, const char* names, T* pointer) {
  if (pointer == nullptr) {
    LOG(FATAL) << "File: " << file << " line: " << line << " names: " << names;
  }
  return pointer;
}

}  // namespace internal
}  // namespace lstm_portable

#endif  // SPEECH_TTS_ENGINE_NEURAL_NETWORK_LSTM_PORTABLE_MAP_UTIL_H_
