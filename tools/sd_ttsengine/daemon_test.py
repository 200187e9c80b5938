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

BINARY = os.environ['SD_TTSENGINE']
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
    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    import sd_protocol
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
        client = self.client()
        events = []
        done = threading.Event()

        def on_event(kind, index_mark=None):
            events.append(index_mark if kind == speechd.CallbackType.INDEX_MARK else kind)
            if kind in (speechd.CallbackType.END, speechd.CallbackType.CANCEL):
                done.set()

        try:
            client.speak('<speak>One <mark name="first"/>two <mark name="second"/>three.</speak>',
                         callback=on_event,
                         event_types=(speechd.CallbackType.BEGIN, speechd.CallbackType.END,
                                      speechd.CallbackType.CANCEL,
                                      speechd.CallbackType.INDEX_MARK))
            self.assertTrue(done.wait(60), (events, self.daemon.log()))
        finally:
            client.close()
        self.assertEqual(events, [speechd.CallbackType.BEGIN, 'first', 'second',
                                  speechd.CallbackType.END])

    def test_cancel_gives_cancel(self):
        client = self.client()
        events = []
        begun, done = threading.Event(), threading.Event()

        def on_event(kind, index_mark=None):
            events.append(kind)
            if kind == speechd.CallbackType.BEGIN:
                begun.set()
            if kind in (speechd.CallbackType.END, speechd.CallbackType.CANCEL):
                done.set()

        try:
            client.speak('<speak>' + 'A long message that is cancelled early. ' * 30 + '</speak>',
                         callback=on_event,
                         event_types=(speechd.CallbackType.BEGIN, speechd.CallbackType.END,
                                      speechd.CallbackType.CANCEL))
            self.assertTrue(begun.wait(60), self.daemon.log())
            client.cancel()
            self.assertTrue(done.wait(30), (events, self.daemon.log()))
        finally:
            client.close()
        self.assertEqual(events, [speechd.CallbackType.BEGIN, speechd.CallbackType.CANCEL])


if __name__ == '__main__':
    unittest.main(verbosity=2)
