// Protobuf messages kept in plain files of the file system (not the
// engine's asset-aware data files): read and write a message in the binary
// or the text format, print one to a stream, and check that named fields are
// set. Failures are statuses whose message names the file:
//
//   mirel::PipelineDef definition;
//   Res res = mirel::ReadProtoFromTextFile(path, &definition);
//   if (!res.ok()) return res;  // FILE_READ_ERROR or BAD_PROTO_FILE
#ifndef SPEECH_MIREL3_UTIL_PROTO_FILE_UTIL_H_
#define SPEECH_MIREL3_UTIL_PROTO_FILE_UTIL_H_

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "base/res.h"
#include "google/protobuf/message.h"

namespace mirel {

// The largest file the readers below take (a definition or a data file
// read whole); anything larger, and anything that is not a regular file (a
// device, a pipe, a directory), is refused before it is read.
inline constexpr size_t kMaxProtoFileBytes = size_t{64} << 20;

// FILE_READ_ERROR "unable to read file '<path>'" when the file cannot be
// read, followed by ": not a regular file" or ": larger than
// <kMaxProtoFileBytes> bytes" when that is why; BAD_PROTO_FILE "unable to parse contents of proto file '<path>': "
// and the missing required fields (empty when the bytes were bad).
Res ReadProtoFromFile(const std::string& path,
                      google::protobuf::Message* message);
// The same for the text format ("... of ascii proto file '<path>': ...").
Res ReadProtoFromTextFile(const std::string& path,
                          google::protobuf::Message* message);

// Replace the file with the message in text or binary form. BAD_PROTO_FILE
// when the message cannot be formatted, FILE_WRITE_ERROR when the file
// cannot be written.
Res WriteProtoToTextFile(const std::string& path,
                         const google::protobuf::Message& message);
Res WriteProtoToFile(const std::string& path,
                     const google::protobuf::Message& message);

// Writes the message in text format.
std::ostream& operator<<(std::ostream& out,
                         const google::protobuf::Message& message);

// INITIALIZATION_ERROR unless the field `name` is set, singular, and (for
// string and bytes fields) not empty. A name the message type does not
// have is a programming error and fatal.
Res CheckMessageField(const google::protobuf::Message& message,
                      const std::string& name);

// Checks each field path of the comma-separated list `fields` ("a,b.c"
// checks a, then c inside the sub-message b); the first failure is
// returned. A path through a field that is not a message is fatal.
Res CheckRequiredFieldsAreSet(const google::protobuf::Message& message,
                              const std::string& fields);
Res CheckRequiredFieldsAreSet(const google::protobuf::Message& message,
                              const std::vector<std::string>& fields);

}  // namespace mirel

#endif  // SPEECH_MIREL3_UTIL_PROTO_FILE_UTIL_H_
