# Seeds of lstm_model_file_fuzzer (cmake -P, SEEDS set by fuzz.cmake): the
# smallest chain of each package as text.
foreach(package lstm lstm_portable)
  file(WRITE ${SEEDS}/smallest_chain_${package}.pbtxt
"neural_network {
  layer { name: \"in\" num_units: 3 [${package}.InputLayerSpec.ext] { } }
  layer { name: \"h\" num_units: 2 [${package}.LSTMLayerSpec.ext] { cell_limit: 20 } }
  layer { name: \"out\" num_units: 1 activation: ACTIVATION_LINEAR
          [${package}.OutputLayerSpec.ext] { [${package}.RecurrentOutputLayerSpec.ext] { } } }
  connection { from: \"in\" to: \"h\" }
  connection { from: \"h\" to: \"out\" }
  bias: true
}
parameters {
  weight_matrix { name: \"out_h\" column_vector { value: 0.5 } column_vector { value: -1 } }
}
input_mean_std_dev { mean: 0 mean: 0 mean: 0 std_dev: 1 std_dev: 1 std_dev: 1 }
output_mean_std_dev { mean: 0.05 std_dev: 1 }
input_symbol_table: \"<eps>\\t0\\n\"
")
endforeach()
