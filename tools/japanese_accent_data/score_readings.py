#!/usr/bin/env python3
"""Scores the Japanese front end's readings and accents against references.

  score_readings.py REFERENCE.tsv PRINTED.txt [--errors]
      [--min_sentences=P] [--min_nuclei=P] [--min_nucleus_only=P]
      [--max_mora_errors=P]

REFERENCE.tsv: one sentence a line, "text<TAB>reference"; the reference is
the sentence's accent phrases separated by spaces, each its reading in
hiragana (long vowels as the dictionary writes them, ー or the vowel) with
"'" after the mora of the nucleus (none for an unaccented phrase); a phrase
ending in "?" counts for the reading and the phrase boundaries but its
nucleus is not judged. PRINTED.txt: what `tts_cli --print=accents` printed
for the sentences, line by line.

Readings compare after spelling normalisation (を as お, づ ぢ as ず じ, a
long vowel as its vowel, おう and えい as おお and ええ). Figures: the share
of sentences read entirely right, the mora error rate (edit distance over
moras), the share of judged reference phrases whose span and nucleus the
engine's phrases match exactly, the share of judged reference phrases
whose nucleus alone is right whatever the engine's phrase spans (the
engine's nuclei inside the phrase's moras are exactly the reference's one,
or none for an unaccented phrase), and the F1 of the phrase boundaries.
With the limits (--min_sentences, --min_nuclei for span and nucleus,
--min_nucleus_only, --max_mora_errors), the exit status is 1 when a figure
misses its limit.
"""
import re
import sys

SMALL = set("ゃゅょぁぃぅぇぉゎ")
VOWEL_ROWS = {
    "あ": "あかさたなはまやらわがざだばぱぁゃゎ",
    "い": "いきしちにひみりぎじぢびぴぃ",
    "う": "うくすつぬふむゆるぐずづぶぷぅゅ",
    "え": "えけせてねへめれげぜでべぺぇ",
    "お": "おこそとのほもよろをごぞどぼぽぉょ",
}
VOWEL_OF = {k: v for v, ks in VOWEL_ROWS.items() for k in ks}


def normalise(kana):
    kana = kana.replace("を", "お").replace("づ", "ず").replace("ぢ", "じ")
    out = []
    for c in kana:
        if c == "ー" and out:
            c = VOWEL_OF.get(out[-1], "ー")
        elif c == "う" and out and VOWEL_OF.get(out[-1]) == "お":
            c = "お"
        elif c == "い" and out and VOWEL_OF.get(out[-1]) == "え":
            c = "え"
        out.append(c)
    return "".join(out)


def moras(kana):
    result = []
    for c in kana:
        if c in SMALL and result:
            result[-1] += c
        else:
            result.append(c)
    return result


def reference_phrases(text):
    """[(reading, nucleus or None)] of a reference."""
    phrases = []
    for item in text.split():
        judged = not item.endswith("?")
        item = item.rstrip("?")
        nucleus = 0
        if "'" in item:
            nucleus = len(moras(item[: item.index("'")]))
        phrases.append((item.replace("'", ""), nucleus if judged else None))
    return phrases


def printed_phrases(line):
    """[(reading, nucleus)] of a line of tts_cli --print=accents."""
    phrases = []
    for part in line.split(" | "):
        part = part.strip()
        if not part:
            continue
        head, _, nucleus = part.rpartition(" ")
        # A word's readings are the parenthesised group that ends its item
        # (a surface may hold parentheses itself: "(月)(げつよーび)").
        reading = "".join(r.replace(" ", "") for r in re.findall(r"\(([^()]*)\)(?= |$)", head))
        phrases.append((reading, int(nucleus) if nucleus.isdigit() else 0))
    return phrases


def spans(phrases):
    """Per phrase: (start mora, end mora, nucleus) over the normalised reading."""
    result, start = [], 0
    for reading, nucleus in phrases:
        n = len(moras(normalise(reading)))
        result.append((start, start + n, nucleus))
        start += n
    return result


def edit_distance(a, b):
    previous = list(range(len(b) + 1))
    for i, x in enumerate(a, 1):
        current = [i]
        for j, y in enumerate(b, 1):
            current.append(min(previous[j] + 1, current[j - 1] + 1, previous[j - 1] + (x != y)))
        previous = current
    return previous[-1]


def main(argv):
    limits = {}
    show_errors = False
    files = []
    if argv[1:] in (["--help"], ["-h"]):
        print(__doc__)
        return 0
    for arg in argv[1:]:
        if arg == "--errors":
            show_errors = True
        elif arg.startswith("--") and "=" in arg:
            name, value = arg[2:].split("=", 1)
            limits[name] = float(value)
        else:
            files.append(arg)
    if len(files) != 2:
        sys.stderr.write(__doc__)
        return 2
    with open(files[0], encoding="utf-8") as f:
        references = [l.rstrip("\n").split("\t") for l in f if l.strip() and not l.startswith("#")]
    with open(files[1], encoding="utf-8") as f:
        printed = [l.rstrip("\n") for l in f]
    if len(printed) != len(references):
        sys.stderr.write("%d printed lines for %d sentences\n" % (len(printed), len(references)))
        return 1
    right = mora_errors = mora_total = 0
    judged = nuclei_right = nucleus_only_right = 0
    boundaries_ref = boundaries_got = boundaries_both = 0
    for (text, reference), line in zip(references, printed):
        ref = reference_phrases(reference)
        got = printed_phrases(line)
        ref_moras = moras(normalise("".join(r for r, _ in ref)))
        got_moras = moras(normalise("".join(r for r, _ in got)))
        errors = edit_distance(ref_moras, got_moras)
        mora_errors += errors
        mora_total += len(ref_moras)
        right += errors == 0
        ref_spans = spans(ref)
        got_spans = {(s, e): n for s, e, n in spans(got)}
        # The engine's nuclei as mora positions in the sentence.
        got_falls = {s + n for s, _, n in spans(got) if n}
        wrong = []
        for (s, e, n), (reading, _) in zip(ref_spans, ref):
            if n is None:
                continue
            judged += 1
            if errors == 0 and got_spans.get((s, e)) == n:
                nuclei_right += 1
            else:
                wrong.append(reading)
            inside = {f for f in got_falls if s < f <= e}
            if errors == 0 and inside == ({s + n} if n else set()):
                nucleus_only_right += 1
        ref_cuts = {s for s, _, _ in ref_spans[1:]}
        got_cuts = {s for s, _ in list(got_spans)[1:]}
        boundaries_ref += len(ref_cuts)
        boundaries_got += len(got_cuts)
        boundaries_both += len(ref_cuts & got_cuts) if errors == 0 else 0
        if show_errors and (errors or wrong):
            print("%s\n  reference: %s\n  engine:    %s%s" %
                  (text, reference, line, "" if errors else "\n  accent:    " + " ".join(wrong)))
    n = len(references)
    precision = boundaries_both / boundaries_got if boundaries_got else 0.0
    recall = boundaries_both / boundaries_ref if boundaries_ref else 0.0
    f1 = 2 * precision * recall / (precision + recall) if precision + recall else 0.0
    figures = {
        "sentences": 100.0 * right / n,
        "mora_errors": 100.0 * mora_errors / max(1, mora_total),
        "nuclei": 100.0 * nuclei_right / max(1, judged),
        "nucleus_only": 100.0 * nucleus_only_right / max(1, judged),
    }
    print("sentences read entirely right: %d of %d (%.1f %%)" % (right, n, figures["sentences"]))
    print("mora error rate: %.2f %% (%d of %d moras)" % (figures["mora_errors"], mora_errors, mora_total))
    print("accent phrases with the right span and nucleus: %d of %d judged (%.1f %%)" %
          (nuclei_right, judged, figures["nuclei"]))
    print("accent phrases with the right nucleus, whatever the span: %d of %d judged (%.1f %%)" %
          (nucleus_only_right, judged, figures["nucleus_only"]))
    print("phrase boundaries: F1 %.3f (precision %.3f, recall %.3f)" % (f1, precision, recall))
    failed = False
    for name, value in limits.items():
        if name.startswith("min_") and figures.get(name[4:], 0.0) < value:
            print("below the limit: %s %.1f < %.1f" % (name[4:], figures[name[4:]], value))
            failed = True
        if name.startswith("max_") and figures.get(name[4:], 0.0) > value:
            print("above the limit: %s %.2f > %.2f" % (name[4:], figures[name[4:]], value))
            failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
