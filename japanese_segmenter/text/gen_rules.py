#!/usr/bin/env python3
"""Writes japanese_util_rule.inc: the conversion rule tables of util.h.

Run once from this directory (python3 gen_rules.py > japanese_util_rule.inc);
the output is committed. Each table is a list of (input, output, rewind)
sorted by input bytes: the longest input that starts the remaining text
applies, its output is appended and the input advances by its length
minus `rewind` bytes.
"""

H = lambda c: chr(c)

# Hiragana and katakana: U+3041..U+3096 and U+30A1..U+30F6.
hira_kata = [(H(c), H(c + 0x60), 0) for c in range(0x3041, 0x3097)]
kata_hira = [(k, h, 0) for h, k, _ in hira_kata]

# Half- and full-width ASCII.
half_full_ascii = [(' ', '\u3000', 0)] + [(chr(c), chr(c + 0xFEE0), 0) for c in range(0x21, 0x7F)]
full_half_ascii = [(f, h, 0) for h, f, _ in half_full_ascii]

# Half-width katakana (U+FF61..U+FF9F) and their full-width forms.
half_kana = (
    '｡。 ｢「 ｣」 ､、 ･・ ｦヲ ｧァ ｨィ ｩゥ ｪェ ｫォ ｬャ ｭュ ｮョ ｯッ ｰー '
    'ｱア ｲイ ｳウ ｴエ ｵオ ｶカ ｷキ ｸク ｹケ ｺコ ｻサ ｼシ ｽス ｾセ ｿソ ﾀタ ﾁチ ﾂツ ﾃテ ﾄト '
    'ﾅナ ﾆニ ﾇヌ ﾈネ ﾉノ ﾊハ ﾋヒ ﾌフ ﾍヘ ﾎホ ﾏマ ﾐミ ﾑム ﾒメ ﾓモ ﾔヤ ﾕユ ﾖヨ ﾗラ ﾘリ ﾙル ﾚレ ﾛロ '
    'ﾜワ ﾝン ﾞ゛ ﾟ゜').split()
half_full_kana = [(p[0], p[1], 0) for p in half_kana]
voiced = 'カガ キギ クグ ケゲ コゴ サザ シジ スズ セゼ ソゾ タダ チヂ ツヅ テデ トド ハバ ヒビ フブ ヘベ ホボ ウヴ ワヷ ヲヺ'.split()
semi = 'ハパ ヒピ フプ ヘペ ホポ'.split()
full_to_half = {f: h for h, f, _ in half_full_kana}
for pair in voiced:
    half_full_kana.append((full_to_half[pair[0]] + 'ﾞ', pair[1], 0))
for pair in semi:
    half_full_kana.append((full_to_half[pair[0]] + 'ﾟ', pair[1], 0))
full_half_kana = [(f, h, 0) for h, f, _ in half_full_kana]

voiced_mark = [('う\u3099', 'ゔ', 0)]
kanji_digits = [(k, str(i), 0) for i, k in enumerate('〇一二三四五六七八九')]

# Romaji. Syllables of the basic table: romaji -> hiragana.
VOWELS = 'aiueo'
rows = {
    '': 'あいうえお', 'k': 'かきくけこ', 's': 'さしすせそ', 't': 'たちつてと',
    'n': 'なにぬねの', 'h': 'はひふへほ', 'm': 'まみむめも', 'r': 'らりるれろ',
    'g': 'がぎぐげご', 'z': 'ざじずぜぞ', 'd': 'だぢづでど', 'b': 'ばびぶべぼ',
    'p': 'ぱぴぷぺぽ', 'x': 'ぁぃぅぇぉ', 'l': 'ぁぃぅぇぉ',
}
romaji = {}
for c, kana in rows.items():
    for v, k in zip(VOWELS, kana):
        romaji[c + v] = k
romaji.update({'ya': 'や', 'yu': 'ゆ', 'yo': 'よ', 'yi': 'い', 'ye': 'いぇ',
               'wa': 'わ', 'wi': 'うぃ', 'wu': 'う', 'we': 'うぇ', 'wo': 'を',
               'wyi': 'ゐ', 'wye': 'ゑ', 'wha': 'うぁ', 'whi': 'うぃ', 'whu': 'う',
               'whe': 'うぇ', 'who': 'うぉ',
               'shi': 'し', 'chi': 'ち', 'tsu': 'つ', 'fu': 'ふ', 'ji': 'じ',
               'nn': 'ん', "n'": 'ん', 'xn': 'ん',
               'xya': 'ゃ', 'xyu': 'ゅ', 'xyo': 'ょ', 'lya': 'ゃ', 'lyu': 'ゅ', 'lyo': 'ょ',
               'xtu': 'っ', 'xtsu': 'っ', 'ltu': 'っ', 'ltsu': 'っ', 'xwa': 'ゎ', 'lwa': 'ゎ',
               'xka': 'ゕ', 'xke': 'ゖ', 'lka': 'ゕ', 'lke': 'ゖ',
               'va': 'ゔぁ', 'vi': 'ゔぃ', 'vu': 'ゔ', 've': 'ゔぇ', 'vo': 'ゔぉ',
               'vya': 'ゔゃ', 'vyu': 'ゔゅ', 'vyo': 'ゔょ',
               'fa': 'ふぁ', 'fi': 'ふぃ', 'fe': 'ふぇ', 'fo': 'ふぉ',
               'fya': 'ふゃ', 'fyu': 'ふゅ', 'fyo': 'ふょ',
               'qa': 'くぁ', 'qi': 'くぃ', 'qu': 'く', 'qe': 'くぇ', 'qo': 'くぉ',
               'ca': 'か', 'ci': 'し', 'cu': 'く', 'ce': 'せ', 'co': 'こ',
               'tsa': 'つぁ', 'tsi': 'つぃ', 'tse': 'つぇ', 'tso': 'つぉ',
               'tha': 'てゃ', 'thi': 'てぃ', 'thu': 'てゅ', 'the': 'てぇ', 'tho': 'てょ',
               'dha': 'でゃ', 'dhi': 'でぃ', 'dhu': 'でゅ', 'dhe': 'でぇ', 'dho': 'でょ',
               'twu': 'とぅ', 'dwu': 'どぅ', 'gwa': 'ぐぁ',
               '-': 'ー', ',': '、', '.': '。', '[': '「', ']': '」', '~': '〜'})
# Palatalised syllables: consonant + y + vowel.
i_kana = {'k': 'き', 's': 'し', 't': 'ち', 'n': 'に', 'h': 'ひ', 'm': 'み', 'r': 'り',
          'g': 'ぎ', 'z': 'じ', 'd': 'ぢ', 'b': 'び', 'p': 'ぴ', 'j': 'じ', 'c': 'ち'}
small = {'a': 'ゃ', 'i': 'ぃ', 'u': 'ゅ', 'e': 'ぇ', 'o': 'ょ'}
for c, k in i_kana.items():
    for v in VOWELS:
        romaji[c + 'y' + v] = k + small[v]
for c, k in (('sh', 'し'), ('ch', 'ち'), ('j', 'じ')):
    for v in 'aueo':
        romaji[c + v] = k + small[v]
romaji['shi'] = 'し'
romaji['chi'] = 'ち'
romaji['ji'] = 'じ'
# A doubled consonant is a small tsu; n before a consonant is ん.
romaji_hira = [(r, k, 0) for r, k in romaji.items()]
for c in 'kstnhmyrwgzjdbpvfqcxl':
    if c != 'n':
        romaji_hira.append((c + c, 'っ', 1))
for c in 'kstnhmrwgzjdbpvfqcxl':
    if c not in 'n':
        romaji_hira.append(('n' + c, 'ん', 1))
romaji_hira.append(('n', 'ん', 0))

# Hiragana -> romaji: one spelling per kana (Hepburn where it differs).
spell = {}
for c, kana in rows.items():
    if c in ('l',):
        continue
    for v, k in zip(VOWELS, kana):
        spell[k] = c + v
spell.update({'し': 'shi', 'ち': 'chi', 'つ': 'tsu', 'ふ': 'fu', 'じ': 'ji', 'ぢ': 'di',
              'づ': 'du', 'や': 'ya', 'ゆ': 'yu', 'よ': 'yo', 'わ': 'wa', 'を': 'wo',
              'ゐ': 'wyi', 'ゑ': 'wye', 'ん': 'nn', 'ゃ': 'xya', 'ゅ': 'xyu', 'ょ': 'xyo',
              'っ': 'xtu', 'ゎ': 'xwa', 'ゕ': 'xka', 'ゖ': 'xke', 'ゔ': 'vu', 'ー': '-',
              '、': ',', '。': '.', '「': '[', '」': ']', '〜': '~'})
pairs = {}
for c, k in i_kana.items():
    if c in ('j', 'c'):
        continue
    for v in 'aueo':
        pairs[k + small[v]] = c + 'y' + v
for k, c in (('し', 'sh'), ('ち', 'ch'), ('じ', 'j')):
    for v in 'aueo':
        pairs[k + small[v]] = c + v
for r in ('wi', 'we', 'wha', 'who', 'va', 'vi', 've', 'vo', 'vya', 'vyu', 'vyo', 'fa', 'fi',
          'fe', 'fo', 'fya', 'fyu', 'fyo', 'qa', 'qi', 'qe', 'qo', 'tsa', 'tsi', 'tse', 'tso',
          'tha', 'thi', 'thu', 'the', 'tho', 'dha', 'dhi', 'dhu', 'dhe', 'dho', 'twu', 'dwu',
          'gwa', 'ye'):
    pairs[romaji[r]] = r
hira_romaji = [(k, r, 0) for k, r in list(spell.items()) + list(pairs.items())]
# っ before a kana with a consonant: the consonant, and the kana is read again.
for k, r in list(spell.items()) + list(pairs.items()):
    if (r[0] in 'bcdfghjklmpqrstvwyz' and k != 'ん' and
            spell.get(k[0], '')[:1] == r[0]):
        hira_romaji.append(('っ' + k[0], r[0], len(k[0].encode())))
hira_romaji = sorted(set(hira_romaji))

def emit(name, table):
    # One entry per input; sorted by input bytes.
    seen = {}
    for i, o, r in table:
        seen.setdefault(i.encode(), (o.encode(), r))
    entries = sorted(seen.items())
    print('const ConversionRule k%s[] = {' % name)
    for i, (o, r) in entries:
        def lit(b):
            return '"' + ''.join('\\x%02X' % x if (x > 0x7E or x < 0x20 or x in (0x22, 0x5C, 0x3F)) else chr(x) for x in b) + '"'
        text = lambda b: b.decode().replace('\\', '(backslash)')
        print('    {%s, %s, %d},  // %s -> %s' % (lit(i), lit(o), r, text(i), text(o)))
    print('};')
    print()

print('// Generated by gen_rules.py; do not edit.')
print()
for name, table in (('HiraganaToKatakana', hira_kata), ('KatakanaToHiragana', kata_hira),
                    ('HiraganaToRomanji', hira_romaji), ('RomanjiToHiragana', romaji_hira),
                    ('HalfWidthAsciiToFullWidthAscii', half_full_ascii),
                    ('FullWidthAsciiToHalfWidthAscii', full_half_ascii),
                    ('HalfWidthKatakanaToFullWidthKatakana', half_full_kana),
                    ('FullWidthKatakanaToHalfWidthKatakana', full_half_kana),
                    ('NormalizeVoicedSoundMark', voiced_mark),
                    ('KanjiNumberToArabicNumber', kanji_digits)):
    emit(name, table)
