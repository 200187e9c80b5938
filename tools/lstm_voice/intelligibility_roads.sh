#!/bin/sh
# Where the English LSTM voice loses intelligibility: speech recognition
# (intelligibility.py) of the voice's test sentences, in one run, through
#   1. the HMM road (tts_cli, the default definition);
#   2. the teacher's own frames through the LSTM road's vocoder;
#   3. the teacher's frames with the duration model's phone lengths;
#   4. the acoustic model's mel-cepstra (on the teacher's durations) with the
#      teacher's band aperiodicities, log F0 and voicing;
#   5. the acoustic model's mel-cepstra and aperiodicities with the teacher's
#      log F0 and voicing;
#   6. the acoustic model's frames as they are, on the teacher's durations;
#   7. the LSTM road (tts_cli, lstm_pipeline.pbtxt).
# Roads 2 to 6 go through tools/vocode with teacher_frame_config.textproto and
# the LSTM road's corvane_params.textproto; their frames come from
# lstm_teacher_data --pairs over the test sentences, lstm_trainer --evaluate
# --predictions and mixed_frames.py.
#
#   tools/lstm_voice/intelligibility_roads.sh BUILD WORK [INTELLIGIBILITY_PY] [TOOLS]
#
# BUILD: a build with the English data and the LSTM voice (data/en-US, bin);
# WORK: a new or scratch directory for the pairs, frames and WAVs; TOOLS: the
# directory of an lstm_trainer that has --predictions (default BUILD/bin).
# Run from the source tree's top. Ends with intelligibility.py's lines
# "WER x (errors/words) COMMAND", one per road in the order above.
set -eu
case "${1:-}" in
  -h|--help)
    echo "usage: tools/lstm_voice/intelligibility_roads.sh BUILD WORK [INTELLIGIBILITY_PY] [TOOLS]"
    exit 0;;
esac
if [ $# -lt 2 ]; then
  echo "usage: tools/lstm_voice/intelligibility_roads.sh BUILD WORK [INTELLIGIBILITY_PY] [TOOLS]" >&2
  exit 2
fi
build=$(cd "$1" && pwd)
mkdir -p "$2"
work=$(cd "$2" && pwd)
score=${3:-../shared/tools/intelligibility.py}
tools=${4:-$build/bin}
data=$build/data/en-US
sentences=$PWD/tools/lstm_voice/data/test_sentences.txt
definition=$PWD/voices/en-US/default_pipeline.pbtxt

# The teacher pairs and frames of the test sentences only.
: >"$work/none.list"
"$build/bin/lstm_teacher_data" --pairs --definition="$definition" --search_path="$data" \
  --voice="$data/hmm/slt" --features=lstm/lstm_features.textproto --jobs=8 \
  "$work/none.list" "$work/none.list" "$sentences" "$work/pairs"
for kind in durations acoustics; do
  "$tools/lstm_trainer" --evaluate --kind=$kind --predictions="$work/predicted/$kind" \
    "$data/lstm/$kind.model" "$work/pairs/test_$kind.list"
done
python3 "$PWD/tools/lstm_voice/mixed_frames.py" "$work/pairs" "$work/predicted" "$work/mixed"

# Roads 2 to 6: the frames of the sentence's line (test_<line - 1>).
vocode() {
  echo "n=\$(grep -nxF -- {text} $sentences | head -1 | cut -d: -f1) &&" \
       "$build/bin/vocode --utterance=$1/test_\$((n - 1)).textproto" \
       "--frame_config=$data/lstm/teacher_frame_config.textproto" \
       "--corvane_params=$data/lstm/corvane_params.textproto --output={wav} >/dev/null"
}
python3 "$score" --sentences "$sentences" --keep "$work/wavs" --worst 3 \
  --cmd "$build/bin/tts_cli --pipeline=$definition --search_path=$data --output={wav} {text}" \
  --cmd "$(vocode "$work/pairs/vocode")" \
  --cmd "$(vocode "$work/mixed/teacher_durations")" \
  --cmd "$(vocode "$work/mixed/teacher_aperiodicity")" \
  --cmd "$(vocode "$work/mixed/teacher_f0")" \
  --cmd "$(vocode "$work/mixed/predicted")" \
  --cmd "$build/bin/tts_cli --pipeline=$data/lstm/lstm_pipeline.pbtxt --search_path=$data --output={wav} {text}"
