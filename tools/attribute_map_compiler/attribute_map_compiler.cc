// attribute_map_compiler IN.textproto OUT.pb: the binary form of an
// attribute map written in text format (the engine-core module reads binary
// maps only). A text that does not parse as a complete AttributeMapProto
// fails the tool (exit 1) and leaves OUT as it was.
#include <cstdio>
#include <string>

#include "base/commandlineflags.h"
#include "file/file.h"
#include "google/protobuf/text_format.h"
#include "speech/tts/engine/textnorm/analyze_morphology/attribute_map.pb.h"

int main(int argc, char** argv) {
  static const char kUsage[] = "usage: attribute_map_compiler IN.textproto OUT.pb\n";
  if (base::HelpRequested(argc, argv)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc != 3 || argv[1][0] == '-' || argv[2][0] == '-') {
    std::fputs(kUsage, stderr);
    return 1;
  }
  std::string text, reason;
  if (!file::ReadToolInput(argv[1], &text, &reason)) {
    std::fprintf(stderr, "attribute_map_compiler: cannot read %s\n", reason.c_str());
    return 1;
  }
  speech::tts::AttributeMapProto map;
  if (!google::protobuf::TextFormat::ParseFromString(text, &map)) {
    std::fprintf(stderr, "%s is no attribute map\n", argv[1]);
    return 1;
  }
  if (!file::ReplaceFileContents(argv[2], map.SerializeAsString())) {
    std::fprintf(stderr, "Cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
