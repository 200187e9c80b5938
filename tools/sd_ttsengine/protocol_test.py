"""sd_ttsengine driven through its protocol as speech-dispatcher drives it.

  SD_TTSENGINE=P/lib/speech-dispatcher-modules/sd_ttsengine \
  TTSENGINE_LIBRARY=P/lib/libttsengine.so /usr/bin/python3 protocol_test.py

(P an install prefix, or build/bin/sd_ttsengine and build/lib/libttsengine.so
of the build tree; TTSENGINE_DATA_DIR, when set, names the data of both.)

The audio the module sends must be the samples the C API gives for the same
text; the marks must come where the C API puts them."""

import array
import math
import os
import subprocess
import sys
import time
import unittest
from xml.sax.saxutils import escape

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import sd_protocol  # noqa: E402

BINARY = os.environ['SD_TTSENGINE']
LIBRARY = os.environ['TTSENGINE_LIBRARY']

SENTENCE = 'Hello world.'
JAPANESE = '今日は良い天気です。'
MARKED = ('<speak>Hello <mark name="one"/>wide <mark name="two"/>world.'
          '<mark name="three"/></speak>')
LONG = ' '.join(['This is a long sentence that goes on and on, and then some more.'] * 40)


def codes(events):
    return [e.code for e in events]


def voiced_seconds(raw, rate):
    """Seconds of 10 ms frames above -50 dBFS in 16-bit mono `raw` (host
    order)."""
    samples = array.array('h')
    samples.frombytes(raw[:len(raw) // 2 * 2])
    frame = rate // 100
    loud = 0
    for i in range(0, len(samples) - frame + 1, frame):
        energy = sum(x * x for x in samples[i:i + frame]) / frame
        if math.sqrt(energy) > 32768 * 10 ** (-50 / 20):
            loud += 1
    return loud / 100.0


def characters(text):
    return '<speak><say-as interpret-as="characters">%s</say-as></speak>' % escape(text)


# CHAR's characters: Latin, Latin-1, Greek, Cyrillic, a digit, a symbol and
# a kanji.
CHARACTERS = ['a', 'A', 'é', 'ñ', 'ß', 'Ω', 'Ж', '7', '?', '京']
KEYS = ['a', 'shift_a', 'control_alt_delete', 'kp-enter', 'F5', 'space', 'kp-5', 'shift_é',
        'escape', 'next']


class ProtocolTest(unittest.TestCase):
    """One module for the cases that leave it ready for the next."""

    @classmethod
    def setUpClass(cls):
        cls.engine = sd_protocol.Engine(LIBRARY)
        cls.module = sd_protocol.Module(BINARY)
        cls.init = cls.module.start()

    @classmethod
    def tearDownClass(cls):
        cls.module.send('QUIT')
        quit_reply = cls.module.reply()
        assert quit_reply.code == 210, quit_reply
        assert cls.module.close() == 0
        cls.engine.close()

    def tearDown(self):
        self.module.settle()

    def assertServes(self):
        """The module still answers and speaks."""
        events = self.module.speak(SENTENCE)
        self.assertEqual(events[-1].code, 702, self.module.log())

    def test_init_names_the_voice(self):
        self.assertIn(self.engine.name, ' '.join(self.init.lines))
        self.assertEqual(self.init.text, 'OK LOADED SUCCESSFULLY')

    def test_settings(self):
        # (lines, reply code): values out of range or of no such kind are
        # refused (and the rest applied); unknown parameters are accepted.
        cases = [
            (['rate=20', 'pitch=-10', 'pitch_range=50', 'volume=0', 'punctuation_mode=all',
              'spelling_mode=on', 'cap_let_recogn=none', 'voice=female1', 'language=en',
              'synthesis_voice=NULL', 'punctuation_some=NULL'], 203),
            (['rate=101'], 303),
            (['pitch=abc'], 303),
            (['voice=robot'], 303),
            (['punctuation_mode=loud'], 303),
            (['no equals sign'], 303),
            (['some_future_parameter=1'], 203),
            (['rate=0', 'pitch=0', 'pitch_range=0', 'volume=0', 'punctuation_mode=none',
              'spelling_mode=off', 'voice=male1', 'language=NULL'], 203),
            # NULL, "not set", where the manual allows it: the defaults.
            (['punctuation_mode=NULL', 'spelling_mode=NULL', 'cap_let_recogn=NULL',
              'voice=NULL'], 203),
        ]
        for lines, code in cases:
            first, second = self.module.block('SET', lines)
            self.assertEqual(first.code, 203, lines)
            self.assertEqual(second.code, code, (lines, second))
        self.assertServes()

    def test_audio_methods(self):
        first, second = self.module.block('AUDIO', ['audio_output_method=server'])
        self.assertEqual((first.code, second.code), (207, 203))
        for method in ['pulse', 'alsa', '']:
            _, second = self.module.block('AUDIO', ['audio_output_method=' + method])
            self.assertEqual(second.code // 100, 3, (method, second))
            self.assertIn('server', ' '.join(second.lines))
        _, second = self.module.block('LOGLEVEL', ['log_level=3'])
        self.assertEqual(second.code, 203)

    def test_engine_messages_go_to_the_log_under_loglevel(self):
        # The engine's warning of an element it does not honour: in the
        # module's log at level 2 and above, not at level 1.
        warned = '<speak>Hello <audio>world</audio>.</speak>'
        warning = 'decoder: SSML: <audio> is not honoured'
        for level, logged in ((1, False), (3, True)):
            _, second = self.module.block('LOGLEVEL', ['log_level=%d' % level])
            self.assertEqual(second.code, 203)
            before = self.module.log().count(warning)
            self.assertEqual(self.module.speak(warned)[-1].code, 702)
            self.assertEqual(self.module.log().count(warning) > before, logged,
                             (level, self.module.log()[-500:]))

    def test_speak_sends_the_engines_samples(self):
        expected, _ = self.engine.speak(SENTENCE)
        events = self.module.speak(SENTENCE)
        self.assertEqual(events[0].code, 701)
        self.assertEqual(events[-1].code, 702)
        blocks = [e for e in events if e.code == 705]
        self.assertGreater(len(blocks), 0)
        self.assertEqual(set(codes(events[1:-1])), {705})
        for block in blocks:
            self.assertEqual(block.fields['bits'], 16)
            self.assertEqual(block.fields['num_channels'], 1)
            self.assertEqual(block.fields['sample_rate'], self.engine.sample_rate)
            self.assertEqual(block.fields['num_samples'] * 2, len(block.audio))
            self.assertEqual(block.fields['big_endian'], int(sys.byteorder == 'big'))
        self.assertEqual(sd_protocol.audio_of(events), expected)
        self.assertGreater(len(expected), self.engine.sample_rate)  # > 0.5 s

    def test_marks_follow_the_audio_before_them(self):
        expected, marks = self.engine.speak(MARKED, flags=1)
        self.assertEqual([m[0] for m in marks], ['one', 'two', 'three'])
        events = self.module.speak(MARKED)
        self.assertEqual(sd_protocol.audio_of(events), expected)
        seen, samples = [], 0
        for e in events:
            if e.code == 705:
                samples += len(e.audio) // 2
            elif e.code == 700:
                self.assertEqual(e.text, 'INDEX MARK')
                seen.append((e.lines[0], samples))
        self.assertEqual(seen, [(name, min(at, len(expected) // 2)) for name, at in marks])

    def test_stop_mid_sentence_then_speak(self):
        self.module.speak_until_audio(LONG)
        self.module.send('STOP')
        events = self.module.events_until()
        self.assertEqual(events[-1].code, 703)
        self.assertNotIn(702, codes(events))
        # A few seconds at most went out of a message of minutes.
        self.assertLess(len(sd_protocol.audio_of(events)), 30 * 2 * self.engine.sample_rate)
        self.assertServes()

    def test_pause_stops_at_the_next_mark(self):
        text = ('<speak>' + ''.join('<mark name="__spd_id_%d"/>Sentence number %d goes here. '
                                    % (i, i) for i in range(30)) + '</speak>')
        self.module.speak_until_audio(text)
        self.module.send('PAUSE')
        events = self.module.events_until()
        self.assertEqual(events[-1].code, 704, codes(events))
        self.assertEqual(events[-2].code, 700)
        self.assertTrue(events[-2].lines[0].startswith('__spd_id_'))
        self.assertServes()

    def test_list_voices(self):
        reply = self.module.command('LIST VOICES')
        self.assertEqual(reply.code, 200)
        listed = [tuple(line.split('\t')) for line in reply.lines]
        self.assertEqual(listed, [(name, language, ' ' + gender + ', ' + description)
                                  for name, language, gender, _, description
                                  in self.engine.voices(with_description=True)])
        self.assertTrue(all(description for *_, description
                            in self.engine.voices(with_description=True)))

    def test_characters_are_read_by_name(self):
        # Each spoken, as a say-as of characters reads it (the engine's names).
        for language in ['en', 'ja']:
            self.module.block('SET', ['language=' + language])
            engine = self.engine if language == 'en' else sd_protocol.Engine(LIBRARY, 'ja')
            try:
                for character in CHARACTERS:
                    expected, _ = engine.speak(characters(character), flags=1)
                    events = self.module.speak(character, 'CHAR')
                    self.assertEqual(events[-1].code, 702, (language, character))
                    audio = sd_protocol.audio_of(events)
                    self.assertGreaterEqual(voiced_seconds(audio, engine.sample_rate), 0.15,
                                            (language, character, self.module.log()[-2000:]))
                    # Kana and kanji are read, not named: as text, which the
                    # English voice hands to the Japanese one.
                    if character != '京':
                        self.assertEqual(audio, expected, (language, character))
            finally:
                if engine is not self.engine:
                    engine.close()
                self.module.block('SET', ['language=NULL'])

    def test_keys_are_read_by_name(self):
        for language in ['en', 'ja']:
            self.module.block('SET', ['language=' + language])
            rate = None
            try:
                for key in KEYS:
                    events = self.module.speak(key, 'KEY')
                    self.assertEqual(events[-1].code, 702, (language, key))
                    rate = rate or [e.fields['sample_rate'] for e in events if e.code == 705][0]
                    self.assertGreaterEqual(
                        voiced_seconds(sd_protocol.audio_of(events), rate), 0.15, (language, key))
                # A key of one character is read as CHAR reads it.
                self.assertEqual(sd_protocol.audio_of(self.module.speak('é', 'KEY')),
                                 sd_protocol.audio_of(self.module.speak('é', 'CHAR')), language)
            finally:
                self.module.block('SET', ['language=NULL'])

    def test_capital_letters_are_said_as_such(self):
        plain = sd_protocol.audio_of(self.module.speak('É', 'CHAR'))
        self.module.block('SET', ['cap_let_recogn=spell'])
        try:
            capital = sd_protocol.audio_of(self.module.speak('É', 'CHAR'))
            small = sd_protocol.audio_of(self.module.speak('é', 'CHAR'))
        finally:
            self.module.block('SET', ['cap_let_recogn=none'])
        self.assertGreater(len(capital), len(plain) + self.engine.sample_rate // 5)
        self.assertEqual(small, plain)

    def test_punctuation_without_a_language(self):
        text = 'Hi, #1 (a) b.'
        plain, _ = self.engine.speak(text)
        try:
            # Without a language the module speaks the punctuation itself.
            for language in ['c', 'NULL']:
                lengths = []
                for mode in ['none', 'some', 'most', 'all']:
                    self.module.block('SET', ['language=' + language, 'punctuation_mode=' + mode])
                    lengths.append(len(sd_protocol.audio_of(self.module.speak(text))))
                self.assertEqual(lengths[0], len(plain), language)
                for fewer, more in zip(lengths, lengths[1:]):
                    self.assertGreater(more, fewer + self.engine.sample_rate // 5,
                                       (language, lengths))
            # With one, the daemon writes it as words: the module leaves it.
            self.module.block('SET', ['language=en', 'punctuation_mode=all'])
            self.assertEqual(sd_protocol.audio_of(self.module.speak(text)), plain)
        finally:
            self.module.block('SET', ['language=NULL', 'punctuation_mode=none'])

    def test_malformed_ssml_is_spoken_as_its_text(self):
        # (document, its text as the module speaks it).
        cases = [
            ('<speak>Hello <break time=</speak', 'Hello '),
            ('<speak><prosody rate="slow">Hello &amp; welcome</speak>', 'Hello & welcome'),
            ('<speak>Good <emphasis>morning</speak> &lt;friend&gt;', 'Good morning <friend>'),
        ]
        for document, text in cases:
            expected, _ = self.engine.speak('<speak>%s</speak>' % escape(text), flags=1)
            events = self.module.speak(document)
            self.assertEqual(events[-1].code, 702, document)
            audio = sd_protocol.audio_of(events)
            self.assertGreaterEqual(voiced_seconds(audio, self.engine.sample_rate), 0.2, document)
            self.assertEqual(audio, expected, document)
        self.assertIn('speaking its text', self.module.log())

    def test_ssml_after_a_prologue(self):
        body = '<speak>Hello <mark name="m"/>there.</speak>'
        expected, _ = self.engine.speak(body, flags=1)
        for prologue in ['<!-- a comment -->', '<?xml version="1.0"?>\n<!-- c -->\n',
                         '<!DOCTYPE speak PUBLIC "-//W3C//DTD SYNTHESIS 1.0//EN" "s.dtd">',
                         '\ufeff', '\ufeff<?xml version="1.0" encoding="UTF-8"?>']:
            events = self.module.speak(prologue + body)
            self.assertEqual(events[-1].code, 702, prologue)
            self.assertIn(700, codes(events), prologue)
            self.assertEqual(sd_protocol.audio_of(events), expected, prologue)

    def test_char_key_and_icon(self):
        for command, argument in [('CHAR', 'a'), ('CHAR', '?'), ('CHAR', 'é'), ('KEY', 'shift_a'),
                                  ('KEY', 'F5'), ('KEY', 'control_alt_delete'),
                                  ('KEY', 'kp-enter')]:
            events = self.module.speak(argument, command)
            self.assertEqual(events[-1].code, 702, (command, argument))
            self.assertTrue(sd_protocol.audio_of(events), (command, argument))
        events = self.module.speak('message', 'SOUND_ICON')
        self.assertEqual(codes(events), [701, 706, 702])
        self.assertEqual(events[1].lines, ['message'])

    def test_bad_messages(self):
        # (what, command, lines, events the module answers with).
        cases = [
            ('malformed SSML', 'SPEAK', ['<speak>Hello <break time=</speak'], None),
            ('unclosed element', 'SPEAK', ['<speak><prosody rate="slow">Hello</speak>'], None),
            ('nothing but a broken tag', 'SPEAK', ['<speak'], None),
            ('empty message', 'SPEAK', [''], [701, 702]),
            ('empty SSML', 'SPEAK', ['<speak></speak>'], [701, 702]),
            ('a mark alone', 'SPEAK', ['<speak><mark name="m"/></speak>'], [701, 700, 702]),
            ('a line of one dot', 'SPEAK', ['Hello', '.', 'world'], None),
        ]
        for what, command, lines, expected in cases:
            events = self.module.speak('\n'.join(lines), command)
            if expected is None:
                self.assertEqual(events[-1].code, 702, what)
            else:
                self.assertEqual(codes(events), expected, what)
            self.assertServes()

    def test_refused_messages(self):
        # (what, command, lines, second reply): refused after the text.
        cases = [
            ('not UTF-8', 'SPEAK', [b'Hello \xff\xfe world'], 302),
            ('CHAR of two lines', 'CHAR', ['a', 'b'], 302),
            ('empty KEY', 'KEY', [''], 302),
        ]
        for what, command, lines, code in cases:
            first = self.module.command(command)
            self.assertEqual(first.code, 202, what)
            second = self.module.command(*lines, '.')
            self.assertEqual(second.code, code, what)
        self.assertServes()

    def test_voice_choice(self):
        # (settings, the voice the C API opens for the same speech, text).
        cases = [
            (['synthesis_voice=no-such-voice'], '', SENTENCE),
            (['language=xx-YY'], '', SENTENCE),
            (['language=c', 'voice=child_female'], '', SENTENCE),
            (['language=ja'], 'ja', JAPANESE),
            (['language=ja-JP', 'voice=female1'], 'ja', JAPANESE),
            (['language=en_US', 'voice=female2'], 'en-US-slt-hmm-embedded', SENTENCE),
            (['language=ja', 'synthesis_voice=EN-US-SLT-HMM-16K'], 'en-US-slt-hmm-16k', SENTENCE),
        ]
        for lines, voice, text in cases:
            self.module.block('SET', lines)
            engine = sd_protocol.Engine(LIBRARY, voice) if voice else self.engine
            expected, _ = engine.speak(text)
            if voice:
                engine.close()
            events = self.module.speak(text)
            self.assertEqual(events[-1].code, 702, lines)
            self.assertEqual(sd_protocol.audio_of(events), expected, lines)
            self.module.block('SET', ['synthesis_voice=NULL', 'language=NULL', 'voice=male1'])

    def test_controls(self):
        # (settings, the C API's rate, pitch, volume and pitch range), from
        # the mapping 2^(rate/50), 2^(pitch/100), (volume+100)/200,
        # (pitch_range+100)/100.
        cases = [
            (['rate=50', 'pitch=0', 'volume=0', 'pitch_range=0'], (2.0, 1.0, 0.5, 1.0)),
            (['rate=-100', 'pitch=100', 'volume=100', 'pitch_range=-100'], (0.25, 2.0, 1.0, 0.0)),
            (['rate=0', 'pitch=-100', 'volume=-50', 'pitch_range=100'], (1.0, 0.5, 0.25, 2.0)),
        ]
        try:
            for lines, controls in cases:
                self.module.block('SET', lines)
                self.engine.set_controls(*controls)
                expected, _ = self.engine.speak(SENTENCE)
                self.assertEqual(sd_protocol.audio_of(self.module.speak(SENTENCE)), expected, lines)
        finally:
            self.module.block('SET', ['rate=0', 'pitch=0', 'volume=0', 'pitch_range=0'])
            self.engine.set_controls()

    def test_loudness_and_pitch_range(self):
        rate = self.engine.sample_rate
        text = 'Did you really paint the whole kitchen yellow, all by yourself?'

        def spoken(lines, message=text):
            self.module.block('SET', lines)
            return sd_protocol.samples_of(sd_protocol.audio_of(self.module.speak(message)))

        try:
            # Debian's default volume, 100: -13 dBFS over speech (7,336), +-2 dB.
            loud = spoken(['volume=100'])
            self.assertAlmostEqual(sd_protocol.speech_rms(loud, rate) / 7336, 1, delta=0.26)
            middle = spoken(['volume=0'])
            self.assertGreaterEqual(sd_protocol.speech_rms(loud, rate),
                                    1.5 * sd_protocol.speech_rms(middle, rate))
            self.assertEqual(max(abs(v) for v in spoken(['volume=-100'])), 0)
            # Loud text, loudest volume: nothing clips.
            shout = spoken(['volume=100', 'pitch=100'], 'AAAH! WOW! NO WAY! YES! GO GO GO!')
            self.assertEqual(sum(1 for v in shout if abs(v) >= 32767), 0)
            # The pitch's swings: flat, the voice's own, twice them.
            spreads = [sd_protocol.f0_spread(spoken(['volume=100', 'pitch_range=%d' % r]), rate)
                       for r in (-100, 0, 100)]
            self.assertLess(spreads[0], 0.5 * spreads[1], spreads)
            self.assertGreater(spreads[2], 1.5 * spreads[1], spreads)
        finally:
            self.module.block('SET', ['volume=0', 'pitch=0', 'pitch_range=0'])

    def test_spelling(self):
        self.module.block('SET', ['spelling_mode=on'])
        try:
            # Each word in a say-as of characters, the punctuation between.
            expected, _ = self.engine.speak(
                '<speak><say-as interpret-as="characters">Ab</say-as>, '
                '<say-as interpret-as="characters">c</say-as></speak>', flags=1)
            self.assertGreater(len(expected), self.engine.sample_rate)  # > 0.5 s
            for text in ['<speak>Ab, c</speak>', 'Ab, c']:
                self.assertEqual(sd_protocol.audio_of(self.module.speak(text)), expected, text)
        finally:
            self.module.block('SET', ['spelling_mode=off'])

    def test_a_megabyte_of_text(self):
        text = ('Words and more words. ' * 48000)[:1 << 20]
        start = time.monotonic()
        self.module.speak_until_audio(text)
        self.module.send('STOP')
        self.assertEqual(self.module.events_until()[-1].code, 703)
        self.assertLess(time.monotonic() - start, 20)
        self.assertServes()

    def test_garbage_and_unknown_commands(self):
        for line in [b'\x00\x01\xfe\xff garbage \x7d\x0d', b'SPEAKS', b'HELLO', b'', b'stop',
                     bytes(range(1, 10)) + bytes(range(11, 256))]:
            self.assertEqual(self.module.command(line).code, 300, line)
        self.assertServes()

    def test_speak_while_speaking_and_stop_when_idle(self):
        self.module.send('STOP')
        self.module.send('STOP')
        self.module.send('PAUSE')
        # No reply to those: the next reply is LIST VOICES'.
        self.assertEqual(self.module.command('LIST VOICES').code, 200)
        self.module.block('SPEAK', [LONG])
        refused = self.module.command('SPEAK')
        self.assertEqual(refused.code, 301)
        self.module.send('STOP')
        self.assertEqual(self.module.events_until()[-1].code, 703)
        self.assertServes()


class LifecycleTest(unittest.TestCase):
    """Cases that end the module or need a fresh one."""

    def test_help(self):
        result = subprocess.run([BINARY, '--help'], stdin=subprocess.DEVNULL,
                                capture_output=True, text=True, timeout=30)
        self.assertEqual(result.returncode, 0)
        self.assertIn('usage: sd_ttsengine [CONFIG_FILE]', result.stdout)

    def test_speaking_before_init_is_refused(self):
        module = sd_protocol.Module(BINARY)
        self.assertEqual(module.command('SPEAK').code, 401)
        self.assertEqual(module.command('LIST VOICES').code, 200)
        module.start()
        self.assertEqual(module.speak(SENTENCE)[-1].code, 702)
        self.assertEqual(module.close(), 0)

    def test_init_fails_with_the_reason(self):
        module = sd_protocol.Module(BINARY, voice='no-such-voice')
        reply = module.command('INIT', timeout=120)
        self.assertEqual(reply.code, 399)
        self.assertTrue(reply.lines and reply.lines[0], reply)
        self.assertEqual(module.command('SPEAK').code, 401)
        self.assertEqual(module.command('QUIT').code, 210)
        self.assertEqual(module.close(), 0)

    def test_input_closed_mid_message(self):
        for tail in [['SPEAK', 'Hello'], ['SET', 'rate=10'], ['SPEAK', LONG, '.']]:
            module = sd_protocol.Module(BINARY)
            module.start()
            module.send(*tail)
            start = time.monotonic()
            self.assertEqual(module.close(timeout=20), 0, tail)
            self.assertLess(time.monotonic() - start, 20)

    def test_quit_while_speaking(self):
        module = sd_protocol.Module(BINARY)
        module.start()
        module.block('SPEAK', [LONG])
        module.send('QUIT')
        while True:
            e = module.next()
            if e.code == 210:
                break
        module.proc.wait(20)
        self.assertEqual(module.close(), 0)

    def test_quit_with_the_output_unread(self):
        # Nobody reads the module's output: its speaker blocks on the full
        # pipe, and QUIT still ends it within 100 ms (a loose bound here).
        proc = subprocess.Popen([BINARY, ''], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                stderr=subprocess.DEVNULL)
        try:
            def until(prefix):
                deadline = time.monotonic() + 120
                while time.monotonic() < deadline:
                    line = proc.stdout.readline()
                    self.assertTrue(line, 'the module ended its output')
                    if line.startswith(prefix):
                        return
                self.fail('no %r' % prefix)

            def send(data):
                proc.stdin.write(data.encode())
                proc.stdin.flush()

            send('INIT\n')
            until(b'299 ')
            send('AUDIO\naudio_output_method=server\n.\n')
            until(b'203 ')
            send('SPEAK\n')
            until(b'202 ')
            send(LONG + '\n.\n')
            until(b'200 ')
            time.sleep(2)  # a pipe fills in about a second of audio
            start = time.monotonic()
            send('QUIT\n')
            proc.wait(10)
            elapsed = time.monotonic() - start
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.wait()
            proc.stdout.close()
            proc.stdin.close()
        print('QUIT with the output unread: exit after %.0f ms' % (elapsed * 1000),
              file=sys.stderr)
        self.assertEqual(proc.returncode, 0)
        self.assertLess(elapsed, 0.5)

    def test_memory_after_every_voice(self):
        # One message in each voice: at most the default voice and two more
        # stay open.
        voices = [name for name, _, _, _ in sd_protocol.Engine(LIBRARY).voices()]
        module = sd_protocol.Module(BINARY)
        module.start()
        rss, first_audio = [], []
        for name in voices:
            module.block('SET', ['synthesis_voice=' + name])
            start = time.monotonic()
            events = module.speak('Hello there.' if name.startswith('en') else 'こんにちは。')
            self.assertEqual(events[-1].code, 702, name)
            self.assertTrue(sd_protocol.audio_of(events), name)
            first_audio.append(min(e.time for e in events if e.code == 705) - start)
            rss.append(module.rss_kb())
        print('first audio of the first message in each voice (ms, its opening included): %s'
              % ', '.join('%s %.0f' % (n, t * 1000) for n, t in zip(voices, first_audio)),
              file=sys.stderr)
        self.assertEqual(module.command('QUIT').code, 210)
        self.assertEqual(module.close(), 0)
        print('resident memory after each of %d voices (MB): %s' % (
            len(voices), ' '.join('%.0f' % (kb / 1024) for kb in rss)), file=sys.stderr)
        self.assertLess(max(rss), 150 * 1024, rss)

    def test_a_thousand_messages_keep_memory_flat(self):
        module = sd_protocol.Module(BINARY)
        module.start()
        kinds = [
            lambda: module.speak('<speak>Hi <mark name="m"/>there.</speak>'),
            lambda: module.speak('<speak>Bad <break</speak'),
            lambda: module.speak(''),
            lambda: module.speak('x', 'CHAR'),
            lambda: module.command(b'\xff\xfe garbage'),
        ]
        rss = {}
        for i in range(1000):
            kinds[i % len(kinds)]()
            if i + 1 in (200, 1000):
                rss[i + 1] = module.rss_kb()
        self.assertEqual(module.command('QUIT').code, 210)
        self.assertEqual(module.close(), 0)
        # Flat after the warm-up: at most a few hundred bytes a message.
        per_message = (rss[1000] - rss[200]) * 1024 / 800
        print('growth after the warm-up: %.0f bytes a message' % per_message, file=sys.stderr)
        self.assertLess(per_message, 300, rss)


if __name__ == '__main__':
    unittest.main(verbosity=2)
