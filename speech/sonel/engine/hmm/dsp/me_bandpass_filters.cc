#include "speech/sonel/engine/hmm/dsp/me_bandpass_filters.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace speech {
namespace sonel {
namespace dsp {
namespace me {
namespace {

// Design of the tables. Row b is the ideal band-pass response of band
// [f1, f2] Hz at sampling rate fs,
//   d[n] = (sin(2 pi f2 n / fs) - sin(2 pi f1 n / fs)) / (pi n),  d[0] = 2 (f2 - f1) / fs,
// for n = tap - 16, times a Kaiser window of 31 points on taps 1 .. 31
// (taps 0 and 32 are 0). The bands tile 0 .. fs / 2, so the ideal responses
// sum to an impulse and the windowed rows sum to a unit impulse at tap 16
// whatever the window. At 22050 Hz the window's beta is 4.16 (the low-pass
// row then has a DC gain of 0.986, centre taps 2 (f2 - f1) / fs). At 16000 Hz
// beta is 2.5 and the low-pass row is scaled to a DC gain of exactly 1 (centre
// tap 0.127994); what that adds to it is taken from row 1, which keeps the
// unit-impulse sum and brings row 1's DC gain close to 0. Computed in double,
// stored as float.
constexpr int kTaps = 33;
constexpr int kCentre = 16;

double BesselI0(double x) {
  double sum = 1, term = 1;
  for (int k = 1; term > 1e-20 * sum; ++k) {
    const double h = x / (2.0 * k);
    term *= h * h;
    sum += term;
  }
  return sum;
}

template <int kBands>
struct Table {
  std::array<std::array<float, kTaps>, kBands> rows;
};

template <int kBands>
Table<kBands> Design(double fs, const double (&edges)[kBands + 1], double beta,
                     bool unit_dc_low_pass) {
  constexpr double kPi = 3.14159265358979323846;
  double window[kTaps] = {};
  for (int i = 1; i < kTaps - 1; ++i) {
    const double r = (i - kCentre) / static_cast<double>(kCentre);
    window[i] = BesselI0(beta * std::sqrt(std::fmax(0.0, 1 - r * r))) / BesselI0(beta);
  }
  double rows[kBands][kTaps];
  for (int b = 0; b < kBands; ++b) {
    const double f1 = edges[b], f2 = edges[b + 1];
    for (int i = 0; i < kTaps; ++i) {
      const int n = i - kCentre;
      const double ideal = n == 0 ? 2 * (f2 - f1) / fs
                                  : (std::sin(2 * kPi * f2 * n / fs) -
                                     std::sin(2 * kPi * f1 * n / fs)) / (kPi * n);
      rows[b][i] = ideal * window[i];
    }
  }
  if (unit_dc_low_pass) {
    double dc = 0;
    for (int i = 0; i < kTaps; ++i) dc += rows[0][i];
    const double excess = 1 / dc - 1;
    for (int i = 0; i < kTaps; ++i) {
      rows[1][i] -= excess * rows[0][i];
      rows[0][i] += excess * rows[0][i];
    }
  }
  Table<kBands> table;
  for (int b = 0; b < kBands; ++b) {
    for (int i = 0; i < kTaps; ++i) table.rows[b][i] = static_cast<float>(rows[b][i]);
  }
  return table;
}

constexpr double kEdges16k[] = {0, 1000, 2000, 4000, 6000, 8000};
constexpr double kEdges22k[] = {0, 900, 2400, 4400, 6200, 8000, 10000, 11025};

const Table<MeBandpassFilters::kFilter16kBands>& Table16k() {
  static const Table<MeBandpassFilters::kFilter16kBands> table =
      Design<MeBandpassFilters::kFilter16kBands>(16000, kEdges16k, 2.5, true);
  return table;
}

const Table<MeBandpassFilters::kFilter22kBands>& Table22k() {
  static const Table<MeBandpassFilters::kFilter22kBands> table =
      Design<MeBandpassFilters::kFilter22kBands>(22050, kEdges22k, 4.16, false);
  return table;
}

}  // namespace

const float* MeBandpassFilters::filter_16k(int b) { return Table16k().rows[b].data(); }
const float* MeBandpassFilters::filter_22k(int b) { return Table22k().rows[b].data(); }

void FilterWithHistory(std::vector<float>* history, const float* input, unsigned count,
                       const float* taps, float* output) {
  constexpr unsigned kKeep = kTaps;
  std::vector<float>& h = *history;
  if (h.size() < kKeep) h.insert(h.begin(), kKeep - h.size(), 0.0f);
  std::copy(h.end() - kKeep, h.end(), h.begin());
  h.resize(count + kKeep);
  std::copy(input, input + count, h.begin() + kKeep);
  for (unsigned j = 0; j < count; ++j) {
    float y = taps[16] * h[j + 17];
    for (unsigned k = 1; k <= 15; ++k) y += taps[k] * (h[j + 1 + k] + h[j + 33 - k]);
    output[j] = y;
  }
}

}  // namespace me
}  // namespace dsp
}  // namespace sonel
}  // namespace speech
