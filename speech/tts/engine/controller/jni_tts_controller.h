// The engine's Java entry points: the six natives of
// com.norvik.speech.tts.engine.AbstractTtsController (exported under their
// JNI names; the library has no JNI_OnLoad) and the controller type they
// create. Handles are native addresses in Java longs, 0 for none; a handle
// that this library did not hand out, or that was already released, is
// refused like 0. Every failure is an ERROR line and a neutral Java result
// (false, 0 or null); the natives leave no Java exception pending.
#ifndef SPEECH_TTS_ENGINE_CONTROLLER_JNI_TTS_CONTROLLER_H_
#define SPEECH_TTS_ENGINE_CONTROLLER_JNI_TTS_CONTROLLER_H_

#include <jni.h>

#include "speech/tts/engine/controller/tts_controller.h"

namespace speech {
namespace tts {

// The controller that jniConstruct makes.
class JniTtsController : public TtsController {
 public:
  ~JniTtsController() override = default;
};

// Takes the native asset manager from the field "mAssetManager"
// ("Landroid/content/res/AssetManager;") of the Java controller object for
// every later data file (null: the file system). False, the asset manager
// unchanged, after "Controller class is missing required mAssetManager
// field!" when the field does not exist (the lookup's exception is cleared).
bool SetAndroidAssetsManager(JNIEnv* env, jobject controller);

}  // namespace tts
}  // namespace speech

extern "C" {

JNIEXPORT jlong JNICALL Java_com_norvik_speech_tts_engine_AbstractTtsController_jniConstruct(
    JNIEnv* env, jobject thiz);
JNIEXPORT jboolean JNICALL Java_com_norvik_speech_tts_engine_AbstractTtsController_jniInit(
    JNIEnv* env, jobject thiz, jlong controller, jstring pipeline, jstring search_path);
JNIEXPORT jlong JNICALL
Java_com_norvik_speech_tts_engine_AbstractTtsController_jniSyncSetupBuffered(
    JNIEnv* env, jobject thiz, jlong controller, jbyteArray sentence, jbyteArray options);
JNIEXPORT jbyteArray JNICALL
Java_com_norvik_speech_tts_engine_AbstractTtsController_jniSyncReadBuffered(
    JNIEnv* env, jobject thiz, jlong controller, jlong state);
JNIEXPORT void JNICALL
Java_com_norvik_speech_tts_engine_AbstractTtsController_jniSyncFinalizeBuffered(
    JNIEnv* env, jobject thiz, jlong state);
JNIEXPORT void JNICALL Java_com_norvik_speech_tts_engine_AbstractTtsController_jniDelete(
    JNIEnv* env, jobject thiz, jlong controller);

}  // extern "C"

#endif  // SPEECH_TTS_ENGINE_CONTROLLER_JNI_TTS_CONTROLLER_H_
