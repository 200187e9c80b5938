"""sd_ttsengine driven through its protocol as speech-dispatcher drives it.

  SD_TTSENGINE=P/lib/speech-dispatcher-modules/sd_ttsengine \
  TTSENGINE_LIBRARY=P/lib/libttsengine.so /usr/bin/python3 protocol_test.py

(P an install prefix, or build/bin/sd_ttsengine and build/lib/libttsengine.so
of the build tree; TTSENGINE_DATA_DIR, when set, names the data of both.)

The audio the module sends must be the samples the C API gives for the same
text; the marks must come where the C API puts them."""

import os
import subprocess
import sys
import time
import unittest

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
            ('malformed SSML', 'SPEAK', ['<speak>Hello <break time=</speak'], [701, 703]),
            ('unclosed element', 'SPEAK', ['<speak><prosody rate="slow">Hello</speak>'], [701, 703]),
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
        # (settings, the C API's rate, pitch and volume), from the mapping
        # 2^(rate/50), 2^(pitch/100), (volume+100)/100 up to 1.
        cases = [
            (['rate=50', 'pitch=0', 'volume=0'], (2.0, 1.0, 1.0)),
            (['rate=-100', 'pitch=100', 'volume=100'], (0.25, 2.0, 1.0)),
            (['rate=0', 'pitch=-100', 'volume=-50'], (1.0, 0.5, 0.5)),
        ]
        try:
            for lines, (rate, pitch, volume) in cases:
                self.module.block('SET', lines)
                self.engine.set_controls(rate, pitch, volume)
                expected, _ = self.engine.speak(SENTENCE)
                self.assertEqual(sd_protocol.audio_of(self.module.speak(SENTENCE)), expected, lines)
        finally:
            self.module.block('SET', ['rate=0', 'pitch=0', 'volume=0'])
            self.engine.set_controls()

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
        # Flat: what a leak of a few hundred bytes per message would show.
        self.assertLess(rss[1000] - rss[200], 2048, rss)


if __name__ == '__main__':
    unittest.main(verbosity=2)
