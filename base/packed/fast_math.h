// Table-driven base-2 logarithms and powers, branch-free and without calls
// into the math library.
//
// FastMathClass serves float powers (the cepstral power normalisation of the
// signal code); FastMathDClass the double logarithms and powers of the
// log-semiring FST arithmetic. One global instance of each, FastMathInstance
// and FastMathDInstance, is filled when the library is loaded and is
// read-only afterwards, so any thread may use them.
//
// Inputs must be in range (no checks): FastMathClass::FastExp2 takes x in
// [-126, 128); FastMathDClass::FastExp2 x in [-1022, 1024); the logarithms a
// positive normal double.
#ifndef BASE_PACKED_FAST_MATH_H_
#define BASE_PACKED_FAST_MATH_H_

#include <cstdint>

class FastMathClass {
 public:
  // Fills the tables (called once at load time).
  void FillCache();
  // 2^x, from the float bit pattern of x + 383: 7 coarse and 8 fine
  // fraction bits (x is rounded to a multiple of 1/32768).
  float FastExp2(float x) const;

 private:
  float log2tab_[128];    // log2(1 + i/128).
  float log2step_[128];   // (log2(1 + (i+1)/128) - log2tab_[i]) * 2^-16.
  uint32_t exp2frac_[128];  // The 23 fraction bits of 2^(i/128).
  float exp2fine_[256];   // 2^(j/32768).
};

class FastMathDClass {
 public:
  void FillCache();
  // log2 x, interpolated linearly inside each of 128 mantissa intervals.
  double FastLog2(const double& x) const;
  // log2 x from the exponent and the top 7 fraction bits only.
  double VeryFastLog2(const double& x) const;
  // 2^x, interpolated linearly inside intervals of 1/128.
  double FastExp2(const double& x) const;
  // 2^x for x rounded to a multiple of 1/128.
  double VeryFastExp2(const double& x) const;

 private:
  double dlog2tab_[128];
  double dlog2hi_[128];
  double dlog2lo_[128];
  int32_t dexp2frac_[128];  // The top 20 fraction bits of 2^(i/128).
  double dexp2tab_[128];
  double dexp2slope_;
};

extern FastMathClass FastMathInstance;
extern FastMathDClass FastMathDInstance;

#endif  // BASE_PACKED_FAST_MATH_H_
