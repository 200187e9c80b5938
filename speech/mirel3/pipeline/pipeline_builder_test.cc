/*
 * Builds small pipelines from protobuf text snippets, pulls numbered objects through them and
 * compares what arrives, or which status comes back, with exact expectations. Helper functions
 * compose the stream and connect entries, and the fixture loads the global resources, builds a
 * pipeline over them and keeps both for inspection. A typical test builds first, then attaches a
 * number source to the stream "input", then reads a named stream to its end. Label streams leave a
 * trail in the debug text, so "0/a/b" means object 0 passed a and then b. The journal used by two
 * of the tests is state outside the fixture and is cleared before use.
 */
#include "speech/mirel3/pipeline/pipeline_builder.h"

#include <android/host_log_sink.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "google/protobuf/text_format.h"
#include "google/protobuf/util/message_differencer.h"
#include "gtest/gtest.h"
#include "speech/mirel3/core/status_codes.h"
#include "speech/mirel3/core/tee.h"
#include "speech/mirel3/core/testing/number_source.h"
#include "speech/mirel3/core/vector_output_stream.h"
#include "speech/mirel3/pipeline/test_stages.h"
#include "speech/mirel3/resource/resource.pb.h"
#include "speech/tts/engine/pipeline/resources/resource_reference_params.pb.h"

namespace mirel {
namespace {

using google::protobuf::util::MessageDifferencer;
using speech::tts::ResourceReferenceParams;
using testing::AsNumber;
using testing::NumberSource;
using testing::TestLabelStream;

// A malformed snippet records a failure that prints the text, yet the function still returns the
// message, because gtest's fatal ASSERT macros cannot be used in a function that returns a value.
PipelineDef Parse(const std::string& text) {
  PipelineDef def;
  EXPECT_TRUE(google::protobuf::TextFormat::ParseFromString(text, &def)) << text;
  return def;
}

// A stream entry of class TestLabelStream with label `label`.
std::string Label(const std::string& name, const std::string& label = "") {
  // The name and label go into single-quoted text-format strings without escaping, so neither may
  // contain a quote or a backslash. An empty label falls back to the stream's name, which is what
  // makes expected trails such as "0/a/b/c" read as the list of streams passed.
  return "stream { name: '" + name + "' classname: 'TestLabelStream' params { " +
         "[speech.tts.ResourceReferenceParams.id] { voice_params_ref: '" +
         (label.empty() ? name : label) + "' } } }\n";
}

std::string Link(const std::string& from, const std::string& to) {
  return "connect { from: '" + from + "' to: '" + to + "' }\n";
}

// This stream adds nothing to the trail, so "input" does not appear in the expected texts. Feed()
// connects its source to this name, so a definition that is to be fed has to include it.
const char kInput[] = "stream { name: 'input' classname: 'CopyStream' }\n";

// `count` streams s1 ... s<count>, each reading from the one before.
std::string Chain(size_t count) {
  std::string text;
  // Chain(3) gives s1, s2, s1 to s2, s3, s2 to s3. Mixing stream and connect entries is harmless,
  // because the builder creates the streams before it makes the first connection. Chain(1) has no
  // connection.
  for (size_t i = 1; i <= count; ++i) {
    text += Label("s" + std::to_string(i));
    if (i > 1) text += Link("s" + std::to_string(i - 1), "s" + std::to_string(i));
  }
  return text;
}


// Request parameters setting voice_params_ref (and nothing when empty).
Params Request(const std::string& voice = "") {
  Params params;
  if (!voice.empty()) params.MutableExtension(ResourceReferenceParams::id)->set_voice_params_ref(voice);
  return params;
}

// gtest makes a new fixture object for each test, so pipelines and resources do not carry over
// between tests. Within one test the fixture may build repeatedly, and each successful load
// replaces the previous pipeline and globals.
class PipelineBuilderTest : public ::testing::Test {
 protected:
  // Loads the global resources of `text` and builds its pipeline.
  Res Build(const std::string& text, const Params& request = Params()) {
    // The parsed definition is kept so that a test can compare stored resources with the entry
    // they came from. Calling BuildDef directly leaves def_ unchanged.
    def_ = Parse(text);
    return BuildDef(def_, request);
  }

  Res BuildDef(const PipelineDef& def, const Params& request = Params()) {
    // The loader hands over ownership through a raw pointer, held locally until the load has
    // succeeded. On a load failure the function returns before touching the members, so an earlier
    // pipeline stays in place.
    ResourceManager* global = nullptr;
    Res res = PipelineBuilder::LoadResources(def, {"/data"}, &global);
    if (!res.ok()) return res;
    // The old pipeline has to go before the old global resources, since its session manager has
    // them as parent. Resetting global_ first would leave that parent pointer dangling while the
    // pipeline is torn down.
    pipeline_.reset();
    global_.reset(global);
    pipeline_.reset(new Pipeline());
    logger_ = std::make_shared<Logger>();
    // A failure here leaves the half-built pipeline in pipeline_, to be dropped by the next build
    // or with the fixture. Tests that expect a failure look just at the returned status.
    return PipelineBuilder::BuildPipeline(pipeline_.get(), def, request, global_.get(), logger_);
  }

  // Connects a source of `count` numbers to the stream "input".
  std::shared_ptr<NumberSource> Feed(int count) {
    // The source is attached after the build, so it is not one of the definition's streams and
    // does not count towards the chain depth. The returned pointer lets a test check how often the
    // source was read.
    auto source = std::make_shared<NumberSource>(count);
    EXPECT_EQ(pipeline_->ConnectInput(source, "input").code(), 0);
    return source;
  }

  std::shared_ptr<InputStream> Stream(const std::string& name) {
    std::shared_ptr<InputStream> stream;
    EXPECT_EQ(pipeline_->GetInputStream(name, &stream).code(), 0) << name;
    return stream;
  }

  // Reads `name` to its end: the debug text ("<value><trail>") of each
  // object; the final status in *end.
  std::vector<std::string> ReadAll(const std::string& name, Res* end, int limit = 1 << 30) {
    std::shared_ptr<InputStream> stream = Stream(name);
    std::vector<std::string> read;
    // The limit is tested before each read, so a limit of 1 makes one Read call and leaves the
    // next object for a later call on the same stream. When the limit ends the loop, *end is not
    // written and keeps its earlier value.
    while (static_cast<int>(read.size()) < limit) {
      std::shared_ptr<const Object> object;
      Res res = stream->Read(&object);
      if (!res.ok()) {
        *end = res;
        break;
      }
      read.push_back(AsNumber(object)->DebugString());
    }
    return read;
  }

  PipelineDef def_;
  // Members are destroyed in reverse order of declaration, so this one must stay declared above
  // pipeline_.
  std::unique_ptr<ResourceManager> global_;
  std::unique_ptr<Pipeline> pipeline_;  // destroyed before the global resources
  std::shared_ptr<Logger> logger_;
};

TEST_F(PipelineBuilderTest, PullsThroughAChain) {
  ASSERT_EQ(Build(std::string(kInput) + Label("a") + Label("b") + Label("c") + Link("input", "a") +
                  Link("a", "b") + Link("b", "c"))
                .code(),
            0);
  auto source = Feed(3);
  Res end;
  // Three objects cost the source four reads, the fourth reporting the end. The second ReadAll
  // gets END_OF_STREAM again while the count stays at 4, so a finished chain does not go back to
  // its source.
  EXPECT_EQ(ReadAll("c", &end), (std::vector<std::string>{"0/a/b/c", "1/a/b/c", "2/a/b/c"}));
  EXPECT_EQ(end.code(), END_OF_STREAM);
  EXPECT_EQ(ReadAll("c", &end), std::vector<std::string>());
  EXPECT_EQ(end.code(), END_OF_STREAM);
  EXPECT_EQ(source->reads(), 4);
}

TEST_F(PipelineBuilderTest, ChainOfTheLongestAcceptedDepthReads) {
  // The bound counts "input" too: 255 label streams plus "input" make 256, and the builder refuses
  // a chain only when its depth is greater than 256. The link to s1 may follow the chain's own
  // links because depth is measured after the last connection.
  ASSERT_EQ(Build(std::string(kInput) + Chain(PipelineBuilder::kMaxStreamChainDepth - 1) +
                  Link("input", "s1"))
                .code(),
            0);
  Feed(1);
  Res end;
  EXPECT_EQ(ReadAll("s" + std::to_string(PipelineBuilder::kMaxStreamChainDepth - 1), &end).size(),
            1u);
  EXPECT_EQ(end.code(), END_OF_STREAM);
}

TEST_F(PipelineBuilderTest, TeeReadersKeepTheirOwnPositions) {
  ASSERT_EQ(Build(std::string(kInput) + Label("a") + Label("x") + Label("y") + Label("z") +
                  Link("input", "a") + Link("a", "x") + Link("a", "y") + Link("a", "z"))
                .code(),
            0);
  auto source = Feed(4);
  Tee* tee = Stream("a")->tee();
  ASSERT_NE(tee, nullptr);
  // Each of the three connections leaving "a" adds one reader to its tee.
  EXPECT_EQ(tee->SiblingCount(), 3);
  Res end;
  // This read stops at its limit, which leaves y standing on object 1 while x runs ahead to the
  // end. The objects x pulls must then be kept for the slower readers.
  EXPECT_EQ(ReadAll("y", &end, 1), (std::vector<std::string>{"0/a/y"}));
  EXPECT_EQ(ReadAll("x", &end), (std::vector<std::string>{"0/a/x", "1/a/x", "2/a/x", "3/a/x"}));
  EXPECT_EQ(tee->BufferSize(), 4);  // z has read nothing yet
  // z takes 0 and 1 and stands on 2, but y still needs 1, 2 and 3, so the slowest reader decides
  // that three objects remain. The buffer empties once both have read to the end.
  EXPECT_EQ(ReadAll("z", &end, 2), (std::vector<std::string>{"0/a/z", "1/a/z"}));
  EXPECT_EQ(tee->BufferSize(), 3);  // y stands on 1
  EXPECT_EQ(ReadAll("y", &end), (std::vector<std::string>{"1/a/y", "2/a/y", "3/a/y"}));
  EXPECT_EQ(ReadAll("z", &end), (std::vector<std::string>{"2/a/z", "3/a/z"}));
  EXPECT_EQ(end.code(), END_OF_STREAM);
  EXPECT_EQ(tee->BufferSize(), 0);
  // Four objects and one end make five reads, although three readers consumed the stream: the tee
  // pulls an object from the source once and shares it.
  EXPECT_EQ(source->reads(), 5);
}

TEST_F(PipelineBuilderTest, TeeReadersInSeveralThreads) {
  constexpr int kObjects = 500;
  const char* readers[] = {"x", "y", "z"};
  std::string text = std::string(kInput) + Label("a") + Link("input", "a");
  for (const char* reader : readers) text += Label(reader) + Link("a", reader);
  ASSERT_EQ(Build(text).code(), 0);
  auto source = Feed(kObjects);
  // The vector gets its full size before the threads start, so each thread writes to its own
  // element and no reallocation can move the elements meanwhile.
  std::vector<std::vector<std::string>> seen(3);
  std::vector<std::thread> threads;
  for (int r = 0; r < 3; ++r) {
    // The index is captured by value because the loop variable changes, and goes out of scope,
    // while the threads run. The other captures are references, which stay valid because the
    // threads are joined before the test ends.
    threads.emplace_back([&, r] {
      Res end;
      seen[r] = ReadAll(readers[r], &end);
      EXPECT_EQ(end.code(), END_OF_STREAM);
    });
  }
  for (auto& thread : threads) thread.join();
  for (int r = 0; r < 3; ++r) {
    // The size check must be fatal, since the loop below indexes up to kObjects - 1.
    ASSERT_EQ(seen[r].size(), static_cast<size_t>(kObjects));
    for (int i = 0; i < kObjects; ++i) {
      EXPECT_EQ(seen[r][i], std::to_string(i) + "/a/" + readers[r]);
    }
  }
  // Three threads with 500 objects each still cause 501 source reads: 500 objects and one end. A
  // higher count would mean that concurrent readers pulled from the source more than once for the
  // same position.
  EXPECT_EQ(source->reads(), kObjects + 1);
}

TEST_F(PipelineBuilderTest, StreamParametersMergeOwnThenReferencedThenRequest) {
  // The two parameter sets fill different fields, so when a stream refers to both, each
  // contribution can be seen separately. Protobuf's MergeFrom replaces a singular field only if
  // the merged message has it set.
  const std::string resources =
      "resource { name: 'voice_set' classname: 'TestParams' params {"
      "  [speech.tts.ResourceReferenceParams.id] { voice_params_ref: 'referenced' } } }\n"
      "resource { name: 'lexicon_set' classname: 'TestParams' params {"
      "  [speech.tts.ResourceReferenceParams.id] { lexicon_ref: 'lex' } } }\n";
  // With 'voice_set' and a request, voice_params_ref goes from 'own' to 'referenced' to 'request',
  // while phonology_ref stays 'own_phonology' because no later message sets it.
  const std::string own =
      "params { [speech.tts.ResourceReferenceParams.id] { voice_params_ref: 'own' "
      "phonology_ref: 'own_phonology' } } ";
  struct Case {
    const char* what;
    std::string entry;  // inside stream { name: 's' classname: 'TestLabelStream' ... }
    Params request;
    std::string voice;
    std::string phonology;
    std::string lexicon;
  } cases[] = {
      {"own only", own, Params(), "own", "own_phonology", ""},
      {"reference wins over own", own + "params_ref: 'voice_set'", Params(), "referenced",
       "own_phonology", ""},
      {"request wins over both", own + "params_ref: 'voice_set'", Request("request"), "request",
       "own_phonology", ""},
      {"references merge in order", own + "params_ref: 'voice_set' params_ref: 'lexicon_set'",
       Params(), "referenced", "own_phonology", "lex"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(Build(resources + "stream { name: 's' classname: 'TestLabelStream' " + c.entry + " }",
                    c.request)
                  .code(),
              0)
        << c.what;
    // The raw pointer remains usable after the temporary shared pointer is gone because the
    // pipeline still holds the stream. The next build replaces that pipeline, so the pointer must
    // not outlive this iteration.
    auto* stream = dynamic_cast<TestLabelStream*>(Stream("s").get());
    ASSERT_NE(stream, nullptr);
    const ResourceReferenceParams& refs =
        stream->init_params().GetExtension(ResourceReferenceParams::id);
    EXPECT_EQ(refs.voice_params_ref(), c.voice) << c.what;
    EXPECT_EQ(refs.phonology_ref(), c.phonology) << c.what;
    EXPECT_EQ(refs.lexicon_ref(), c.lexicon) << c.what;
  }

  // Without parameters of its own a stream receives exactly the request's.
  Params request = Request("request");
  // Setting a second extension makes the whole-message comparison below cover more than the voice
  // field.
  request.MutableExtension(PrefetchParams::id)->set_prefetch(true);
  ASSERT_EQ(Build("stream { name: 's' classname: 'TestLabelStream' }", request).code(), 0);
  auto* stream = dynamic_cast<TestLabelStream*>(Stream("s").get());
  EXPECT_TRUE(MessageDifferencer::Equals(stream->init_params(), request));
}

TEST_F(PipelineBuilderTest, BuildFailuresAreStatuses) {
  const std::string stream_a = Label("a");
  const size_t kDepth = PipelineBuilder::kMaxStreamChainDepth;
  // The cases follow the builder's steps. An unregistered class is returned at once, whereas a
  // type mismatch as input stream leads to a second attempt as output stream, so the builder class
  // in the third case is refused twice. A link from 'a' to itself counts as a cycle before any
  // connection exists, because the reachability search starts at its own target. In the
  // three-stream case the search goes from a through b to c.
  struct Case {
    const char* what;
    std::string text;
    int code;
    std::string message;  // empty: not checked
  } cases[] = {
      {"duplicate stream", stream_a + stream_a, DUPLICATE_STREAM,
       "duplicate definition of stream 'a'"},
      {"unregistered class", "stream { name: 'a' classname: 'NoSuchStream' }",
       UNREGISTERED_CLASS, ""},
      {"builder is not a stream", "stream { name: 'a' classname: 'TestParamsResourceBuilder' }",
       CLASS_TYPE_MISMATCH, ""},
      {"failing Init", "stream { name: 'a' classname: 'TestFailingInitStream' }",
       INVALID_PARAMETER, "bad params"},
      {"unnamed stream", "stream { classname: 'CopyStream' }", BAD_STREAM_NAME, ""},
      {"unknown params_ref", "stream { name: 'a' classname: 'CopyStream' params_ref: 'none' }",
       RESOURCE_NOT_DEFINED, "Resource 'none' not defined"},
      {"params_ref of another type",
       "resource { name: 'text' classname: 'TestText' params {"
       "  [speech.tts.DataSourceParams.id] { path: 'x' } } }"
       "stream { name: 'a' classname: 'CopyStream' params_ref: 'text' }",
       RESOURCE_TYPE_MISMATCH, ""},
      {"connect to an unknown stream", stream_a + Link("a", "b"), STREAM_NOT_FOUND,
       "Stream 'b' not found."},
      {"connect from an output stream",
       stream_a + "stream { name: 'sink' classname: 'VectorOutputStream' }" + Link("sink", "a"),
       STREAM_NOT_FOUND, "Stream 'sink' not found."},
      {"connect to a stream taking no source",
       stream_a + "stream { name: 'q' classname: 'DataQueueStream' }" + Link("a", "q"),
       STREAM_NOT_CONNECTABLE, ""},
      {"thread on an unknown stream", stream_a + "thread { stream: 'b' }", STREAM_NOT_FOUND, ""},
      {"stream reading from itself", stream_a + Link("a", "a"), STREAM_NOT_CONNECTABLE,
       "Connecting stream 'a' to 'a' would close a cycle"},
      {"streams reading from each other", stream_a + Label("b") + Label("c") + Link("a", "b") +
           Link("b", "c") + Link("c", "a"),
       STREAM_NOT_CONNECTABLE, "Connecting stream 'c' to 'a' would close a cycle"},
      {"chain one stream too deep", Chain(kDepth + 1), STREAM_NOT_CONNECTABLE,
       "Stream 's" + std::to_string(kDepth + 1) + "' ends a chain of more than " +
           std::to_string(kDepth) + " streams"},
      // Read in nested calls, such a chain overflowed the stack.
      {"chain of thousands of streams", Chain(9000), STREAM_NOT_CONNECTABLE, ""},
      {"tracer naming nothing", "tracer_ref: 'tracer'" + stream_a, RESOURCE_NOT_DEFINED, ""},
      {"session resource named logger",
       "session_resource { name: 'logger' classname: 'TestParams' }", DUPLICATE_RESOURCE,
       "Duplicate definition for resource 'logger'"},
      {"unregistered session builder",
       "session_resource { name: 'p' classname: 'TestText' }", UNREGISTERED_CLASS, ""},
  };
  for (const Case& c : cases) {
    android_host::ScopedLogCapture capture;
    // BuildDef returns load and build failures alike, so a case may fail in either phase. A
    // definition without resources still yields a global manager, so the session resource cases
    // get past the builder's check for a null one.
    Res res = Build(c.text);
    EXPECT_EQ(res.code(), c.code) << c.what;
    if (!c.message.empty()) {
      EXPECT_EQ(std::string(res.message()), c.message) << c.what;
    }
  }
}

TEST_F(PipelineBuilderTest, SessionResourcesSeeTheLoggerTheRequestAndTheGlobals) {
  ASSERT_EQ(Build("resource { name: 'voice' classname: 'TestText' params {"
                  "  [speech.tts.DataSourceParams.id] { path: 'voice.dat' } } }"
                  "session_resource { name: 'session_set' classname: 'TestParams' params {"
                  "  [speech.tts.ResourceReferenceParams.id] { voice_params_ref: 'entry'"
                  "    lexicon_ref: 'entry_lexicon' } } }",
                  Request("request"))
                .code(),
            0);
  const ResourceManager* session = pipeline_->GetResourceManager();
  ASSERT_NE(session, nullptr);
  // The parent link is what lets the lookup of 'voice' below succeed on the session manager,
  // although that resource was loaded into the global one.
  EXPECT_EQ(session->parent(), global_.get());
  const std::shared_ptr<Logger>* logger = nullptr;
  ASSERT_EQ(session->Get<std::shared_ptr<Logger>>("logger", &logger).code(), 0);
  // The session stores its own shared pointer, so the test compares the logger it points to and
  // not the address of the stored pointer.
  EXPECT_EQ(logger->get(), logger_.get());
  const std::string* voice = nullptr;
  ASSERT_EQ(session->Get<std::string>("voice", &voice).code(), 0);
  // The entry names just 'voice.dat'; the prefix comes from the search path that BuildDef passes
  // to the loader.
  EXPECT_EQ(*voice, "/data/voice.dat");
  const Params* merged = nullptr;
  ASSERT_EQ(session->Get<Params>("session_set", &merged).code(), 0);
  // The request overrides 'entry' in the field both set, and the entry's lexicon survives because
  // the request leaves it unset.
  EXPECT_EQ(merged->GetExtension(ResourceReferenceParams::id).voice_params_ref(), "request");
  EXPECT_EQ(merged->GetExtension(ResourceReferenceParams::id).lexicon_ref(), "entry_lexicon");
}

TEST_F(PipelineBuilderTest, GlobalResourcesGetOnlyTheirOwnParameters) {
  ASSERT_EQ(Build("resource { name: 'set' classname: 'TestParams' params {"
                  "  [speech.tts.ResourceReferenceParams.id] { lexicon_ref: 'entry' } } }",
                  Request("request"))
                .code(),
            0);
  const Params* stored = nullptr;
  ASSERT_EQ(global_->Get<Params>("set", &stored).code(), 0);
  // LoadResources takes no request parameters, so the stored set must equal the definition's entry
  // exactly. Globals serve many requests, and a value from one request would otherwise show up in
  // the next.
  EXPECT_TRUE(MessageDifferencer::Equals(*stored, def_.resource(0).params()));
}

TEST_F(PipelineBuilderTest, ResourceLoadingStopsAtTheFirstFailure) {
  // Each definition starts with this loadable entry, so the failure comes when the manager already
  // holds a resource. Using the same entry again as the second one gives the duplicate name case.
  const std::string ok_entry =
      "resource { name: 'a' classname: 'TestText' params {"
      "  [speech.tts.DataSourceParams.id] { path: 'a.dat' } } }\n";
  // message_start is compared as a prefix, so an empty one accepts whatever message comes back. An
  // empty logged text means the log is not checked. The unregistered cases show that the builder
  // and prefetcher class names are formed by adding a suffix to the entry's classname.
  struct Case {
    const char* what;
    std::string second;
    int code;
    std::string message_start;
    std::string logged;
  } cases[] = {
      {"failing builder", "resource { name: 'b' classname: 'TestFailing' }", FILE_READ_ERROR,
       "cannot read test data", "ERROR: Failed to load resource: name: \"b\" classname: \"TestFailing\""},
      {"missing name", "resource { classname: 'TestFailing' }", INITIALIZATION_ERROR,
       "Missing name attribute in resource definition:classname: \"TestFailing\"\n", ""},
      {"missing classname", "resource { name: 'b' }", INITIALIZATION_ERROR,
       "Missing classname attribute in resource definition:name: \"b\"\n", ""},
      {"name checked first", "resource { }", INITIALIZATION_ERROR,
       "Missing name attribute in resource definition:", ""},
      {"unregistered builder", "resource { name: 'b' classname: 'TestMissing' }",
       UNREGISTERED_CLASS, "Attempt to instantiate unregistered class 'TestMissingResourceBuilder'",
       ""},
      {"builder word of a stream", "resource { name: 'b' classname: 'TestLabelStream' }",
       UNREGISTERED_CLASS, "", ""},
      {"duplicate resource", ok_entry, DUPLICATE_RESOURCE, "Duplicate definition for resource 'a'",
       ""},
      {"missing file", "resource { name: 'b' classname: 'TestText' params {"
                       "  [speech.tts.DataSourceParams.id] { path: 'missing' } } }",
       speech::FILE_NOT_FOUND, "missing", ""},
      {"prefetch without a registered prefetcher",
       "resource { name: 'b' classname: 'TestText' params {"
       "  [speech.tts.DataSourceParams.id] { path: 'b.dat' }"
       "  [mirel.PrefetchParams.id] { prefetch: true } } }",
       UNREGISTERED_CLASS,
       "Attempt to instantiate unregistered class 'TestTextRegisteredResourcePrefetcher'", ""},
  };
  for (const Case& c : cases) {
    PipelineDef def = Parse(ok_entry + c.second);
    // The pointer starts as a non-null dummy that is never dereferenced. Finding null afterwards
    // proves that the loader itself cleared it, which a pointer starting as null could not show.
    ResourceManager* global = reinterpret_cast<ResourceManager*>(0x1);
    // The capture is opened anew for each case, so the exact comparison below is not disturbed by
    // what earlier cases logged.
    android_host::ScopedLogCapture capture;
    Res res = PipelineBuilder::LoadResources(def, {"/data"}, &global);
    EXPECT_EQ(res.code(), c.code) << c.what;
    EXPECT_EQ(std::string(res.message()).substr(0, c.message_start.size()), c.message_start)
        << c.what;
    EXPECT_EQ(global, nullptr) << c.what;
    if (!c.logged.empty()) {
      EXPECT_EQ(capture.Text(), c.logged) << c.what;
    }
  }
}

TEST_F(PipelineBuilderTest, MissingFileWithSkipStoresNothing) {
  ASSERT_EQ(Build("resource { name: 'b' classname: 'TestText' params {"
                  "  [speech.tts.DataSourceParams.id] { path: 'missing' }"
                  "  [mirel.ResourceLoadParams.id] { skip_file_not_found: true } } }")
                .code(),
            0);
  const std::string* value = nullptr;
  // The load as a whole succeeds, and the skipped entry shows up only at lookup, with the same
  // status as a name that was never defined. Without the flag, this missing path fails the load
  // with FILE_NOT_FOUND.
  EXPECT_EQ(global_->Get<std::string>("b", &value).code(), RESOURCE_NOT_DEFINED);
}

TEST_F(PipelineBuilderTest, OutputStreamsAreFedByAPipelineThread) {
  ASSERT_EQ(Build(std::string(kInput) + Label("a") +
                  "stream { name: 'sink' classname: 'VectorOutputStream' }"
                  "stream { name: 'journal' classname: 'TestRecordingOutputStream' }" +
                  Link("input", "a") + Link("a", "sink") + Link("a", "journal"))
                .code(),
            0);
  // The journal is shared by the tests of this process, so entries from an earlier test would
  // break the exact comparison at the end.
  testing::ClearJournal();
  Feed(3);
  std::shared_ptr<OutputStream> sink;
  ASSERT_EQ(pipeline_->GetOutputStream("sink", &sink).code(), 0);
  // Output streams are not found by the input stream lookup. The null out pointer goes with a
  // lookup that is expected to fail.
  EXPECT_EQ(pipeline_->GetInputStream("sink", nullptr).code(), STREAM_NOT_FOUND);
  ASSERT_EQ(pipeline_->Start().code(), 0);
  // Wait has to come before the results are examined, because the streams are filled by threads
  // that Start launched. The definition has no thread entry, so the output connections alone are
  // enough to get the sinks fed.
  ASSERT_EQ(pipeline_->Wait().code(), 0);
  auto vector = dynamic_cast<VectorOutputStream*>(sink.get())->vector();
  ASSERT_EQ(vector->objects().size(), 3u);
  EXPECT_EQ(AsNumber(vector->objects()[2])->DebugString(), "2/a");
  EXPECT_EQ(testing::Journal(),
            (std::vector<std::string>{"journal:0/a", "journal:1/a", "journal:2/a",
                                      "journal:closed"}));
}

TEST_F(PipelineBuilderTest, SynchronousReadingBuffersNothingForUnstartedThreads) {
  ASSERT_EQ(Build(std::string(kInput) + Label("a") + Label("b") +
                  "stream { name: 'sink' classname: 'VectorOutputStream' }" + Link("input", "a") +
                  Link("a", "b") + Link("a", "sink") + "thread { stream: 'b' }")
                .code(),
            0);
  Feed(50);
  Res end;
  // The pipeline is never started, so the test's own thread does the pulling. Were the sink
  // counted as a reader of "a" already, all 50 objects would pile up for a reader that does not
  // come; a sibling count of 1 and an empty buffer show that b alone counts.
  EXPECT_EQ(ReadAll("b", &end).size(), 50u);
  EXPECT_EQ(end.code(), END_OF_STREAM);
  EXPECT_EQ(Stream("a")->tee()->SiblingCount(), 1);
  EXPECT_EQ(Stream("a")->tee()->BufferSize(), 0);
  EXPECT_EQ(Stream("b")->tee(), nullptr);
  EXPECT_EQ(pipeline_->Wait().code(), 0);  // nothing was started
}

TEST_F(PipelineBuilderTest, TracerSitsOnEveryConnectionBetweenInputStreams) {
  ASSERT_EQ(Build("resource { name: 'tracer' classname: 'TestTracer' }"
                  "tracer_ref: 'tracer'" +
                  std::string(kInput) + Label("a") + Label("b") + Link("input", "a") +
                  Link("a", "b"))
                .code(),
            0);
  // With a tracer, each connection becomes two: from 'input' to the tracing stream and from there
  // to 'a'. The generated name contains both ends, which keeps the tracing streams of different
  // connections apart.
  EXPECT_TRUE(pipeline_->HasInputStream("__tracer:from=input,to=a"));
  EXPECT_TRUE(pipeline_->HasInputStream("__tracer:from=a,to=b"));
  testing::ClearJournal();
  Feed(2);
  Res end;
  EXPECT_EQ(ReadAll("b", &end), (std::vector<std::string>{"0/a/b", "1/a/b"}));
  // The order shows that objects are pulled one at a time: object 0 crosses both connections
  // before object 1 leaves the input. The text after the last colon is the object as it crosses,
  // so 'a' has already left its label on the second connection.
  EXPECT_EQ(testing::Journal(),
            (std::vector<std::string>{"trace:input->a:0", "trace:a->b:0/a", "trace:input->a:1",
                                      "trace:a->b:1/a"}));
}

TEST_F(PipelineBuilderTest, TextAndBinaryFormsBuildTheSamePipeline) {
  const PipelineDef text = Parse(std::string(kInput) + Label("a") + Label("b") +
                                 Link("input", "a") + Link("a", "b"));
  PipelineDef binary_form;
  ASSERT_TRUE(binary_form.ParseFromString(text.SerializeAsString()));
  // The const reference gives both addresses in the loop's braced list the type const
  // PipelineDef*. With &binary_form the element types would differ and the list would not compile.
  const PipelineDef& binary = binary_form;
  std::vector<std::vector<std::string>> results;
  for (const PipelineDef* def : {&text, &binary}) {
    ASSERT_EQ(BuildDef(*def).code(), 0);
    // BuildDef has just replaced the pipeline, so the new one needs a source of its own.
    Feed(3);
    Res end;
    results.push_back(ReadAll("b", &end));
  }
  EXPECT_EQ(results[0], results[1]);
  // Two empty results would also be equal, so the size confirms that objects really came through.
  EXPECT_EQ(results[0].size(), 3u);
}

TEST_F(PipelineBuilderTest, EmptyDefinitionBuildsAPipelineWithoutStreams) {
  ASSERT_EQ(Build("").code(), 0);
  EXPECT_FALSE(pipeline_->HasInputStream("input"));
  // The session manager is created before any stream and handed to the pipeline even when the
  // definition is empty.
  EXPECT_NE(pipeline_->GetResourceManager(), nullptr);
}

}  // namespace
}  // namespace mirel
