// speech::sonel::FileResourceFactoryBase: how the engine core makes the file
// resources through which it reads a voice project's data files. The
// synthesizer facade and the module runner hold two factories (one for
// plain data files, one for files used in memory) and never know which
// FileResource implementation they get:
//
//   std::unique_ptr<tts::FileResource> file(factory->Create());
//   if (!file->Get(path, tts::FileResource::READ, tts::FileResource::DEFAULT_HINT)) ...
//
// Implementations: PlainFileResourceFactory (stdio files, also writable) and
// MmapFileResourceFactory (read-only memory mappings).
#ifndef SPEECH_TTS_ENGINE_PIPELINE_RESOURCES_FILE_RESOURCE_FACTORY_H_
#define SPEECH_TTS_ENGINE_PIPELINE_RESOURCES_FILE_RESOURCE_FACTORY_H_

#include "speech/tts/engine/pipeline/resources/file_resource.h"

namespace speech {
namespace sonel {

class FileResourceFactoryBase {
 public:
  FileResourceFactoryBase() = default;
  FileResourceFactoryBase(const FileResourceFactoryBase&) = delete;
  FileResourceFactoryBase& operator=(const FileResourceFactoryBase&) = delete;
  virtual ~FileResourceFactoryBase() = default;

  // A new file resource with nothing open, owned by the caller; never null.
  virtual tts::FileResource* Create() const = 0;
};

// Makes tts::SimpleFileResource objects.
class PlainFileResourceFactory : public FileResourceFactoryBase {
 public:
  tts::FileResource* Create() const override;
};

// Makes tts::MmapFileResource objects; their Get maps the whole file.
class MmapFileResourceFactory : public FileResourceFactoryBase {
 public:
  tts::FileResource* Create() const override;
};

}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_PIPELINE_RESOURCES_FILE_RESOURCE_FACTORY_H_
