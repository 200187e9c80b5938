"""The output-module protocol as speech-dispatcher speaks it, for the tests
and the benchmark of sd_ttsengine: a module process on pipes, its output
parsed into replies and events (the 705 blocks decoded), and the engine's
C API through ctypes as the oracle of what the module should send."""

import ctypes
import os
import queue
import subprocess
import tempfile
import threading
import time


class Message:
    """One reply or event: its code, the lines before the last ("NNN-..."),
    the last line's text, and for 705 the decoded audio and its fields."""

    def __init__(self, code, lines, text, audio=None, fields=None):
        self.code, self.lines, self.text = code, lines, text
        self.audio, self.fields = audio, fields or {}
        self.time = time.monotonic()

    def __repr__(self):
        extra = ' %d bytes' % len(self.audio) if self.audio is not None else ''
        return '<%d %r %r%s>' % (self.code, self.lines, self.text, extra)


def hdlc_decode(data):
    out = bytearray()
    escape = False
    for b in data:
        if escape:
            out.append(b ^ 0x20)
            escape = False
        elif b == 0x7D:
            escape = True
        else:
            out.append(b)
    return bytes(out)


def is_event(code):
    return 700 <= code <= 706


class Module:
    """sd_ttsengine on pipes. `send` writes lines; `reply` returns the next
    reply (events met on the way are kept); `events_until` the events up to
    702, 703 or 704."""

    def __init__(self, binary, voice=''):
        self.dir = tempfile.TemporaryDirectory(prefix='sd_ttsengine_test.')
        config = os.path.join(self.dir.name, 'ttsengine.conf')
        with open(config, 'w') as f:
            if voice:
                f.write('TtsEngineDefaultVoice "%s"\n' % voice)
        self.stderr = open(os.path.join(self.dir.name, 'stderr'), 'w+b')
        self.proc = subprocess.Popen([binary, config], stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, stderr=self.stderr)
        self.messages = queue.Queue()
        self.pending_events = []
        self.speaking = False  # from "200 OK SPEAKING" to the message's last event
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        out = self.proc.stdout
        lines = []
        fields = {}
        audio = None
        while True:
            line = out.readline()
            if not line:
                self.messages.put(None)
                return
            if line.startswith(b'705-AUDIO\x00'):
                audio = hdlc_decode(line[len(b'705-AUDIO\x00'):-1])
                continue
            line = line.rstrip(b'\n')
            code = int(line[:3]) if line[:3].isdigit() else -1
            rest = line[4:].decode('utf-8', 'replace')
            if line[3:4] == b'-':
                lines.append(rest)
                if code == 705 and '=' in rest:
                    key, value = rest.split('=', 1)
                    fields[key] = int(value)
                continue
            if code == 200 and rest == 'OK SPEAKING':
                self.speaking = True
            elif code in (702, 703, 704):
                self.speaking = False
            self.messages.put(Message(code, lines, rest, audio, fields))
            lines, fields, audio = [], {}, None

    def send(self, *lines):
        data = b''.join((l if isinstance(l, bytes) else l.encode('utf-8')) + b'\n'
                        for l in lines)
        self.proc.stdin.write(data)
        self.proc.stdin.flush()

    def next(self, timeout=30):
        try:
            message = self.messages.get(timeout=timeout)
        except queue.Empty:
            raise AssertionError('no output within %s s' % timeout)
        if message is None:
            raise AssertionError('the module ended its output')
        return message

    def reply(self, timeout=30):
        while True:
            message = self.next(timeout)
            if not is_event(message.code):
                return message
            self.pending_events.append(message)

    def events_until(self, timeout=60):
        events, self.pending_events = self.pending_events, []
        while not events or events[-1].code not in (702, 703, 704):
            events.append(self.next(timeout))
        return events

    def settle(self):
        """Stops a message still spoken (a failed case's) and drops its
        events."""
        if self.speaking:
            self.send('STOP')
            self.events_until()
        while not self.messages.empty():
            self.messages.get()
        self.pending_events = []

    def command(self, *lines, timeout=30):
        self.send(*lines)
        return self.reply(timeout)

    def block(self, command, lines, timeout=30):
        """A command with a data block: its first reply, then (when that is
        2xx) the lines, the dot and the second reply."""
        first = self.command(command, timeout=timeout)
        if not 200 <= first.code < 300:
            return first, None
        escaped = ['.' + l if l == '.' else l for l in lines]
        return first, self.command(*escaped, '.', timeout=timeout)

    def start(self):
        """INIT and AUDIO as the daemon sends them."""
        init = self.command('INIT', timeout=120)
        assert init.code == 299, init
        _, audio = self.block('AUDIO', ['audio_output_method=server'])
        assert audio.code == 203, audio
        return init

    def speak(self, text, command='SPEAK'):
        first, second = self.block(command, text.split('\n'))
        assert first.code == 202 and second.code == 200, (first, second)
        return self.events_until()

    def speak_until_audio(self, text):
        """SPEAK `text` and wait for its first 705 block (kept for
        events_until)."""
        first, second = self.block('SPEAK', text.split('\n'))
        assert first.code == 202 and second.code == 200, (first, second)
        while not self.pending_events or self.pending_events[-1].code != 705:
            message = self.next()
            assert message.code not in (702, 703, 704), message
            self.pending_events.append(message)

    def rss_kb(self, field='VmRSS'):
        with open('/proc/%d/status' % self.proc.pid) as f:
            for line in f:
                if line.startswith(field + ':'):
                    return int(line.split()[1])
        return 0

    def log(self):
        self.stderr.seek(0)
        return self.stderr.read().decode('utf-8', 'replace')

    def close(self, timeout=30):
        try:
            self.proc.stdin.close()
        except BrokenPipeError:
            pass
        if self.proc.poll() is None:
            try:
                self.proc.wait(timeout)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
                raise AssertionError('the module did not exit at the end of its input')
        self.reader.join(10)
        self.proc.stdout.close()
        self.stderr.close()
        self.dir.cleanup()
        return self.proc.returncode


def audio_of(events):
    return b''.join(e.audio for e in events if e.code == 705)


def samples_of(audio):
    """16-bit samples of host-order bytes."""
    import array
    samples = array.array('h')
    samples.frombytes(audio)
    return samples


def speech_rms(samples, rate):
    """The RMS over speech: of the 20 ms frames within 30 dB of the loudest."""
    n = rate // 50
    energies = [sum(v * v for v in samples[k:k + n]) / n
                for k in range(0, len(samples) - n + 1, n)]
    top = max(energies)
    speech = [e for e in energies if e > top * 1e-3]
    return (sum(speech) / len(speech)) ** 0.5


def f0_spread(samples, rate):
    """Semitones from the 10th to the 90th percentile of the f0 of the
    voiced 40 ms frames, 20 ms apart (autocorrelation at 8 kHz, 50 to 400
    Hz, frames above -35 dBFS whose peak correlation passes 0.6, the
    shortest lag within 0.9 of the peak)."""
    import math
    step = max(1, rate // 8000)
    x = [sum(samples[k:k + step]) / step for k in range(0, len(samples) - step + 1, step)]
    fs = rate / step
    frame, hop = int(fs * 0.04), int(fs * 0.02)
    shortest, longest = int(fs / 400), int(fs / 50)
    f0 = []
    for start in range(0, len(x) - frame - longest, hop):
        a = x[start:start + frame]
        energy = sum(v * v for v in a)
        if (energy / frame) ** 0.5 < 32768 * 0.0178:
            continue
        correlations = []
        for lag in range(shortest, longest + 1):
            b = x[start + lag:start + lag + frame]
            cross = sum(p * q for p, q in zip(a, b))
            correlations.append(cross / math.sqrt(energy * sum(q * q for q in b) + 1e-9))
        best = max(correlations)
        if best > 0.6:
            # The shortest lag nearly as good as the best: not a multiple of
            # the period.
            lag = next(k for k, r in enumerate(correlations) if r > 0.9 * best) + shortest
            f0.append(fs / lag)
    f0.sort()
    return 12 * math.log2(f0[len(f0) * 9 // 10] / f0[len(f0) // 10])


class Engine:
    """The C API through ctypes: what the module's audio should be."""

    AUDIO = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.POINTER(ctypes.c_int16), ctypes.c_size_t,
                             ctypes.c_void_p)
    MARK = ctypes.CFUNCTYPE(None, ctypes.c_char_p, ctypes.c_uint64, ctypes.c_void_p)

    class Voice(ctypes.Structure):
        _fields_ = [('name', ctypes.c_char_p), ('language', ctypes.c_char_p),
                    ('gender', ctypes.c_char_p), ('method', ctypes.c_char_p),
                    ('sample_rate', ctypes.c_int), ('is_default', ctypes.c_int),
                    ('description', ctypes.c_char_p)]

    # The module's volume before any SET (0, half the engine's loudness).
    MODULE_VOLUME = 0.5

    def __init__(self, library, voice=''):
        lib = self.lib = ctypes.CDLL(library)
        lib.ttsengine_open.restype = ctypes.c_void_p
        lib.ttsengine_open.argtypes = [ctypes.c_char_p, ctypes.c_char_p, ctypes.c_char_p,
                                       ctypes.c_size_t]
        lib.ttsengine_speak.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int,
                                        self.AUDIO, ctypes.c_void_p]
        lib.ttsengine_set_mark_callback.argtypes = [ctypes.c_void_p, self.MARK, ctypes.c_void_p]
        lib.ttsengine_close.argtypes = [ctypes.c_void_p]
        for control in ('rate', 'pitch', 'volume', 'pitch_range'):
            getattr(lib, 'ttsengine_set_' + control).argtypes = [ctypes.c_void_p, ctypes.c_double]
        lib.ttsengine_sample_rate.argtypes = [ctypes.c_void_p]
        lib.ttsengine_voice_name.argtypes = [ctypes.c_void_p]
        lib.ttsengine_voice_name.restype = ctypes.c_char_p
        lib.ttsengine_list_voices.argtypes = [
            ctypes.c_char_p, ctypes.CFUNCTYPE(None, ctypes.POINTER(self.Voice), ctypes.c_void_p),
            ctypes.c_void_p, ctypes.c_char_p, ctypes.c_size_t]
        error = ctypes.create_string_buffer(512)
        self.engine = lib.ttsengine_open(voice.encode() if voice else None, None, error, 512)
        assert self.engine, error.value
        self.sample_rate = lib.ttsengine_sample_rate(self.engine)
        self.name = lib.ttsengine_voice_name(self.engine).decode()
        self.set_controls()

    def set_controls(self, rate=1.0, pitch=1.0, volume=MODULE_VOLUME, pitch_range=1.0):
        """The C API's controls; by default those of the module before any SET."""
        for control, value in (('rate', rate), ('pitch', pitch), ('volume', volume),
                               ('pitch_range', pitch_range)):
            assert getattr(self.lib, 'ttsengine_set_' + control)(self.engine, value) == 0, control

    def speak(self, text, flags=0):
        """The samples (bytes, host order) and the marks [(name, sample)]."""
        chunks, marks = [], []

        def on_audio(samples, count, user):
            chunks.append(ctypes.string_at(samples, count * 2))
            return 0

        def on_mark(name, sample, user):
            marks.append((name.decode(), sample))

        audio_fn, mark_fn = self.AUDIO(on_audio), self.MARK(on_mark)
        self.lib.ttsengine_set_mark_callback(self.engine, mark_fn, None)
        result = self.lib.ttsengine_speak(self.engine, text.encode(), flags, audio_fn, None)
        self.lib.ttsengine_set_mark_callback(self.engine, self.MARK(), None)
        assert result == 0, result
        return b''.join(chunks), marks

    def voices(self, with_description=False):
        found = []
        fn_type = self.lib.ttsengine_list_voices.argtypes[1]

        def on_voice(voice, user):
            v = voice.contents
            found.append((v.name.decode(), v.language.decode(), v.gender.decode(),
                          bool(v.is_default)) +
                         ((v.description.decode(),) if with_description else ()))

        count = self.lib.ttsengine_list_voices(None, fn_type(on_voice), None, None, 0)
        assert count == len(found), (count, found)
        return found

    def close(self):
        self.lib.ttsengine_close(self.engine)
