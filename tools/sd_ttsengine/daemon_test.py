"""sd_ttsengine under Debian's speech-dispatcher, as the README sets it up.

  SD_TTSENGINE_PREFIX=P SD_TTSENGINE=P/lib/speech-dispatcher-modules/sd_ttsengine \
  README=README.md WORK=<scratch dir> /usr/bin/python3 daemon_test.py

P is an install prefix (cmake --install). A private daemon (its own
configuration directory, socket, HOME and runtime directory) loads only
this module: the README section's AddModule line, its prefix /opt/ttsengine
replaced by P, is the whole module list of its speechd.conf, and the
section's spd-say commands run as written. ALSA's default device is a file,
so what the daemon plays can be read back. (TTSENGINE_DATA_DIR, when set,
reaches the module through the daemon.)"""

import array
import math
import os
import re
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import unittest

import speechd

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import sd_protocol  # noqa: E402

BINARY = os.environ['SD_TTSENGINE']
LIBRARY = os.environ['TTSENGINE_LIBRARY']
PREFIX = os.environ['SD_TTSENGINE_PREFIX']
README = os.environ['README']
WORK = os.environ['WORK']
PREFIX_IN_README = '/opt/ttsengine'
SECTION = 'Use with speech-dispatcher'


def readme_section():
    """The section's code lines: its AddModule line and its commands."""
    with open(README, encoding='utf-8') as f:
        text = f.read()
    start = text.index('## ' + SECTION)
    end = text.find('\n## ', start + 1)
    section = text[start:end if end >= 0 else len(text)]
    # Code blocks: lines indented by four spaces.
    code = [l.strip() for l in re.findall(r'\n    ([^\n]+)', section)]
    add_module = [l for l in code if l.startswith('AddModule')]
    commands = [l for l in code if l.startswith('spd-say')]
    return add_module, commands


def speech_seconds(raw, rate):
    """Seconds of 10 ms frames above -50 dBFS in 16-bit mono `raw`."""
    samples = array.array('h')
    samples.frombytes(raw[:len(raw) // 2 * 2])
    if sys.byteorder == 'big':
        samples.byteswap()
    frame = rate // 100
    loud = 0
    for i in range(0, len(samples) - frame + 1, frame):
        energy = sum(s * s for s in samples[i:i + frame]) / frame
        if math.sqrt(energy) > 32768 * 10 ** (-50 / 20):
            loud += 1
    return loud / 100.0


class Daemon:
    def __init__(self, work):
        self.work = work
        shutil.rmtree(work, ignore_errors=True)
        add_module, self.commands = readme_section()
        assert len(add_module) == 1, add_module
        assert PREFIX_IN_README in add_module[0], add_module
        conf_dir = os.path.join(work, 'conf')
        home = os.path.join(work, 'home')
        runtime = os.path.join(work, 'run')
        for d in (conf_dir, home, runtime, os.path.join(work, 'log')):
            os.makedirs(d, exist_ok=True)
        os.chmod(runtime, 0o700)
        with open(os.path.join(conf_dir, 'speechd.conf'), 'w') as f:
            f.write('LogLevel 4\nLogDir "%s"\nAudioOutputMethod "alsa"\n'
                    'DefaultModule "ttsengine"\n%s\n'
                    % (os.path.join(work, 'log'), add_module[0].replace(PREFIX_IN_README, PREFIX)))
        self.out = os.path.join(work, 'out.raw')
        with open(os.path.join(home, '.asoundrc'), 'w') as f:
            f.write('pcm.!default { type file; slave.pcm "null"; file "%s"; format "raw" }\n'
                    % self.out)
        # A short path: a socket's may not exceed 107 bytes.
        self.socket_dir = tempfile.mkdtemp(prefix='sd_ttsengine.')
        self.socket = os.path.join(self.socket_dir, 'socket')
        self.env = dict(os.environ, HOME=home, XDG_RUNTIME_DIR=runtime,
                        XDG_CONFIG_HOME=os.path.join(home, '.config'),
                        SPEECHD_ADDRESS='unix_socket:' + self.socket)
        self.env.pop('DISPLAY', None)
        self.proc = subprocess.Popen(
            ['speech-dispatcher', '-s', '-t', '30', '-C', conf_dir, '-S', self.socket],
            env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            start_new_session=True)
        deadline = time.monotonic() + 30
        while not os.path.exists(self.socket):
            if self.proc.poll() is not None or time.monotonic() > deadline:
                raise AssertionError('speech-dispatcher did not start:\n' + self.log())
            time.sleep(0.05)

    def played(self):
        try:
            with open(self.out, 'rb') as f:
                return f.read()
        except FileNotFoundError:
            return b''

    def log(self):
        text = ''
        for name in ('speech-dispatcher.log', 'ttsengine.log'):
            path = os.path.join(self.work, 'log', name)
            if os.path.exists(path):
                with open(path, errors='replace') as f:
                    text += '--- %s\n%s' % (name, f.read()[-6000:])
        return text

    def stop(self):
        """Ends the daemon, which QUITs the module; then whatever of its
        process group is left."""
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        try:
            os.killpg(self.proc.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        shutil.rmtree(self.socket_dir, ignore_errors=True)


def voice_rates(languages):
    """The sample rate of each language's voice, as the module's 705 blocks
    give it when run directly."""
    module = sd_protocol.Module(BINARY)
    module.start()
    rates = {}
    for language in languages:
        module.block('SET', ['language=' + language])
        events = module.speak('1')
        rates[language] = [e.fields['sample_rate'] for e in events if e.code == 705][0]
    module.command('QUIT')
    module.close()
    return rates


def language_of(command):
    args = shlex.split(command)
    return args[args.index('-l') + 1] if '-l' in args else 'NULL'


class DaemonTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.daemon = Daemon(WORK)
        cls.rates = voice_rates(set(language_of(c) for c in cls.daemon.commands))

    @classmethod
    def tearDownClass(cls):
        cls.daemon.stop()

    def run_say(self, command):
        args = shlex.split(command)
        self.assertEqual(args[0], 'spd-say')
        before = self.daemon.played()
        result = subprocess.run(args, env=self.daemon.env, timeout=60, capture_output=True)
        self.assertEqual(result.returncode, 0, (command, result.stderr, self.daemon.log()))
        # The file sink may be closed and opened again between messages.
        after = self.daemon.played()
        return after[len(before):] if after.startswith(before) else after

    def test_readme_commands_speak(self):
        self.assertTrue(any('-l ja' in c for c in self.daemon.commands))
        for command in self.daemon.commands:
            audio = self.run_say(command)
            rate = self.rates[language_of(command)]
            seconds = speech_seconds(audio, rate)
            print('%s: %.2f s of audio at %d Hz, %.2f s of it speech'
                  % (command, len(audio) / 2 / rate, rate, seconds), file=sys.stderr)
            self.assertGreaterEqual(seconds, 0.5, (command, len(audio), self.daemon.log()))

    def test_voices_are_listed(self):
        result = subprocess.run(['spd-say', '-o', 'ttsengine', '-L'], env=self.daemon.env,
                                timeout=60, capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertRegex(result.stdout, r'\n\s*\S+\s+en-US\s+\S+')

    def client(self):
        client = speechd.SSIPClient('daemon_test', address='unix_socket:' + self.daemon.socket,
                                    autospawn=False)
        client.set_output_module('ttsengine')
        client.set_data_mode(speechd.DataMode.SSML)
        return client

    def test_ssml_client_gets_begin_marks_end(self):
        # The marks' places in the audio are the protocol test's (against
        # the C API's): the daemon's file sink is not paced, so here only
        # what the client sees, in order, and the whole audio.
        document = '<speak>One <mark name="first"/>two <mark name="second"/>three.</speak>'
        engine = sd_protocol.Engine(LIBRARY)
        try:
            whole, marks = engine.speak(document, flags=1)
        finally:
            engine.close()
        self.assertEqual([m[0] for m in marks], ['first', 'second'])
        client = self.client()
        events = []
        done = threading.Event()

        def on_event(kind, index_mark=None):
            events.append(index_mark if kind == speechd.CallbackType.INDEX_MARK else kind)
            if kind in (speechd.CallbackType.END, speechd.CallbackType.CANCEL):
                done.set()

        before = self.daemon.played()
        try:
            client.speak(document, callback=on_event,
                         event_types=(speechd.CallbackType.BEGIN, speechd.CallbackType.END,
                                      speechd.CallbackType.CANCEL,
                                      speechd.CallbackType.INDEX_MARK))
            self.assertTrue(done.wait(60), (events, self.daemon.log()))
        finally:
            client.close()
        # The client library registers a message's callback only once the
        # daemon has answered SPEAK with its id, so a BEGIN that comes as fast
        # as the audio now does may reach it before the callback exists; when
        # it arrives it comes first.
        if events[:1] == [speechd.CallbackType.BEGIN]:
            events = events[1:]
        self.assertEqual(events, ['first', 'second', speechd.CallbackType.END])
        after = self.daemon.played()
        played = after[len(before):] if after.startswith(before) else after
        self.assertGreaterEqual(len(played), len(whole) * 9 // 10, (len(played), len(whole)))

    def test_spd_say_characters_keys_and_punctuation(self):
        rate = self.rates['NULL']
        for args in (['-c', 'é'], ['-c', 'Ж'], ['-k', 'shift_a'], ['-k', 'F5']):
            audio = self.run_say(shlex.join(['spd-say', '-o', 'ttsengine', '-w'] + args))
            self.assertGreaterEqual(speech_seconds(audio, rate), 0.15, args)
        # The punctuation modes say more and more.
        text = 'Hi, #1 (a) b.'
        seconds = [speech_seconds(self.run_say(shlex.join(
                       ['spd-say', '-o', 'ttsengine', '-w', '-m', mode, text])), rate)
                   for mode in ('none', 'all')]
        print('spd-say -m none and all: %s s of speech' % seconds, file=sys.stderr)
        self.assertGreater(seconds[1], seconds[0] + 0.5, seconds)

    def test_volume_pitch_range_and_scripts_through_spd_say(self):
        rate = self.rates['NULL']
        text = 'Did you really paint the whole kitchen yellow, all by yourself?'

        def samples(*args):
            audio = self.run_say(shlex.join(['spd-say', '-o', 'ttsengine', '-w'] + list(args)))
            out = array.array('h')
            out.frombytes(audio[:len(audio) // 2 * 2])
            if sys.byteorder == 'big':
                out.byteswap()
            return out

        loud, middle = samples('-i', '100', text), samples('-i', '0', text)
        rms = [sd_protocol.speech_rms(x, rate) for x in (loud, middle)]
        print('spd-say -i 100 and 0: speech RMS %s' % rms, file=sys.stderr)
        self.assertLessEqual(abs(20 * math.log10(rms[0] / 7336)), 2, rms)  # -13 dBFS, +-2 dB
        self.assertGreaterEqual(rms[0], 1.5 * rms[1])
        self.assertEqual(sum(1 for v in loud if abs(v) >= 32767), 0)
        spreads = [sd_protocol.f0_spread(samples('-i', '100', '-R', r, text), rate)
                   for r in ('-100', '0', '100')]
        print('spd-say -R -100, 0, 100: f0 spread %s semitones' % spreads, file=sys.stderr)
        self.assertLess(spreads[0], 0.5 * spreads[1], spreads)
        self.assertGreater(spreads[2], 1.5 * spreads[1], spreads)
        english = speech_seconds(self.run_say(shlex.join(
            ['spd-say', '-o', 'ttsengine', '-w', 'He said it and flew.'])), rate)
        mixed = speech_seconds(self.run_say(shlex.join(
            ['spd-say', '-o', 'ttsengine', '-w',
             'He said 今日は良い天気です and flew to Москва и Петербург.'])), rate)
        self.assertGreater(mixed, english + 1.5, (english, mixed))

    def test_letters_and_keys_through_the_client(self):
        # python3-speechd's char and key, played by the daemon: each spoken.
        rate = self.rates['NULL']
        client = self.client()
        try:
            for method, argument in [('char', 'é'), ('char', 'Ω'), ('char', '?'),
                                     ('key', 'shift_a'), ('key', 'kp-enter')]:
                done = threading.Event()
                before = self.daemon.played()
                getattr(client, method)(argument)
                # char and key take no callback: a short message after them
                # ends when they have been played.
                client.speak('<speak>.</speak>', callback=lambda *a, **k: done.set(),
                             event_types=(speechd.CallbackType.END,
                                          speechd.CallbackType.CANCEL))
                self.assertTrue(done.wait(60), (method, argument, self.daemon.log()))
                after = self.daemon.played()
                audio = after[len(before):] if after.startswith(before) else after
                self.assertGreaterEqual(speech_seconds(audio, rate), 0.15, (method, argument))
        finally:
            client.close()

    def test_cancel_gives_cancel(self):
        rate = self.rates['NULL']
        client = self.client()
        events = []
        begun, done, second_begun = threading.Event(), threading.Event(), threading.Event()

        def on_event(kind, index_mark=None):
            events.append(kind)
            if kind == speechd.CallbackType.BEGIN:
                begun.set()
            if kind in (speechd.CallbackType.END, speechd.CallbackType.CANCEL):
                done.set()

        second_events, second_done = [], threading.Event()

        def on_second(kind, index_mark=None):
            second_events.append(kind)
            if kind == speechd.CallbackType.BEGIN:
                second_begun.set()
            if kind in (speechd.CallbackType.END, speechd.CallbackType.CANCEL):
                second_done.set()

        try:
            # About 140 s of speech, which the module makes many times faster
            # than it is played.
            client.speak('<speak>' + 'A long message that is cancelled early. ' * 60 + '</speak>',
                         callback=on_event,
                         event_types=(speechd.CallbackType.BEGIN, speechd.CallbackType.END,
                                      speechd.CallbackType.CANCEL))
            self.assertTrue(begun.wait(60), self.daemon.log())
            time.sleep(0.2)
            at_cancel = len(self.daemon.played())
            client.cancel()
            self.assertTrue(done.wait(30), (events, self.daemon.log()))
            # A module that went on speaking (the daemon reports the cancel
            # itself) would hold up the next message.
            start = time.monotonic()
            before_second = self.daemon.played()
            client.speak('<speak>Hello there, how are you?</speak>', callback=on_second,
                         event_types=(speechd.CallbackType.BEGIN, speechd.CallbackType.END,
                                      speechd.CallbackType.CANCEL))
            self.assertTrue(second_begun.wait(30), self.daemon.log())
            to_begin = time.monotonic() - start
            self.assertTrue(second_done.wait(30), (second_events, self.daemon.log()))
            to_end = time.monotonic() - start
            after = self.daemon.played()
            second = after[len(before_second):] if after.startswith(before_second) else after
            after_cancel = max(0, len(before_second) - at_cancel) // 2
        finally:
            client.close()
        print('after the cancel: %.2f s of audio; the next message begun in %.0f ms, ended '
              'in %.0f ms, %.2f s of speech played'
              % (after_cancel / rate, to_begin * 1000, to_end * 1000,
                 speech_seconds(second, rate)), file=sys.stderr)
        # The daemon plays as fast as its sink takes the audio: a message of
        # a second or two ends soon after it begins, unless the module is
        # still busy with the cancelled one (the daemon then waits for it).
        self.assertLess(to_end, 2.0)
        # The next message is spoken, and only it: what the daemon played is
        # its audio, not the rest of the cancelled one.
        engine = sd_protocol.Engine(LIBRARY)
        try:
            expected, _ = engine.speak('<speak>Hello there, how are you?</speak>', flags=1)
        finally:
            engine.close()
        self.assertEqual(second_events, [speechd.CallbackType.BEGIN, speechd.CallbackType.END])
        self.assertGreaterEqual(speech_seconds(second, rate), 0.8)
        print('the next message: %d samples played, %d spoken by the C API, equal: %s'
              % (len(second) // 2, len(expected) // 2, second == expected), file=sys.stderr)
        self.assertEqual(len(second), len(expected))
        self.assertEqual(events, [speechd.CallbackType.BEGIN, speechd.CallbackType.CANCEL])
        self.assertLess(to_begin, 0.2)
        # What the daemon had taken before the cancel is written out (its
        # file sink keeps it), nothing the module made after: far less than
        # the message.
        self.assertLess(after_cancel, 30 * rate)


if __name__ == '__main__':
    unittest.main(verbosity=2)
