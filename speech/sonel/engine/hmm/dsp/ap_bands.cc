/*
 * Fills an ApBands object with the layout of its sampling rate, read from constant tables in which
 * a band's start and end lie half a table apart. Init can be repeated, since it drops the old
 * bands before it looks at the rate.
 */
#include "speech/sonel/engine/hmm/dsp/ap_bands.h"

#include "speech/portable/compat/logging.h"

namespace speech {
namespace sonel {
namespace dsp {
namespace me {
namespace {

// Each table holds the band starts, then the band ends (Hz).
constexpr double kSubBands8k[] = {0, 1000, 1500, 2000, 3000,
                                  1000, 1500, 2000, 3000, 4000};
constexpr double kSubBands16k[] = {0, 1000, 2000, 4000, 6000,
                                   1000, 2000, 4000, 6000, 8000};
constexpr double kSubBands22k[] = {0,   900,  2400, 4400, 6200, 8000,  10000,
                                   900, 2400, 4400, 6200, 8000, 10000, 11025};
// Above the seven bands of 22050 Hz.
constexpr double kSubBands48kUpper[] = {11025, 13000, 16000, 18000,
                                        13000, 16000, 18000, 24000};

template <size_t N>
void AppendBands(const double (&table)[N], std::vector<ApBand>* bands) {
  // The 8000 Hz table has ten entries, so kCount is 5 and band 1 pairs entries 1 and 6: 1000 to
  // 1500 Hz.
  constexpr size_t kCount = N / 2;
  for (size_t i = 0; i < kCount; ++i) bands->push_back({table[i], table[kCount + i]});
}

}  // namespace

bool ApBands::Init(bool /*flag*/) {
  bands_.clear();
  num_bands_ = 0;
  switch (sampling_rate_) {
    case 8000:
      AppendBands(kSubBands8k, &bands_);
      break;
    case 16000:
      AppendBands(kSubBands16k, &bands_);
      break;
    case 22050:
      AppendBands(kSubBands22k, &bands_);
      break;
    case 48000:
      // The seven lower bands end at 11025 Hz, where the four upper ones begin, so this order
      // gives eleven adjoining bands in rising frequency.
      AppendBands(kSubBands22k, &bands_);
      AppendBands(kSubBands48kUpper, &bands_);
      break;
    default:
      LOG(ERROR) << "Unsupported sampling rate (in Hz): " << sampling_rate_;
      return false;
  }
  num_bands_ = static_cast<unsigned>(bands_.size());
  return true;
}

}  // namespace me
}  // namespace dsp
}  // namespace sonel
}  // namespace speech
