/*
 * Lets Java drive a synthesis controller through handles that are native addresses. Java
 * constructs a controller, initialises it with a pipeline definition, sets up a request, reads
 * serialized events from it one call at a time, finalizes the request and at last deletes the
 * controller. A process-wide registry records which controllers and requests are open, and the
 * natives that take a handle look it up there before using the address. Failures come back as 0,
 * false or null with the reason mostly in the log, and exceptions raised by the JNI calls in the
 * helpers are cleared so that Java does not see them.
 */
#include "speech/tts/engine/controller/jni_tts_controller.h"

#include <android/asset_manager_jni.h>

#include <cstdint>
#include <exception>
#include <map>
#include <mutex>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "google/protobuf/text_format.h"
#include "speech/mirel3/pipeline/pipeline.pb.h"
#include "speech/portable/compat/logging.h"
#include "speech/tts/engine/controller/jni_handles.h"
#include "speech/tts/engine/controller/jni_utils.h"
#include "speech/tts/engine/controller/log_handlers.h"
#include "speech/tts/engine/pipeline/resources/data_source.h"

namespace speech {
namespace tts {
namespace {

// Matched exactly, with one space and nothing in front: "say { text: ..." counts as text format,
// while "say{" or a leading blank makes it ordinary text to speak.
constexpr char kSayPrefix[] = "say {";

// The controllers and request states handed to Java and not yet released,
// each state with its controller, so that a stale or foreign handle is
// refused instead of dereferenced.
class LiveHandles {
 public:
  void AddController(JniTtsController* controller) {
    std::lock_guard<std::mutex> lock(mutex_);
    controllers_.insert(controller);
  }
  bool HasController(jlong handle) {
    std::lock_guard<std::mutex> lock(mutex_);
    // The address is only compared, never followed, so any number may be passed in. One that
    // cannot be an address here becomes null, which is not in the set because only constructed
    // controllers are added.
    return controllers_.count(ToController(handle)) != 0;
  }
  // Forgets the controller and hands back its states that are still open.
  std::vector<TtsController::State*> RemoveController(JniTtsController* controller) {
    // Both tables change under one lock, so no other thread sees the controller gone with its
    // requests still listed. With requests A and C of this controller and B of another, A and C
    // are returned and B stays. The caller has to finalize what it receives, since nothing else
    // tracks it any more.
    std::lock_guard<std::mutex> lock(mutex_);
    controllers_.erase(controller);
    std::vector<TtsController::State*> open;
    for (auto it = states_.begin(); it != states_.end();) {
      if (it->second == controller) {
        open.push_back(it->first);
        it = states_.erase(it);
      } else {
        ++it;
      }
    }
    return open;
  }
  void AddState(TtsController::State* state, JniTtsController* controller) {
    std::lock_guard<std::mutex> lock(mutex_);
    states_[state] = controller;
  }
  // True when `state` is open (and, for a non-null controller, belongs to it).
  bool HasState(jlong state, jlong controller) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = states_.find(ToState(state));
    // A request of another live controller is refused as well, so an event is not read through the
    // wrong owner.
    return it != states_.end() && (controller == 0 || it->second == ToController(controller));
  }
  bool RemoveState(TtsController::State* state) {
    std::lock_guard<std::mutex> lock(mutex_);
    // The erase succeeds once per registered request, so finalizing the same handle a second time
    // reports false instead of releasing the state twice.
    return states_.erase(state) != 0;
  }

  static JniTtsController* ToController(jlong handle) {
    return static_cast<JniTtsController*>(AddressOf(handle));
  }
  static TtsController::State* ToState(jlong handle) {
    return static_cast<TtsController::State*>(AddressOf(handle));
  }

 private:
  // Held only while the tables are looked up or changed, not during synthesis, so a long read does
  // not block other requests. Java therefore has to keep jniDelete and finalizing from overlapping
  // a read on the same handle.
  std::mutex mutex_;
  std::set<JniTtsController*> controllers_;
  std::map<TtsController::State*, JniTtsController*> states_;
};

LiveHandles& Handles() {
  // Allocated once and never freed, so the registry still exists for calls that arrive while
  // static objects are being destroyed at exit.
  static LiveHandles* handles = new LiveHandles();
  return *handles;
}

// The open controller behind `handle`, or null after an ERROR line.
JniTtsController* LiveController(jlong handle) {
  if (handle == 0 || !Handles().HasController(handle)) {
    LOG(ERROR) << "Invalid controller handle";
    return nullptr;
  }
  return LiveHandles::ToController(handle);
}

// Records the calling thread's environment for the Java string normaliser.
bool RecordEnvironment(JNIEnv* env) {
  // A JNIEnv is valid only on its own thread and Java may call from a different one each time, so
  // the natives that can reach the normaliser repeat this on entry.
  if (!JniUtils::Initialize(env, true)) {
    LOG(ERROR) << "jni: Failed to update JVM instance";
    return false;
  }
  return true;
}

// The characters of a Java string in modified UTF-8, up to its NUL.
bool StringChars(JNIEnv* env, jstring text, std::string* out) {
  if (text == nullptr) return false;
  const char* chars = env->GetStringUTFChars(text, nullptr);
  if (chars == nullptr) {
    // A failed call leaves an exception pending, and most JNI functions must not be called until
    // it is cleared.
    env->ExceptionClear();
    return false;
  }
  out->assign(chars);
  env->ReleaseStringUTFChars(text, chars);
  return true;
}

// The bytes of a Java byte array.
bool ArrayBytes(JNIEnv* env, jbyteArray array, std::string* out) {
  if (array == nullptr) return false;
  const jsize length = env->GetArrayLength(array);
  // Resizing also drops what an earlier call left in the string. An empty array gives an empty
  // string and counts as success.
  out->resize(length);
  if (length > 0) {
    env->GetByteArrayRegion(array, 0, length, reinterpret_cast<jbyte*>(&(*out)[0]));
    if (env->ExceptionCheck()) {
      env->ExceptionClear();
      return false;
    }
  }
  return true;
}

// Runs the body of a native: a C++ exception (running out of memory above
// all) must never reach the Java VM, which would end the host, so it is
// logged and the native's failure value returned.
template <typename Result, typename Body>
Result Guarded(const char* native, Result failure, Body body) {
  // Result is deduced from the failure value, which is why callers pass jlong{0} or a typed null
  // rather than a bare 0 or nullptr. Natives returning void use a bool that is thrown away.
  try {
    return body();
  } catch (const std::bad_alloc&) {
    LOG(ERROR) << native << ": out of memory";
  } catch (const std::exception& e) {
    LOG(ERROR) << native << ": " << e.what();
  } catch (...) {
    LOG(ERROR) << native << ": unknown exception";
  }
  return failure;
}

// A request whose one say item holds a whole sentence in text format.
void ReadTextFormRequest(Sentence* sentence) {
  if (sentence->say_size() != 1 || !sentence->say(0).has_text()) return;
  const std::string& text = sentence->say(0).text();
  // sizeof counts the closing NUL, so 5 characters are compared; a shorter text cannot match.
  if (text.compare(0, sizeof(kSayPrefix) - 1, kSayPrefix) != 0) return;
  Sentence replacement;
  // Parsing goes into a separate message because the text belongs to the sentence being replaced.
  // If it fails, the request stays as it was and the text is spoken literally.
  if (google::protobuf::TextFormat::ParseFromString(text, &replacement)) {
    sentence->Swap(&replacement);
  }
}

}  // namespace

// Stores the asset manager found in the Java object's mAssetManager field in a static of
// DataSource, so it is shared by the whole process and the latest call wins. A null field is valid
// and clears the pointer; false means the field could not be looked up, and the pointer is then
// unchanged.
bool SetAndroidAssetsManager(JNIEnv* env, jobject controller) {
  if (env == nullptr || controller == nullptr) return false;
  jclass type = env->GetObjectClass(controller);
  if (type == nullptr) return false;
  jfieldID field = env->GetFieldID(type, "mAssetManager", "Landroid/content/res/AssetManager;");
  env->DeleteLocalRef(type);
  if (field == nullptr) {
    // Java would otherwise receive the lookup's exception instead of the
    // controller handle, and the controller would leak.
    env->ExceptionClear();
    LOG(ERROR) << "Controller class is missing required mAssetManager field!";
    return false;
  }
  jobject manager = env->GetObjectField(controller, field);
  if (manager == nullptr) {
    DataSource::android_assets_manager_ = nullptr;
  } else {
    // The native pointer does not keep the Java object alive. Once the local reference is gone,
    // the mAssetManager field has to go on holding it.
    DataSource::android_assets_manager_ = AAssetManager_fromJava(env, manager);
    env->DeleteLocalRef(manager);
  }
  return true;
}

}  // namespace tts
}  // namespace speech

using speech::tts::DataSource;
using speech::tts::Handles;
using speech::tts::JniTtsController;
using speech::tts::LiveHandles;
using speech::tts::ReadStatus;
using speech::tts::Sentence;
using speech::tts::SessionParams;
using speech::tts::TtsController;
using speech::tts::TtsControllerEvent;

extern "C" {

JNIEXPORT jlong JNICALL Java_com_norvik_speech_tts_engine_AbstractTtsController_jniConstruct(
    JNIEnv* env, jobject thiz) {
  return speech::tts::Guarded("jniConstruct", jlong{0}, [&]() -> jlong {
    JniTtsController* controller = new JniTtsController();
    speech::tts::InstallLogHandlers();
    // The result is not checked: a controller whose class lacks the field still gets a handle,
    // with the error only in the log.
    speech::tts::SetAndroidAssetsManager(env, thiz);
    Handles().AddController(controller);
    return speech::tts::HandleOf(controller);
  });
}

JNIEXPORT jboolean JNICALL Java_com_norvik_speech_tts_engine_AbstractTtsController_jniInit(
    JNIEnv* env, jobject /*thiz*/, jlong controller, jstring pipeline, jstring search_path) {
  return speech::tts::Guarded("jniInit", static_cast<jboolean>(JNI_FALSE), [&]() -> jboolean {
    if (!speech::tts::RecordEnvironment(env)) return JNI_FALSE;
    JniTtsController* owner = speech::tts::LiveController(controller);
    if (owner == nullptr) return JNI_FALSE;
    std::string definition_text;
    if (!speech::tts::StringChars(env, pipeline, &definition_text)) {
      LOG(ERROR) << "Invalid pipeline definition string";
      return JNI_FALSE;
    }
    std::string path;
    if (!speech::tts::StringChars(env, search_path, &path)) {
      LOG(ERROR) << "Invalid search path string";
      return JNI_FALSE;
    }
    mirel::PipelineDef definition;
    // Binary is tried first, then text format on the same characters.
    if (!definition.ParseFromString(definition_text) &&
        !google::protobuf::TextFormat::ParseFromString(definition_text, &definition)) {
      LOG(ERROR) << "Failed parsing proto - not binary or text!";
      return JNI_FALSE;
    }
    // A controller that fails here stays registered, so its handle is still accepted and still has
    // to be passed to jniDelete.
    if (!owner->Init(definition, path)) {
      LOG(ERROR) << "Failed to initialize controller!";
      return JNI_FALSE;
    }
    return JNI_TRUE;
  });
}

JNIEXPORT jlong JNICALL
Java_com_norvik_speech_tts_engine_AbstractTtsController_jniSyncSetupBuffered(
    JNIEnv* env, jobject /*thiz*/, jlong controller, jbyteArray sentence_bytes,
    jbyteArray options_bytes) {
  return speech::tts::Guarded("jniSyncSetupBuffered", jlong{0}, [&]() -> jlong {
    if (!speech::tts::RecordEnvironment(env)) return 0;
    JniTtsController* owner = speech::tts::LiveController(controller);
    if (owner == nullptr) return 0;
    std::string bytes;
    Sentence sentence;
    if (!speech::tts::ArrayBytes(env, sentence_bytes, &bytes) ||
        !sentence.ParseFromString(bytes)) {
      LOG(ERROR) << "Invalid sentence proto";
      return 0;
    }
    speech::tts::ReadTextFormRequest(&sentence);
    SessionParams options;
    // The buffer that held the sentence is reused, which works because the sentence has already
    // been parsed out of it.
    if (!speech::tts::ArrayBytes(env, options_bytes, &bytes) || !options.ParseFromString(bytes)) {
      LOG(ERROR) << "Invalid session params";
      return 0;
    }
    TtsController::State* state = owner->SyncSetupBuffered(sentence, options);
    if (state == nullptr) {
      LOG(ERROR) << "Failed to initialize synthesis";
      return 0;
    }
    // Registered before Java learns the handle, as reading and finalizing both refuse a state that
    // is not in the table.
    Handles().AddState(state, owner);
    return speech::tts::HandleOf(state);
  });
}

JNIEXPORT jbyteArray JNICALL
Java_com_norvik_speech_tts_engine_AbstractTtsController_jniSyncReadBuffered(
    JNIEnv* env, jobject /*thiz*/, jlong controller, jlong state) {
  const jbyteArray failure = nullptr;
  return speech::tts::Guarded("jniSyncReadBuffered", failure, [&]() -> jbyteArray {
    if (!speech::tts::RecordEnvironment(env)) return nullptr;
    JniTtsController* owner = speech::tts::LiveController(controller);
    if (owner == nullptr) return nullptr;
    if (state == 0 || !Handles().HasState(state, controller)) {
      LOG(ERROR) << "Invalid state handle";
      return nullptr;
    }
    TtsControllerEvent event;
    const ReadStatus status = owner->SyncReadBuffered(LiveHandles::ToState(state), &event);
    // Only an error becomes null without a log line here; with any other status the event is still
    // serialized and returned.
    if (status == speech::tts::READ_STATUS_ERROR) return nullptr;
    // An event missing a required field (from a faulty stage) cannot be
    // serialized: the protobuf library would end the process over it.
    std::string serialized;
    if (!event.IsInitialized() || !event.SerializeToString(&serialized)) {
      LOG(ERROR) << "Failed to serialize result";
      if (!event.IsInitialized()) {
        LOG(ERROR) << "Missing required fields: " << event.InitializationErrorString();
      }
      return nullptr;
    }
    const jsize length = static_cast<jsize>(serialized.size());
    jbyteArray result = env->NewByteArray(length);
    if (result == nullptr) {
      env->ExceptionClear();
      LOG(ERROR) << "Failed to allocate output buffer";
      return nullptr;
    }
    env->SetByteArrayRegion(result, 0, length,
                            reinterpret_cast<const jbyte*>(serialized.data()));
    if (env->ExceptionCheck()) {
      env->ExceptionClear();
      LOG(ERROR) << "Failed to extract bytes";
      env->DeleteLocalRef(result);
      return nullptr;
    }
    return result;
  });
}

JNIEXPORT void JNICALL
Java_com_norvik_speech_tts_engine_AbstractTtsController_jniSyncFinalizeBuffered(
    JNIEnv* env, jobject /*thiz*/, jlong state) {
  speech::tts::Guarded("jniSyncFinalizeBuffered", true, [&]() -> bool {
    if (!speech::tts::RecordEnvironment(env)) return false;
    TtsController::State* open = LiveHandles::ToState(state);
    // Taking the state out of the table is also the check that it was open, so two calls with one
    // handle cannot both go on to finalize it.
    if (state == 0 || !Handles().RemoveState(open)) {
      LOG(ERROR) << "Invalid state handle";
      return false;
    }
    TtsController::SyncFinalizeBuffered(open);
    return true;
  });
}

JNIEXPORT void JNICALL Java_com_norvik_speech_tts_engine_AbstractTtsController_jniDelete(
    JNIEnv* /*env*/, jobject /*thiz*/, jlong controller) {
  speech::tts::Guarded("jniDelete", true, [&]() -> bool {
    JniTtsController* owner = speech::tts::LiveController(controller);
    if (owner == nullptr) return false;
    // The order matters: unregistering first makes later calls with these handles fail, then the
    // open requests are finalized, and only then is the controller deleted.
    const std::vector<TtsController::State*> open = Handles().RemoveController(owner);
    if (!open.empty()) {
      // They read the controller's resources: they cannot outlive it.
      LOG(WARNING) << "Finalizing " << open.size() << " request(s) left open";
      for (TtsController::State* state : open) TtsController::SyncFinalizeBuffered(state);
    }
    DataSource::android_assets_manager_ = nullptr;
    delete owner;
    return true;
  });
}

}  // extern "C"
