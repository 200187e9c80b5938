// mirel::InputStream: the pull stream every processing stage is.
//
// A stage derives from InputStream, reads from the source it was connected
// to and returns what it made, one object per Read:
//
//   Read(&object) -> success and an object; END_OF_STREAM when there are no
//                    more (a normal end); any other code is an error.
//
// The pipeline builder makes a stream by class name, sets its name and
// resource manager, calls Init with its merged parameters, then Connect()s it
// to its source (a reader split from the source's Tee, so several streams can
// read one source). A stream owns its Tee; readers of the tee keep the source
// alive until the last of them is gone.
#ifndef SPEECH_MIREL3_CORE_INPUT_STREAM_H_
#define SPEECH_MIREL3_CORE_INPUT_STREAM_H_

#include <memory>
#include <string>

#include "base/res.h"
#include "speech/mirel3/core/object.h"

namespace mirel {

class Params;
class ResourceManager;
class Tee;

class InputStream : public Object {
 public:
  InputStream() = default;
  // Drops the tee (ResetConnections).
  ~InputStream() override;
  InputStream(const InputStream&) = delete;
  InputStream& operator=(const InputStream&) = delete;

  // Reads the stream's parameters. Default: success.
  virtual Res Init(const Params& params);
  // One object into *out, END_OF_STREAM, or an error. Default: END_OF_STREAM.
  virtual Res Read(std::shared_ptr<const Object>* out);
  // Default: success.
  virtual Res Close();
  // Default: success.
  virtual Res Shutdown();
  // Default: cancels the stream's tee when it has one (its readers then
  // return STREAM_CANCELED); success.
  virtual Res Cancel();
  // Takes `source` as the stream to read from. Default: STREAM_NOT_CONNECTABLE.
  virtual Res Connect(std::shared_ptr<InputStream> source);

  // Deletes the tee. Its readers must all be gone (a fatal check otherwise).
  void ResetConnections();

  const std::string& name() const { return name_; }
  void set_name(const std::string& name) { name_ = name; }
  // The pipeline's resources (not owned); null until the builder sets them.
  const ResourceManager* resource_manager() const { return resource_manager_; }
  void set_resource_manager(const ResourceManager* manager) { resource_manager_ = manager; }
  // The stream's tee, null until the first connection took it as a source.
  Tee* tee() const { return tee_; }

 private:
  friend Res Connect(std::shared_ptr<InputStream> from, std::shared_ptr<InputStream> to);

  const ResourceManager* resource_manager_ = nullptr;
  Tee* tee_ = nullptr;
  std::string name_;
};

// Makes `to` read the whole sequence of `from`: gives `from` a tee on its
// first connection, then hands `to` a new reader split from it (to->Connect).
// Returns what to->Connect returns.
Res Connect(std::shared_ptr<InputStream> from, std::shared_ptr<InputStream> to);

}  // namespace mirel

#endif  // SPEECH_MIREL3_CORE_INPUT_STREAM_H_
