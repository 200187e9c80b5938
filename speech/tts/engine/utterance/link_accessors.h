// Link accessors: how every stage reads and writes the index links of tokens,
// words, syllables, phonemes, specifications and acoustic frames.
//
// The templates work on any message with a `links` field of type
// speech::tts::Links. An absent link reads as -1; an item whose `links`
// message is absent reads as having no links at all. None of them fails.
//
//   if (HasLastChild(word)) last = GetLastChild(word);
//   SetParent(&syllable, GetOwnIndex(word));
#ifndef SPEECH_TTS_ENGINE_UTTERANCE_LINK_ACCESSORS_H_
#define SPEECH_TTS_ENGINE_UTTERANCE_LINK_ACCESSORS_H_

#include <cstdint>

#include "speech/tts/engine/utterance/links.pb.h"

namespace speech {
namespace tts {

// `own_index` when present, else -1.
template <typename T>
int32_t GetOwnIndex(const T& item) {
  return item.links().has_own_index() ? item.links().own_index() : -1;
}

// `parent` when present, else -1.
template <typename T>
int32_t GetParent(const T& item) {
  return item.links().has_parent() ? item.links().parent() : -1;
}

// `first_child` when present, else -1.
template <typename T>
int32_t GetFirstChild(const T& item) {
  return item.links().has_first_child() ? item.links().first_child() : -1;
}

// `last_child` when present, else -1.
template <typename T>
int32_t GetLastChild(const T& item) {
  return item.links().has_last_child() ? item.links().last_child() : -1;
}

// True when `parent` is present, whatever its value.
template <typename T>
bool HasParent(const T& item) {
  return item.links().has_parent();
}

// True when `last_child` is present and not negative.
template <typename T>
bool HasLastChild(const T& item) {
  return item.links().has_last_child() && item.links().last_child() >= 0;
}

// Sets `parent`, creating the `links` message when needed.
template <typename T>
void SetParent(T* item, int32_t index) {
  item->mutable_links()->set_parent(index);
}

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_UTTERANCE_LINK_ACCESSORS_H_
