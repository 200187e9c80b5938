# Seeds of lstm_network_fuzzer (cmake -P, SEEDS set by fuzz.cmake): a chain
# through an LSTM layer with a projection to a recurrent output layer.
file(WRITE ${SEEDS}/projected_chain.pbtxt
"neural_network {
  layer { name: \"in\" num_units: 2 [lstm.InputLayerSpec.ext] { } }
  layer { name: \"h\" num_units: 2 [lstm.LSTMLayerSpec.ext] { num_recurrent_units: 1 } }
  layer { name: \"out\" num_units: 1 activation: ACTIVATION_LINEAR
          [lstm.OutputLayerSpec.ext] { [lstm.RecurrentOutputLayerSpec.ext] { } } }
  connection { from: \"in\" to: \"h\" }
  connection { from: \"h.recurrent\" to: \"out\" }
  bias: true
}
parameters {
  weight_matrix { name: \"h_in\" column_vector { value: 0.1 value: 0.2 value: 0.3 value: 0.4 value: 0.5 value: 0.6 value: 0.7 value: 0.8 } column_vector { value: -0.1 value: -0.2 value: -0.3 value: -0.4 value: -0.5 value: -0.6 value: -0.7 value: -0.8 } }
  weight_matrix { name: \"h_bias\" column_vector { value: 0 value: 0 value: 1 value: 1 value: 0 value: 0 value: 0 value: 0 } }
  weight_matrix { name: \"h_w_mh\" column_vector { value: 0.1 value: 0.1 value: 0.1 value: 0.1 value: 0.1 value: 0.1 value: 0.1 value: 0.1 } }
  weight_matrix { name: \"h_w_ph\" column_vector { value: 0.5 } column_vector { value: -0.5 } }
  weight_matrix { name: \"h_w_lc\" column_vector { value: 0.1 value: 0.2 } }
  weight_matrix { name: \"h_w_fc\" column_vector { value: 0.1 value: 0.2 } }
  weight_matrix { name: \"h_w_oc\" column_vector { value: 0.1 value: 0.2 } }
  weight_matrix { name: \"out_h.recurrent\" column_vector { value: 2 } }
  weight_matrix { name: \"out_bias\" column_vector { value: 0.5 } }
  weight_matrix { name: \"out_w_hh\" column_vector { value: 0.5 } }
}
")
