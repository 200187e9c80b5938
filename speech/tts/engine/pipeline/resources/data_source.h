// DataSource: opens the data file that a DataSourceParams names, relative to
// the engine's search path, from the application's assets when the host
// installed an asset manager and from the file system otherwise:
//
//   asset manager  type    resource
//   set            FILE    AndroidAssetFileResource
//   set            MEMORY  AndroidAssetMemoryFileResource
//   none           FILE    SimpleFileResource
//   none           MEMORY  MmapFileResource
//
// The path is joined to the search path with file::JoinPath
// and is not confined to it: paths come from the pipeline definition, which
// is the application's own configuration, and may reach shared data beside
// the search path ("../common/x"). In asset mode the asset manager only
// knows names inside the package. A file from the file system with a digest
// beside it (VerifySidecar) must match it.
#ifndef SPEECH_TTS_ENGINE_PIPELINE_RESOURCES_DATA_SOURCE_H_
#define SPEECH_TTS_ENGINE_PIPELINE_RESOURCES_DATA_SOURCE_H_

#include <android/asset_manager.h>

#include <string>

#include "speech/tts/engine/pipeline/core/data_source_params.pb.h"
#include "speech/tts/engine/pipeline/resources/file_resource.h"

namespace speech {
namespace tts {

class DataSource {
 public:
  // The asset manager of the host application, or null: data files then
  // come from the file system. Process-wide, set and cleared by the Java
  // entry points while no pipeline is being built; not locked.
  static AAssetManager* android_assets_manager_;

  // The open data file, positioned at 0 and owned by the caller; null after
  // ERROR lines ("No path specified for data resource!", or the reason (the
  // resource's own, or that the path is a directory) and "Failed to open
  // data resource from "<full path>""), also when the file does not match
  // the digest beside it.
  static FileResource* Create(const std::string& search_path,
                              const DataSourceParams& params);
};

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_PIPELINE_RESOURCES_DATA_SOURCE_H_
