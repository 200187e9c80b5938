// Fuzzes the track readers: the input as an EST track file (Load, plain and
// mapped) and as the in-memory form (StringParse). A track that loads is
// searched by time, cut, printed and written back, and what it wrote must
// load again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "base/fuzzing/fuzz_support.h"
#include "speech/sonel/engine/ling_arch/track.h"
#include "speech/tts/engine/pipeline/resources/simple_file_resource.h"

namespace {

using speech::sonel::Track;

// Printing is linear in the values: only small tracks are printed.
constexpr int64_t kMaxPrintedValues = 1 << 14;

void Use(const Track& track) {
  for (float t : {-1.0f, 0.0f, 0.005f, 1.0f, 1e30f}) {
    track.Index(t);
    track.IndexBelow(t);
    track.IndexAbove(t);
  }
  if (track.num_frames() > 0) {
    std::unique_ptr<Track> part(
        track.GetSubTrack(0, track.num_frames() - 1, 0, track.num_channels() - 1));
    std::unique_ptr<Track> by_time(track.GetSubTrack(0.0f, 0.01f, -1, -1));
  }
  if (static_cast<int64_t>(track.num_frames()) * (track.num_channels() + 1) <=
      kMaxPrintedValues) {
    track.ToString();
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzing::SilenceLogs();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::ForEachResource(data, size, [](speech::tts::FileResource* file) {
    Track track;
    if (!track.Load(file)) return;
    Use(track);
    // Written to a scratch in-memory file and read back.
    fuzzing::InputFile scratch(nullptr, 0);
    using speech::tts::FileResource;
    using speech::tts::SimpleFileResource;
    std::unique_ptr<FileResource> out(
        SimpleFileResource::Open(scratch.path(), FileResource::WRITE));
    if (out == nullptr || !track.Save(out.get())) std::abort();
    out.reset();
    std::unique_ptr<FileResource> in(SimpleFileResource::Open(scratch.path(), FileResource::READ));
    Track reloaded;
    if (in == nullptr || !reloaded.Load(in.get()) || !reloaded.Equals(track, 0.0f)) {
      std::abort();  // a track that loaded must survive its own file
    }
  });
  Track parsed;
  if (parsed.StringParse(std::string(reinterpret_cast<const char*>(data), size))) Use(parsed);
  return 0;
}
