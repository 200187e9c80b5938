/*
 * Each Create only constructs a closed resource on the heap and passes it to the caller, who must
 * delete it and open it with Get.
 */
#include "speech/tts/engine/pipeline/resources/file_resource_factory.h"

#include "speech/tts/engine/pipeline/resources/mmap_file_resource.h"
#include "speech/tts/engine/pipeline/resources/simple_file_resource.h"

namespace speech {
namespace sonel {

tts::FileResource* PlainFileResourceFactory::Create() const {
  return new tts::SimpleFileResource;
}

tts::FileResource* MmapFileResourceFactory::Create() const { return new tts::MmapFileResource; }

}  // namespace sonel
}  // namespace speech
