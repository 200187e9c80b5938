#include "speech/sonel/engine/hybrid/wave_gen.h"

namespace speech {
namespace sonel {

WaveGen::~WaveGen() = default;

}  // namespace sonel
}  // namespace speech
