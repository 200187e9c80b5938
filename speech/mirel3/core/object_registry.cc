/*
 * Looks up factories by exact name and builds the two error statuses that the Create template
 * returns.
 */
#include "speech/mirel3/core/object_registry.h"

namespace mirel {

void ObjectRegistry::UnregisterClass(const std::string& name) { factories_.erase(name); }

bool ObjectRegistry::IsRegistered(const std::string& name) const {
  return factories_.count(name) != 0;
}

Object* ObjectRegistry::CreateObject(const std::string& name) const {
  auto it = factories_.find(name);
  if (it == factories_.end()) return nullptr;
  // Each call runs the factory again, so two calls give two separate objects.
  return it->second();
}

Res ObjectRegistry::Unregistered(const std::string& name) {
  return Res(UNREGISTERED_CLASS,
             "Attempt to instantiate unregistered class '" + name +
                 "'.  Verify that this class is linked into the binary and registered using "
                 "the REGISTER_CLASS macro.");
}

// The name comes from typeid of the requested type, not from the registered class that was made.
Res ObjectRegistry::TypeMismatch(const char* type_name) {
  return Res(CLASS_TYPE_MISMATCH,
             std::string("Type mismatch when instantiating registered class ") + type_name);
}

}  // namespace mirel
