#!/usr/bin/python3
"""Frames of the LSTM voice mixed from the teacher's and the models' own, for
tools/vocode, to hear which prediction costs the voice its clarity.

  mixed_frames.py PAIRS PREDICTED OUT

PAIRS is a directory of teacher pairs (lstm_teacher_data --pairs: its
test_durations.list and test_acoustics.list); PREDICTED holds durations/ and
acoustics/, the predictions of the two models for those lists
(lstm_trainer --evaluate --predictions=PREDICTED/<kind>). For every test
sentence test_<n> with both pairs it writes a text Utterance in the teacher's
vocode form (lstm_teacher_data's vocode/ files: 40 mel-cepstra and 5 band
aperiodicities as statics with zero deltas and accelerations, for
teacher_frame_config.textproto) into
  OUT/teacher_durations/test_<n>.textproto  the teacher's frames, each phone's
      run of frames stretched to the duration model's length for it (frames
      as the LSTM road counts them: the duration in frame shifts rounded,
      at least one), the values interpolated linearly, voicing from the
      nearest teacher frame;
  OUT/teacher_aperiodicity/test_<n>.textproto  the acoustic model's
      mel-cepstra on the teacher's durations with the teacher's band
      aperiodicities, log F0 and voicing;
  OUT/teacher_f0/test_<n>.textproto  the acoustic model's mel-cepstra and
      aperiodicities on the teacher's durations with the teacher's log F0 and
      voicing;
  OUT/predicted/test_<n>.textproto  the acoustic model's frames on the
      teacher's durations as they are.
The teacher's frames written in that form must read as PAIRS/vocode/test_<n>
(lstm_teacher_data's own file), byte for byte, or the run fails. Each file
is written beside its target and renamed. Prints the number of
sentences written.
"""
import math, os, struct, sys

MCEP, BANDS = 40, 5
LF0, VUV = MCEP + BANDS, MCEP + BANDS + 1
FRAME_SHIFT = 0.005


def varint(data, at):
    value = shift = 0
    while True:
        b = data[at]
        at += 1
        value |= (b & 0x7F) << shift
        shift += 7
        if b < 0x80:
            return value, at


def read_pairs(path):
    """An NNDataUtteranceRawProto file: (inputs, targets), lists of frames."""
    data = open(path, "rb").read()
    fields, at = {}, 0
    while at < len(data):
        key, at = varint(data, at)
        number, wire = key >> 3, key & 7
        if wire == 0:
            fields[number], at = varint(data, at)
        elif wire == 2:
            length, at = varint(data, at)
            fields[number], at = data[at:at + length], at + length
        else:
            sys.exit(f"{path}: unexpected wire type {wire}")
    frames, inputs, outputs = fields[1], fields[2], fields[3]

    def unpack(raw, dim):
        values = struct.unpack(f"<{frames * dim}f", raw)
        return [list(values[t * dim:(t + 1) * dim]) for t in range(frames)]

    return unpack(fields.get(4, b""), inputs), unpack(fields.get(5, b""), outputs)


def utterance(frames):
    """The teacher's vocode form of frames (each LF0 + 2 values)."""
    def number(v):  # as the C++ text format: 6 digits when they read back, else 9
        for digits in (6, 9):
            text = "%.*g" % (digits, v)
            if struct.unpack("<f", struct.pack("<f", float(text)))[0] == v:
                return text
        return "%.9g" % v
    out = ["linguistic {\n  words {\n    links {\n      own_index: 0\n    }\n  }\n"
           "  syllables {\n    links {\n      parent: 0\n    }\n  }\n"
           "  phonemes {\n    links {\n      parent: 0\n    }\n  }\n}\n"
           "parametric_synthesis_data {\n  input {\n    target_spec {\n      links {\n"
           "        parent: 0\n      }\n    }\n  }\n  output {\n"]
    for t, f in enumerate(frames):
        values = [f[:MCEP], [0.0] * MCEP, [0.0] * MCEP]
        bands = [f[MCEP:LF0], [0.0] * BANDS, [0.0] * BANDS]
        out.append("    frame {\n      links {\n        own_index: %d\n        parent: 0\n"
                   "      }\n      vocoder_param {\n        voiced: %s\n        log_f0: %s\n"
                   % (t, "true" if f[VUV] >= 0 else "false", number(f[LF0])))
        out.extend("        amplitude: %s\n" % number(v) for w in values for v in w)
        out.extend("        aperiodicity: %s\n" % number(v) for w in bands for v in w)
        out.append("      }\n    }\n")
    out.append("  }\n}\n")
    return "".join(out)


def frame_count(seconds):
    """The LSTM road's frames for a predicted duration: at least one frame
    shift, rounded to the nearest frame (halves away from zero)."""
    return int(math.floor(max(seconds, FRAME_SHIFT) / FRAME_SHIFT + 0.5))


def stretch(teacher, lengths, predicted_seconds):
    """The teacher's frames with each phone's run resampled to its predicted
    length; a phone without teacher frames repeats its neighbour's."""
    out, start = [], 0
    for n, seconds in zip(lengths, predicted_seconds):
        m = frame_count(seconds)
        run = teacher[start:start + n] or [teacher[min(start, len(teacher) - 1)]]
        start += n
        for j in range(m):
            u = min(max((j + 0.5) * len(run) / m - 0.5, 0.0), len(run) - 1.0)
            lo = int(u)
            hi, w = min(lo + 1, len(run) - 1), u - lo
            frame = [(1 - w) * a + w * b for a, b in zip(run[lo][:VUV], run[hi][:VUV])]
            frame.append(run[int(u + 0.5)][VUV])
            out.append(frame)
    return out


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path + ".tmp", "w") as f:
        f.write(text)
    os.replace(path + ".tmp", path)


def names(list_path):
    return [os.path.splitext(os.path.basename(l.strip()))[0]
            for l in open(list_path) if l.strip()]


def main():
    if sys.argv[1:] in (["--help"], ["-h"]):
        print(__doc__)
        return
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    pairs, predicted, out = sys.argv[1:]
    with_durations = set(names(os.path.join(pairs, "test_durations.list")))
    written = 0
    for name in names(os.path.join(pairs, "test_acoustics.list")):
        if name not in with_durations:
            continue
        _, teacher = read_pairs(os.path.join(pairs, "acoustics", name + ".raw"))
        _, teacher_seconds = read_pairs(os.path.join(pairs, "durations", name + ".raw"))
        _, model_seconds = read_pairs(os.path.join(predicted, "durations", name + ".raw"))
        _, model = read_pairs(os.path.join(predicted, "acoustics", name + ".raw"))
        lengths = [int(round(s[0] / FRAME_SHIFT)) for s in teacher_seconds]
        if sum(lengths) != len(teacher) or len(model) != len(teacher):
            sys.exit(f"{name}: the phones' frames do not add up to the teacher's")
        own = os.path.join(pairs, "vocode", name + ".textproto")
        if os.path.exists(own) and open(own).read() != utterance(teacher):
            sys.exit(f"{own}: the teacher's frames read otherwise than here")
        write(os.path.join(out, "teacher_durations", name + ".textproto"),
              utterance(stretch(teacher, lengths, [s[0] for s in model_seconds])))
        write(os.path.join(out, "teacher_aperiodicity", name + ".textproto"),
              utterance([m[:MCEP] + t[MCEP:] for m, t in zip(model, teacher)]))
        write(os.path.join(out, "teacher_f0", name + ".textproto"),
              utterance([m[:LF0] + t[LF0:] for m, t in zip(model, teacher)]))
        write(os.path.join(out, "predicted", name + ".textproto"), utterance(model))
        written += 1
    print(f"mixed frames of {written} sentences in {out}")


if __name__ == "__main__":
    main()
