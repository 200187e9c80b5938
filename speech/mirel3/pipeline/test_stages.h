// Stages and builders for the framework's own tests, registered only in the
// test binary of this directory. Objects are testing::NumberObjects.
//
//   TestLabelStream:   appends "/" + its label to each number's trail; the
//                      label is voice_params_ref of its ResourceReferenceParams
//                      (any string parameter would do).
//   TestFailingInitStream: Init fails with INVALID_PARAMETER.
//   TestRecordingOutputStream: records "<name>:<value>" of each write (and
//                      "<name>:closed") in a shared journal; fails writes
//                      once it has taken `fail_after` objects (lexicon_ref).
//   Builders (class words): "TestParams" stores its own Params as a
//   mirel::Params; "TestText" stores DataSourceParams.path as a std::string
//   ("missing" fails with FILE_NOT_FOUND, honouring skip_file_not_found and
//   prefetch); "TestFailing" fails; "TestTracer" stores a
//   TracerStreamBuilder whose streams journal "trace:<from>-><to>:<value>";
//   session word "TestParams" stores its merged Params.
#ifndef SPEECH_MIREL3_PIPELINE_TEST_STAGES_H_
#define SPEECH_MIREL3_PIPELINE_TEST_STAGES_H_

#include <memory>
#include <string>
#include <vector>

#include "base/res.h"
#include "speech/mirel3/core/input_stream.h"
#include "speech/mirel3/core/mutex.h"
#include "speech/mirel3/core/params.pb.h"

namespace mirel {
namespace testing {

// What the recording streams saw, in order, from any thread.
std::vector<std::string> Journal();
void ClearJournal();
void AddToJournal(const std::string& entry);

class TestLabelStream : public InputStream {
 public:
  Res Init(const Params& params) override;
  Res Read(std::shared_ptr<const Object>* out) override;
  Res Connect(std::shared_ptr<InputStream> source) override;
  // The merged parameters Init received.
  const Params& init_params() const { return params_; }

 private:
  Params params_;
  std::string label_;
  std::shared_ptr<InputStream> source_;
};

}  // namespace testing
}  // namespace mirel

#endif  // SPEECH_MIREL3_PIPELINE_TEST_STAGES_H_
