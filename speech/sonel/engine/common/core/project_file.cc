#include "speech/sonel/engine/common/core/project_file.h"

#include "speech/sonel/engine/common/core/logger.h"

namespace speech {
namespace sonel {

bool ProjectFile::Load(tts::FileResource* resource) {
  map_.Clear();
  if (resource == nullptr) return true;
  resource->rewind();
  return map_.Load(resource);
}

void ProjectFile::set_prefix(const std::string& prefix) {
  prefix_ = prefix.empty() ? std::string() : prefix + "/";
}

std::string ProjectFile::add_prefix(const std::string& name) const {
  if (!name.empty() && name[0] == '@') return name.substr(1);
  return prefix_ + name;
}

bool ProjectFile::contains(const std::string& key) const { return map_.contains(key); }

bool ProjectFile::check(const std::string& key) const {
  if (contains(key)) return true;
  SONEL_ERROR("Project file does not contain a definition for \"%s\"", key.c_str());
  return false;
}

const std::string* ProjectFile::StringValue(const std::string& key) const {
  const std::string* value = map_.GetVal(key)->string_value();
  if (value == nullptr) {
    SONEL_ERROR("Project file value of \"%s\" is not a string", key.c_str());
  }
  return value;
}

const char* ProjectFile::get(const char* key) const {
  if (!check(key)) return nullptr;
  const std::string* value = StringValue(key);
  return value == nullptr ? nullptr : value->c_str();
}

std::string ProjectFile::get_full(const std::string& key) const {
  if (!check(key)) return std::string();
  const std::string* value = StringValue(key);
  return value == nullptr ? std::string() : add_prefix(*value);
}

void ProjectFile::set(const std::string& key, const std::string& value) {
  map_.set_val(key, new Val(value));
}

void ProjectFile::Remove(const std::string& key) {
  if (!map_.contains(key)) {
    SONEL_ERROR("Can't delete nonexistent key %s from ProjectFile.", key.c_str());
    return;
  }
  map_.Erase(key);
}

bool ProjectFile::Open(tts::FileResource* resource, const std::string& name,
                       tts::FileResource::Hint hint) const {
  if (!contains(name)) {
    SONEL_WARN("Project file could not find the resource named \"%s\"", name.c_str());
    return false;
  }
  const std::string* value = StringValue(name);
  if (value == nullptr) return false;
  return resource->Get(add_prefix(*value), tts::FileResource::READ, hint);
}

}  // namespace sonel
}  // namespace speech
