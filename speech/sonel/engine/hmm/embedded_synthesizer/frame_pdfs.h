// hmm::embedded::FramePdfs: the (mean, precision) pairs of an utterance's
// frames, one list per HMM state shared by the frames of that state, so
// that laying a sentence out frame by frame copies nothing per frame.
//
//   FramePdfs pdfs;
//   pdfs.Append(state_pdf, duration);   // `duration` frames read state_pdf
//   const std::vector<OneDimPdf>& frame = pdfs[t];
#ifndef SPEECH_SONEL_ENGINE_HMM_EMBEDDED_SYNTHESIZER_FRAME_PDFS_H_
#define SPEECH_SONEL_ENGINE_HMM_EMBEDDED_SYNTHESIZER_FRAME_PDFS_H_

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "speech/sonel/engine/hmm/pdf_pools/pdf.h"

namespace speech {
namespace sonel {
namespace hmm {
namespace embedded {

class FramePdfs {
 public:
  // Frames.
  size_t size() const { return frame_lists_.size(); }
  bool empty() const { return frame_lists_.empty(); }
  // The list of frame `t` (in range).
  const std::vector<OneDimPdf>& operator[](size_t t) const { return lists_[frame_lists_[t]]; }

  void clear() {
    lists_.clear();
    frame_lists_.clear();
  }
  void reserve(size_t frames) { frame_lists_.reserve(frames); }
  // Appends `frames` frames that read `pdf` (nothing for 0).
  void Append(std::vector<OneDimPdf> pdf, size_t frames) {
    if (frames == 0) return;
    lists_.push_back(std::move(pdf));
    frame_lists_.insert(frame_lists_.end(), frames, static_cast<uint32_t>(lists_.size() - 1));
  }
  // `frames` frames that read `pdf`.
  void assign(size_t frames, const std::vector<OneDimPdf>& pdf) {
    clear();
    Append(pdf, frames);
  }
  // Keeps the first `frames` frames, or appends frames of an empty list.
  void resize(size_t frames) {
    if (frames <= size()) {
      frame_lists_.resize(frames);
    } else {
      Append({}, frames - size());
    }
  }

 private:
  std::vector<std::vector<OneDimPdf>> lists_;
  std::vector<uint32_t> frame_lists_;  // By frame: its index into lists_.
};

}  // namespace embedded
}  // namespace hmm
}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_HMM_EMBEDDED_SYNTHESIZER_FRAME_PDFS_H_
