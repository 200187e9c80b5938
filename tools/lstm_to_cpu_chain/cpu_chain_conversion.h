// The CPU-chain (`lstm` package) model of a chain-shaped layer-graph
// (`lstm_portable`) model: one input layer, any number of LSTM layers (with
// or without projection) one after the other, and one linear output layer,
// with biases. The matrices keep their names, which both networks share
// ("h_in", "h_bias", "h_w_mh", "h_w_ph", "h_w_lc", "h_w_fc", "h_w_oc",
// "out_h" or "out_h.recurrent", "out_bias"; the gate blocks in the order
// output, cell input, forget, input); the statistics are copied; nothing
// else is (the training step counter is dropped).
#ifndef TOOLS_LSTM_TO_CPU_CHAIN_CPU_CHAIN_CONVERSION_H_
#define TOOLS_LSTM_TO_CPU_CHAIN_CPU_CHAIN_CONVERSION_H_

#include <string>

#include "speech/lstm/model.pb.h"
#include "speech/tts/engine/neural_network/lstm_portable/model.pb.h"

namespace lstm_to_cpu_chain {

// Fills `out` from `in`; false with the reason in `error` for any other
// architecture (a layer kind, activation, option or connection the chain
// does not have) or a missing matrix. The result has not yet been through
// the CPU network's own checks.
bool ConvertToCpuChain(const lstm_portable::SerializedModel& in, lstm::SerializedModel* out,
                       std::string* error);

}  // namespace lstm_to_cpu_chain

#endif  // TOOLS_LSTM_TO_CPU_CHAIN_CPU_CHAIN_CONVERSION_H_
