// Handles handed to Java: native addresses in a Java long. The address is
// widened without sign (a 32-bit target's upper-half addresses stay
// positive), and a long that no address of this process can have (on a
// 32-bit target, one above 32 bits) maps to null instead of to the address
// in its low bits.
#ifndef SPEECH_TTS_ENGINE_CONTROLLER_JNI_HANDLES_H_
#define SPEECH_TTS_ENGINE_CONTROLLER_JNI_HANDLES_H_

#include <jni.h>

#include <cstdint>

namespace speech {
namespace tts {

// The handle of `pointer`: its address; 0 for null.
inline jlong HandleOf(const void* pointer) {
  return static_cast<jlong>(reinterpret_cast<uintptr_t>(pointer));
}

// The address `handle` holds; null when no address of this process is it.
inline void* AddressOf(jlong handle) {
  const uintptr_t address = static_cast<uintptr_t>(handle);
  if (static_cast<jlong>(address) != handle) return nullptr;
  return reinterpret_cast<void*>(address);
}

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_CONTROLLER_JNI_HANDLES_H_
