/*
 * Checks file reading and text printing against real files in a scratch directory.
 * DataSourceParams plays two parts here: it names the file to read and is also the message stored
 * in it. The two table tests write their files first, then do one read per row and compare the
 * message, or the status and the last log line. A ScopedLogCapture is created just before the read
 * in each row, so the lines it holds belong to that row.
 */
#include "speech/tts/engine/pipeline/resources/proto_data_file.h"

#include <android/host_log_sink.h>

#include <unistd.h>

#include <memory>
#include <string>

#include "google/protobuf/descriptor.pb.h"
#include "google/protobuf/text_format.h"
#include "gtest/gtest.h"
#include "speech/mirel3/core/status_codes.h"
#include "file/testing/scratch_dir.h"
#include "speech/tts/engine/pipeline/resources/simple_file_resource.h"

namespace speech {
namespace tts {
namespace {

using android_host::ScopedLogCapture;
using file::ScratchDir;

DataSourceParams Source(const std::string& path, DataSourceParams::Type type) {
  DataSourceParams params;
  params.set_path(path);
  params.set_type(type);
  return params;
}

// The message the data files below hold.
DataSourceParams Expected() {
  // The path is 14 + 300 + 4 = 318 characters long, which needs a two-byte length in the binary
  // form and dwarfs the rest of the message.
  return Source("lexicon/words_" + std::string(300, 'x') + ".bin",
                DataSourceParams::MEMORY);
}

TEST(ProtoDataFileTest, BinaryAndTextFilesReadAlike) {
  ScratchDir dir;
  const DataSourceParams expected = Expected();
  std::string text;
  ASSERT_TRUE(google::protobuf::TextFormat::PrintToString(expected, &text));
  dir.Write("binary.pb", expected.SerializeAsString());
  dir.Write("text.pbtxt", text);
  // Read only as FILE in this test: mapping an empty file fails, which the next test covers.
  dir.Write("empty.pb", "");
  struct Case {
    const char* name;
    DataSourceParams::Type type;
    DataSourceParams message;
  };
  const Case kCases[] = {
      {"binary.pb", DataSourceParams::FILE, expected},
      {"binary.pb", DataSourceParams::MEMORY, expected},
      {"text.pbtxt", DataSourceParams::FILE, expected},
      {"text.pbtxt", DataSourceParams::MEMORY, expected},
      // No required fields: an empty file is an empty message.
      {"empty.pb", DataSourceParams::FILE, DataSourceParams()},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.name) + " as " +
                 DataSourceParams::Type_Name(c.type));
    DataSourceParams message;
    // A leftover value shows whether reading replaces the message or merges into it; the empty.pb
    // row would still hold "stale" after a merge.
    message.set_path("stale");
    ScopedLogCapture capture;
    const Res res = ReadProtoFromFile(dir.path(), Source(c.name, c.type),
                                      &message);
    EXPECT_TRUE(res.ok()) << res;
    // Comparing the serialized bytes covers the type as well as the path.
    EXPECT_EQ(message.SerializeAsString(), c.message.SerializeAsString());
  }
}

TEST(ProtoDataFileTest, TruncatedCorruptAndMissingFilesFailClearly) {
  ScratchDir dir;
  const std::string binary = Expected().SerializeAsString();
  // Half of the bytes ends inside the 318-character path, so the string's stated length runs past
  // the end of the data.
  dir.Write("truncated.pb", binary.substr(0, binary.size() / 2));
  // The length prefix claims far more data than the bytes that follow it.
  dir.Write("corrupt.pb", std::string("\x0a\xff\xff\xff\xff\x0f\x01", 7));
  // Starts like the text form but lacks the closing quote, so the text parser fails as well.
  dir.Write("neither.pb", "path: \"unterminated");
  dir.Write("empty.pb", "");
  // Writing a file below sub.pb makes sub.pb itself a directory, which two rows then try to read
  // as a file.
  dir.Write("sub.pb/inside.pb", binary);
  // A ".." at the root stays at the root, so a climb longer than the scratch directory's depth
  // still arrives at /dev/zero.
  const std::string device = "../../../../../../../../../../dev/zero";
  // Sparse: measured and read only up to the bound.
  dir.Write("large.pb", "");
  // 67108865 bytes is the smallest size refused. truncate extends the file without writing its
  // contents.
  ASSERT_EQ(truncate(dir.Path("large.pb").c_str(),
                     static_cast<off_t>(kMaxProtoDataFileBytes) + 1), 0);
  struct Case {
    const char* what;
    DataSourceParams source;
    std::string status;
    // Matched as a prefix, because the line for a failed open goes on with the path, which differs
    // from run to run.
    const char* last_log;
  };
  const Case kCases[] = {
      {"truncated", Source("truncated.pb", DataSourceParams::FILE),
       "Failed to process \"truncated.pb\"",
       "ERROR: Failed parsing proto - not binary or text!"},
      {"truncated mapped", Source("truncated.pb", DataSourceParams::MEMORY),
       "Failed to process \"truncated.pb\"",
       "ERROR: Failed parsing proto - not binary or text!"},
      {"corrupt length", Source("corrupt.pb", DataSourceParams::FILE),
       "Failed to process \"corrupt.pb\"",
       "ERROR: Failed parsing proto - not binary or text!"},
      {"bad text", Source("neither.pb", DataSourceParams::FILE),
       "Failed to process \"neither.pb\"",
       "ERROR: Failed parsing proto - not binary or text!"},
      {"missing", Source("missing.pb", DataSourceParams::FILE),
       "Failed to open proto data source",
       "ERROR: Failed to open data resource from \""},
      {"empty file cannot be mapped", Source("empty.pb",
                                             DataSourceParams::MEMORY),
       "Failed to open proto data source",
       "ERROR: Failed to open data resource from \""},
      {"a directory", Source("sub.pb", DataSourceParams::FILE),
       "Failed to open proto data source",
       "ERROR: Failed to open data resource from \""},
      {"a directory mapped", Source("sub.pb", DataSourceParams::MEMORY),
       "Failed to open proto data source",
       "ERROR: Failed to open data resource from \""},
      // An engine configuration's path that climbs to a device loads no
      // empty message.
      {"a device", Source(device, DataSourceParams::FILE), "Failed to open proto data source",
       "ERROR: Failed to open data resource from \""},
      {"larger than a data file may be", Source("large.pb", DataSourceParams::FILE),
       "Failed to process \"large.pb\"", "ERROR: Failed to read contents of file!"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    DataSourceParams message;
    ScopedLogCapture capture;
    const Res res = ReadProtoFromFile(dir.path(), c.source, &message);
    // The code is the same for each row; the message and the last log line tell a failed open from
    // a failed read or parse.
    EXPECT_EQ(res.code(), TTS_INITIALIZATION_ERROR);
    EXPECT_EQ(res.message(), c.status);
    // Stops the test here when nothing was logged, since back() on an empty container is
    // undefined.
    ASSERT_FALSE(capture.lines().empty());
    EXPECT_EQ(capture.lines().back().text.find(c.last_log), 0u)
        << capture.Text();
  }
}

TEST(ProtoDataFileTest, ReadsTheWholeResourceFromItsStart) {
  ScratchDir dir;
  const DataSourceParams expected = Expected();
  dir.Write("binary.pb", expected.SerializeAsString());
  std::unique_ptr<SimpleFileResource> resource(
      SimpleFileResource::Open(dir.Path("binary.pb"), FileResource::READ));
  ASSERT_NE(resource, nullptr);
  // Byte 10 lies inside the path field, so the message comes out whole only if the read returns to
  // byte 0 by itself.
  ASSERT_TRUE(resource->Seek(FileResource::FROM_START, 10));
  DataSourceParams message;
  ASSERT_TRUE(ReadProtoFromFileResource(resource.get(), &message));
  EXPECT_EQ(message.path(), expected.path());
}

TEST(ProtoDataFileTest, PrintsOnOneLineOrSeveral) {
  // A stock protobuf message with both a repeated number and a string field, enough to show the
  // effect of each printing option.
  google::protobuf::SourceCodeInfo::Location location;
  location.add_path(1);
  location.add_path(2);
  location.set_leading_comments("caf\xc3\xa9");
  // The one-line form leaves a space after the last field, so callers that compare or join such
  // text must expect it.
  EXPECT_EQ(PrintToString(location, true, false),
            "path: 1 path: 2 leading_comments: \"caf\xc3\xa9\" ");
  EXPECT_EQ(PrintToString(location, true, true),
            "path: [1, 2] leading_comments: \"caf\xc3\xa9\" ");
  EXPECT_EQ(PrintToString(location, false, false),
            "path: 1\npath: 2\nleading_comments: \"caf\xc3\xa9\"\n");
}

}  // namespace
}  // namespace tts
}  // namespace speech
