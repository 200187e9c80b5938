// mirel::OutputStream: a stream that accepts objects pushed into it. A
// pipeline thread drains one input stream into the output streams connected
// to it (Init once, Write per object, Close at the end). Every operation
// defaults to success.
#ifndef SPEECH_MIREL3_CORE_OUTPUT_STREAM_H_
#define SPEECH_MIREL3_CORE_OUTPUT_STREAM_H_

#include <memory>
#include <string>

#include "base/res.h"
#include "speech/mirel3/core/object.h"

namespace mirel {

class Params;
class ResourceManager;

class OutputStream : public Object {
 public:
  OutputStream() = default;
  ~OutputStream() override = default;
  OutputStream(const OutputStream&) = delete;
  OutputStream& operator=(const OutputStream&) = delete;

  virtual Res Init(const Params& params);
  virtual Res Write(std::shared_ptr<const Object> object);
  virtual Res Close();

  const std::string& name() const { return name_; }
  void set_name(const std::string& name) { name_ = name; }
  // The pipeline's resources (not owned); null until the builder sets them.
  const ResourceManager* resource_manager() const { return resource_manager_; }
  void set_resource_manager(const ResourceManager* manager) { resource_manager_ = manager; }

 private:
  const ResourceManager* resource_manager_ = nullptr;
  std::string name_;
};

}  // namespace mirel

#endif  // SPEECH_MIREL3_CORE_OUTPUT_STREAM_H_
