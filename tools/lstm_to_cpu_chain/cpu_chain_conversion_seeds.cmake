# Seeds of lstm_to_cpu_chain_fuzzer (cmake -P, SEEDS set by fuzz.cmake): the
# smallest layer-graph chain that converts, as text.
file(WRITE ${SEEDS}/smallest_chain.pbtxt
"neural_network {
  bias: true
  layer { name: \"in\" num_units: 1 [lstm_portable.InputLayerSpec.ext] { } }
  layer { name: \"h\" num_units: 1 [lstm_portable.LSTMLayerSpec.ext] { } }
  layer { name: \"out\" num_units: 1 activation: ACTIVATION_LINEAR
          [lstm_portable.OutputLayerSpec.ext] { loss_function: LOSS_SQUARED_ERROR } }
  connection { from: \"in\" to: \"h\" }
  connection { from: \"h\" to: \"out\" }
}
parameters {
  weight_matrix { name: \"h_in\" column_vector { value: 0.1 value: 0.2 value: 0.3 value: 0.4 } }
  weight_matrix { name: \"h_bias\" column_vector { value: 0 value: 0 value: 1 value: 0 } }
  weight_matrix { name: \"h_w_mh\" column_vector { value: 0.5 value: -0.5 value: 0.1 value: 0 } }
  weight_matrix { name: \"h_w_lc\" column_vector { value: 0.1 } }
  weight_matrix { name: \"h_w_fc\" column_vector { value: 0.1 } }
  weight_matrix { name: \"h_w_oc\" column_vector { value: 0.1 } }
  weight_matrix { name: \"out_h\" column_vector { value: 2 } }
  weight_matrix { name: \"out_bias\" column_vector { value: -1 } }
}
input_mean_std_dev { mean: 0 std_dev: 1 }
output_mean_std_dev { mean: 0.05 std_dev: 1 }
")
