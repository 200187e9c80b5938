#include "speech/tts/engine/pipeline/resources/data_source.h"

#include "file/file.h"
#include "file/path.h"
#include "speech/portable/compat/logging.h"
#include "speech/tts/engine/pipeline/resources/android_asset_file_resource.h"
#include "speech/tts/engine/pipeline/resources/android_asset_memory_file_resource.h"
#include "speech/tts/engine/pipeline/resources/mmap_file_resource.h"
#include "speech/tts/engine/pipeline/resources/simple_file_resource.h"

namespace speech {
namespace tts {
namespace {

// A closed resource of the kind for `type`; null for a type outside the
// enumeration.
FileResource* MakeResource(AAssetManager* assets,
                           DataSourceParams::Type type) {
  switch (type) {
    case DataSourceParams::FILE:
      if (assets != nullptr) return new AndroidAssetFileResource(assets);
      return new SimpleFileResource;
    case DataSourceParams::MEMORY:
      if (assets != nullptr) return new AndroidAssetMemoryFileResource(assets);
      return new MmapFileResource;
  }
  return nullptr;
}

}  // namespace

AAssetManager* DataSource::android_assets_manager_ = nullptr;

FileResource* DataSource::Create(const std::string& search_path,
                                 const DataSourceParams& params) {
  if (!params.has_path() || params.path().empty()) {
    LOG(ERROR) << "No path specified for data resource!";
    return nullptr;
  }
  FileResource* resource = MakeResource(android_assets_manager_, params.type());
  const std::string full_path = file::JoinPath(search_path, params.path());
  if (resource == nullptr) {
    LOG(ERROR) << "Failed to open data source from \"" << full_path
               << "\" of type \"" << static_cast<int>(params.type()) << "\"";
    return nullptr;
  }
  LOG(INFO) << "Opening data source \"" << full_path
            << "\" (as: " << DataSourceParams::Type_Name(params.type())
            << ") ...";
  // A stdio file opens a directory and reads it as an empty file of endless
  // length, and a device (/dev/zero) as endless data or none at all: either
  // would load as an empty message or never end. Only regular files (links
  // to them included) are data.
  bool opened;
  if (android_assets_manager_ == nullptr && file::IsDirectory(full_path)) {
    LOG(ERROR) << "Data source \"" << full_path << "\" is a directory";
    opened = false;
  } else if (android_assets_manager_ == nullptr && file::Exists(full_path) &&
             !file::IsRegularFile(full_path)) {
    LOG(ERROR) << "Data source \"" << full_path << "\" is not a regular file";
    opened = false;
  } else {
    opened = resource->Get(full_path, FileResource::READ,
                           FileResource::DEFAULT_HINT);
  }
  if (!opened) {
    LOG(ERROR) << "Failed to open data resource from \"" << full_path << "\"";
    delete resource;
    return nullptr;
  }
  // A digest beside the file (written by the tool that made it) must match;
  // assets carry none that is looked for.
  if (android_assets_manager_ == nullptr && !VerifySidecar(resource, full_path)) {
    LOG(ERROR) << "Failed to open data resource from \"" << full_path << "\"";
    delete resource;
    return nullptr;
  }
  return resource;
}

}  // namespace tts
}  // namespace speech
