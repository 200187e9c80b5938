// mirel::ObjectRegistry: class name -> factory, filled while the library
// loads, so that pipeline definitions can name streams and resource builders
// by class name.
//
// Registering a class is one line at the end of its source file, at
// namespace scope inside the class's own namespace:
//
//   namespace speech {
//   namespace tts {
//   ...
//   REGISTER_CLASS(TokenizeStream);
//   }  // namespace tts
//   }  // namespace speech
//
// The class must derive from mirel::Object (through InputStream,
// OutputStream, ResourceBuilder, ...) and have a default constructor; it is
// registered under its own unqualified name ("TokenizeStream"), and removed
// again when the library unloads. A name registered twice stops the process
// at load with "Check failed: <the registering expression>Duplicate class
// registration: <name>".
//
// The framework makes objects with the typed Create, which also checks the
// kind:
//
//   InputStream* stream = nullptr;
//   Res r = ObjectRegistry::Create<InputStream>("TokenizeStream", &stream);
//   // UNREGISTERED_CLASS: no such name; CLASS_TYPE_MISMATCH: not an
//   // InputStream (nothing survives). On success the caller owns *stream.
#ifndef SPEECH_MIREL3_CORE_OBJECT_REGISTRY_H_
#define SPEECH_MIREL3_CORE_OBJECT_REGISTRY_H_

#include <map>
#include <string>
#include <typeinfo>

#include "base/res.h"
#include "speech/mirel3/core/object.h"
#include "speech/mirel3/core/singleton.h"
#include "speech/mirel3/core/status_codes.h"
#include "speech/portable/compat/logging.h"

namespace mirel {

class ObjectRegistry {
 public:
  // A function making a new object of one registered class; the caller owns it.
  typedef Object* (*Factory)();
  // The one registry of the process, made on first use.
  typedef speech::SingletonHolder<ObjectRegistry> Instance;

  // Registers X (default constructor) under `name`; false, changing nothing,
  // when the name is taken.
  template <typename X>
  bool RegisterClass(const std::string& name) {
    return factories_.emplace(name, &MakeObject<X>).second;
  }
  // Forgets `name`; nothing happens when it is not registered.
  void UnregisterClass(const std::string& name);
  bool IsRegistered(const std::string& name) const;

  // A new object of the class registered as `name` (names are compared
  // exactly), or null when none is.
  Object* CreateObject(const std::string& name) const;

  // Makes the class registered as `name` and checks that it is a T. On
  // success *out owns the new object. UNREGISTERED_CLASS (and *out null) when
  // the name is unknown; CLASS_TYPE_MISMATCH when the object is not a T: it
  // is deleted then and *out is null.
  template <typename T>
  static Res Create(const std::string& name, T** out);

 private:
  template <typename X>
  static Object* MakeObject() {
    return new X();
  }
  static Res Unregistered(const std::string& name);
  static Res TypeMismatch(const char* type_name);

  std::map<std::string, Factory> factories_;
};

template <typename T>
Res ObjectRegistry::Create(const std::string& name, T** out) {
  Object* object = Instance::get()->CreateObject(name);
  if (object == nullptr) {
    *out = nullptr;
    return Unregistered(name);
  }
  *out = dynamic_cast<T*>(object);
  if (*out == nullptr) {
    delete object;
    return TypeMismatch(typeid(T).name());
  }
  return Res(0);
}

// Holds one registration for the life of the library: the registration
// itself is made by REGISTER_CLASS (so that a duplicate's fatal line quotes
// the statement); the destructor removes the name at unload.
template <typename X>
class ClassRegistrar {
 public:
  ClassRegistrar(const char* name, bool /*registered*/) : name_(name) {}
  ~ClassRegistrar() { ObjectRegistry::Instance::get()->UnregisterClass(name_); }
  ClassRegistrar(const ClassRegistrar&) = delete;
  ClassRegistrar& operator=(const ClassRegistrar&) = delete;

 private:
  const char* name_;
};

}  // namespace mirel

// Registers class X under the name "X"; see the top of this file.
#define REGISTER_CLASS(X)                                                     \
  static const ::mirel::ClassRegistrar<X> X##_mirel_class_registrar(          \
      #X, (CHECK(mirel::ObjectRegistry::Instance::get()->RegisterClass<X>( #X)) \
               << "Duplicate class registration: " << #X,                     \
           true))

#endif  // SPEECH_MIREL3_CORE_OBJECT_REGISTRY_H_
