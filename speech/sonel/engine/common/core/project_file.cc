/*
 * Keeps a table of named values and turns the ones that name files into paths and opened
 * resources. Load fills map_ from a resource, while prefix_ is kept apart and is applied when a
 * path is built, so the prefix may be set before or after loading. Lookups test for the key first,
 * then go through StringValue, which rejects values that are not strings.
 */
#include "speech/sonel/engine/common/core/project_file.h"

#include "file/file.h"
#include "speech/sonel/engine/common/core/logger.h"

namespace speech {
namespace sonel {
namespace {

// A path on the file system that is no regular file (a device, a pipe, a
// directory): reading it as a data file could take for ever. Paths that
// do not exist there (Android assets, files a factory makes up) pass.
bool IsNoDataFile(const std::string& path) {
  return !path.empty() && file::Exists(path) && !file::IsRegularFile(path);
}

}  // namespace

bool ProjectFile::Load(tts::FileResource* resource) {
  // Clearing comes before both early returns, so a null or refused resource leaves no old
  // definitions behind.
  map_.Clear();
  if (resource == nullptr) return true;
  if (IsNoDataFile(resource->filename())) {
    SONEL_ERROR("Project file \"%s\" is not a regular file", resource->filename().c_str());
    return false;
  }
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

// The key must be present, because the result of GetVal is dereferenced untested; get, get_full
// and Open check for that first.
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

// An empty result is not proof of a missing key: a stored "@" also resolves to the empty string.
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

// Uses contains rather than check, so an absent name gives a warning and not an error. A path that
// does not exist passes the file test and is left to Get.
bool ProjectFile::Open(tts::FileResource* resource, const std::string& name,
                       tts::FileResource::Hint hint) const {
  if (!contains(name)) {
    SONEL_WARN("Project file could not find the resource named \"%s\"", name.c_str());
    return false;
  }
  const std::string* value = StringValue(name);
  if (value == nullptr) return false;
  const std::string path = add_prefix(*value);
  if (IsNoDataFile(path)) {
    SONEL_ERROR("Project file resource \"%s\" (\"%s\") is not a regular file", name.c_str(),
                path.c_str());
    return false;
  }
  return resource->Get(path, tts::FileResource::READ, hint);
}

}  // namespace sonel
}  // namespace speech
