package com.norvik.speech.tts.engine;

import android.content.res.AssetManager;
import com.norvik.speech.tts.TtsMarkup.Say;
import com.norvik.speech.tts.TtsMarkup.Sentence;
import com.norvik.speech.tts.engine.ReadStatusProto.ReadStatus;
import com.norvik.speech.tts.engine.SessionParamsProto.SessionParams;
import com.norvik.speech.tts.engine.TtsControllerEventProto.TtsControllerEvent;
import com.norvik.speech.tts.engine.TtsControllerEventTypeProto.TtsControllerEventType;
import java.io.ByteArrayOutputStream;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;

/**
 * Drives libttsengine through its six natives, with the test stages of the
 * test build (TestSynthesisStream speaks one sample per text byte).
 *
 * Usage: java -Djava.library.path=... TtsControllerTest <path of the library>
 *     [<English definition> <English data directory> [<tts_cli>]]
 * With the English definition (tools/tts_cli's default one) and the build's
 * English data, the English front end also runs; with tts_cli as well, the
 * default definition speaks and its samples are compared with tts_cli's. Prints "N passed, N failed"
 * and exits with 1 when a case failed.
 */
public final class TtsControllerTest {
  /** A controller of the engine under test. */
  static final class Controller extends AbstractTtsController {
    final long handle;

    Controller(AssetManager assets) {
      super(assets);
      handle = jniConstruct();
    }
  }

  interface Case {
    void run() throws Exception;
  }

  private static Path root;
  private static Path englishDefinition;
  private static Path englishData;
  private static Path ttsCli;
  private static int passed = 0;
  private static int failed = 0;

  // A text-format pipeline: "input" -> [middle ->] "controller_events".
  private static String pipeline(String middleClass, boolean withGreeting) {
    StringBuilder def = new StringBuilder();
    def.append("stream { name: 'input' classname: 'CopyStream' }\n");
    String last = "input";
    if (middleClass != null) {
      def.append("stream { name: 'normalized' classname: '").append(middleClass).append("' }\n");
      def.append("connect { from: 'input' to: 'normalized' }\n");
      last = "normalized";
    }
    def.append("stream { name: 'controller_events' classname: 'TestSynthesisStream'");
    if (withGreeting) {
      def.append(" params { [speech.tts.ResourceReferenceParams.id] { voice_params_ref: 'greeting' } }");
      def.append(" }\nresource { name: 'greeting' classname: 'TestDataFile' params {")
          .append(" [speech.tts.DataSourceParams.id] { path: 'greeting.txt' } } }\n");
    } else {
      def.append(" }\n");
    }
    def.append("connect { from: '").append(last).append("' to: 'controller_events' }\n");
    return def.toString();
  }

  private static Sentence sentence(String... texts) {
    Sentence.Builder sentence = Sentence.newBuilder();
    for (String text : texts) sentence.addSay(Say.newBuilder().setText(text));
    return sentence.build();
  }

  private static byte[] options(boolean buffered, int bufferSize) {
    SessionParams.Builder options = SessionParams.newBuilder().setBufferedMode(buffered);
    if (bufferSize > 0) options.setAudioBufferSize(bufferSize);
    return options.build().toByteArray();
  }

  // The samples TestSynthesisStream makes of `text`.
  private static byte[] samples(String text) {
    ByteArrayOutputStream out = new ByteArrayOutputStream();
    for (byte b : text.getBytes(StandardCharsets.UTF_8)) {
      out.write(b);
      out.write(0);
    }
    return out.toByteArray();
  }

  private static void check(boolean condition, String what) {
    if (!condition) throw new AssertionError(what);
  }

  private static void checkEqual(Object expected, Object actual, String what) {
    if (!expected.equals(actual)) {
      throw new AssertionError(what + ": expected <" + expected + "> but was <" + actual + ">");
    }
  }

  // An initialised controller over the file-system data of the test.
  private static Controller initialized(String definition) {
    Controller controller = new Controller(null);
    check(controller.handle != 0, "construct gives a handle");
    check(controller.jniInit(controller.handle, definition, root.resolve("fs").toString()),
        "init succeeds");
    return controller;
  }

  // Reads every event of a request up to and including the end signal.
  private static List<TtsControllerEvent> readAll(Controller controller, long request)
      throws Exception {
    List<TtsControllerEvent> events = new ArrayList<>();
    for (int i = 0; i < 10000; ++i) {
      byte[] bytes = controller.jniSyncReadBuffered(controller.handle, request);
      check(bytes != null, "read " + i + " gives an event");
      TtsControllerEvent event = TtsControllerEvent.parseFrom(bytes);
      events.add(event);
      if (event.getReadStatus() == ReadStatus.READ_STATUS_END_OF_STREAM) return events;
      checkEqual(ReadStatus.READ_STATUS_SUCCESS, event.getReadStatus(), "read status");
    }
    throw new AssertionError("no end of stream");
  }

  // Runs one whole request; the events.
  private static List<TtsControllerEvent> request(Controller controller, Sentence sentence,
      byte[] options) throws Exception {
    long request = controller.jniSyncSetupBuffered(controller.handle, sentence.toByteArray(), options);
    check(request != 0, "setup gives a request handle");
    try {
      return readAll(controller, request);
    } finally {
      controller.jniSyncFinalizeBuffered(request);
    }
  }

  private static void checkTypes(List<TtsControllerEvent> events, TtsControllerEventType... types) {
    List<TtsControllerEventType> actual = new ArrayList<>();
    for (TtsControllerEvent event : events) actual.add(event.getEventType());
    checkEqual(List.of(types), actual, "event types");
  }

  private static void unbufferedRequest() throws Exception {
    Controller controller = initialized(pipeline(null, true));
    long before = System.currentTimeMillis();
    Sentence input = sentence("Hello", " world");
    List<TtsControllerEvent> events = request(controller, input, options(false, 0));
    long after = System.currentTimeMillis();
    checkTypes(events, TtsControllerEventType.TTS_EVENT_PRONUNCIATIONS_READY,
        TtsControllerEventType.TTS_EVENT_AUDIO_FINISHED, TtsControllerEventType.TTS_EVENT_SIGNAL);
    checkEqual(input, events.get(0).getOutput().getSentence(), "sentence reaching the stages");
    long sessionId = events.get(0).getOutput().getId();
    check(sessionId >= before && sessionId <= after, "session id is the build time: " + sessionId);
    checkEqual(com.google.protobuf.ByteString.copyFrom(samples("fs:Hello world")),
        events.get(1).getAudio().getSamples(), "audio of greeting and text");
    checkEqual(16000, events.get(1).getAudio().getSampleRate(), "sample rate");
    // The end signal is exactly event_type 0 and read_status 0.
    checkEqual(4, events.get(2).toByteArray().length, "end signal size");
    controller.jniDelete(controller.handle);
  }

  private static void bufferedRequest() throws Exception {
    Controller controller = initialized(pipeline(null, true));
    List<TtsControllerEvent> events = request(controller, sentence("ab", "cde"), options(true, 3));
    checkTypes(events, TtsControllerEventType.TTS_EVENT_PRONUNCIATIONS_READY,
        TtsControllerEventType.TTS_EVENT_AUDIO_BUFFER_READY,
        TtsControllerEventType.TTS_EVENT_AUDIO_BUFFER_READY,
        TtsControllerEventType.TTS_EVENT_AUDIO_FINISHED, TtsControllerEventType.TTS_EVENT_SIGNAL);
    checkEqual(com.google.protobuf.ByteString.copyFrom(samples("cde")),
        events.get(3).getAudio().getSamples(), "last chunk");
    controller.jniDelete(controller.handle);
  }

  // Reads a buffered request whose second chunk is `text`: true when that
  // chunk passes, false when the read fails.
  private static boolean chunkPasses(Controller controller, String text, byte[] options) {
    long request = controller.jniSyncSetupBuffered(controller.handle,
        sentence(text, "end").toByteArray(), options);
    check(request != 0, "setup");
    try {
      check(controller.jniSyncReadBuffered(controller.handle, request) != null, "pronunciations");
      return controller.jniSyncReadBuffered(controller.handle, request) != null;
    } finally {
      controller.jniSyncFinalizeBuffered(request);
    }
  }

  private static void chunkLargerThanTheBuffer() throws Exception {
    Controller controller = initialized(pipeline(null, false));
    String size1024 = "x".repeat(1024);
    byte[] defaultSize = SessionParams.newBuilder().setBufferedMode(true).build().toByteArray();
    check(chunkPasses(controller, size1024, defaultSize), "1024 samples pass the default size");
    check(!chunkPasses(controller, size1024 + "x", defaultSize), "1025 samples fail");
    check(chunkPasses(controller, "abcd", options(true, 4)), "a chunk of the size passes");
    check(!chunkPasses(controller, "abcde", options(true, 4)), "one sample more fails");
    check(chunkPasses(controller, size1024 + "x", options(false, 4)), "unbuffered: no check");
    // An empty options array: every default, so no buffered mode.
    check(chunkPasses(controller, size1024 + "x", new byte[0]), "empty options");
    controller.jniDelete(controller.handle);
  }

  private static void textFormRequest() throws Exception {
    Controller controller = initialized(pipeline(null, false));
    List<TtsControllerEvent> events = request(controller,
        sentence("say { text: \"ab\" } say { text: \"cd\" }"), options(false, 0));
    checkEqual(sentence("ab", "cd"), events.get(0).getOutput().getSentence(), "parsed request");
    String broken = "say { text: unquoted }";
    events = request(controller, sentence(broken), options(false, 0));
    checkEqual(sentence(broken), events.get(0).getOutput().getSentence(), "kept as text");
    // Only a single say item is read as a whole sentence.
    events = request(controller, sentence("say { text: \"a\" }", "b"), options(false, 0));
    checkEqual(2, events.get(0).getOutput().getSentence().getSayCount(), "two items kept");
    controller.jniDelete(controller.handle);
  }

  private static void badDefinitions() throws Exception {
    String[] definitions = {
      "this is { neither binary nor text",
      "stream { name: 'input' classname: 'NoSuchStream' }",
      "resource { name: 'greeting' classname: 'TestDataFile' params {"
          + " [speech.tts.DataSourceParams.id] { path: 'missing.txt' } } }",
    };
    for (String definition : definitions) {
      Controller controller = new Controller(null);
      check(!controller.jniInit(controller.handle, definition, root.resolve("fs").toString()),
          "init fails for: " + definition);
      controller.jniDelete(controller.handle);
    }
    Controller controller = initialized(pipeline(null, false));
    check(!controller.jniInit(controller.handle, pipeline(null, false), root.toString()),
        "a second init fails");
    check(!controller.jniInit(controller.handle, null, root.toString()), "null definition");
    controller.jniDelete(controller.handle);
    // A pipeline without the final stream: setup works, reads fail.
    controller = initialized("stream { name: 'input' classname: 'CopyStream' }");
    long request = controller.jniSyncSetupBuffered(controller.handle,
        sentence("a").toByteArray(), options(false, 0));
    check(request != 0, "setup without controller_events");
    check(controller.jniSyncReadBuffered(controller.handle, request) == null, "read fails");
    controller.jniSyncFinalizeBuffered(request);
    controller.jniDelete(controller.handle);
  }

  private static void eventMissingARequiredField() throws Exception {
    Controller controller = initialized("stream { name: 'input' classname: 'CopyStream' }\n"
        + "stream { name: 'controller_events' classname: 'TestIncompleteEventStream' }\n"
        + "connect { from: 'input' to: 'controller_events' }\n");
    long request = controller.jniSyncSetupBuffered(controller.handle,
        sentence("a").toByteArray(), options(false, 0));
    check(request != 0, "setup");
    check(controller.jniSyncReadBuffered(controller.handle, request) == null,
        "an event without its type is refused, not serialized");
    byte[] end = controller.jniSyncReadBuffered(controller.handle, request);
    check(end != null, "the request goes on");
    checkEqual(ReadStatus.READ_STATUS_END_OF_STREAM, TtsControllerEvent.parseFrom(end).getReadStatus(),
        "then ends");
    controller.jniSyncFinalizeBuffered(request);
    controller.jniDelete(controller.handle);
  }

  private static void badHandlesAndArguments() throws Exception {
    Controller controller = initialized(pipeline(null, false));
    byte[] sentence = sentence("a").toByteArray();
    check(!controller.jniInit(0, pipeline(null, false), root.toString()), "init of 0");
    check(controller.jniSyncSetupBuffered(0, sentence, new byte[0]) == 0, "setup of 0");
    check(controller.jniSyncSetupBuffered(12345, sentence, new byte[0]) == 0, "unknown controller");
    check(controller.jniSyncSetupBuffered(controller.handle, null, new byte[0]) == 0, "null sentence");
    check(controller.jniSyncSetupBuffered(controller.handle, sentence, null) == 0, "null options");
    check(controller.jniSyncSetupBuffered(controller.handle, new byte[] {(byte) 0xff}, new byte[0]) == 0,
        "bad sentence bytes");
    long request = controller.jniSyncSetupBuffered(controller.handle, sentence, new byte[0]);
    check(request != 0, "setup");
    check(controller.jniSyncReadBuffered(0, request) == null, "read with controller 0");
    check(controller.jniSyncReadBuffered(controller.handle, 0) == null, "read of state 0");
    check(controller.jniSyncReadBuffered(controller.handle, request + 8) == null, "unknown state");
    controller.jniSyncFinalizeBuffered(0);
    controller.jniSyncFinalizeBuffered(request);
    controller.jniSyncFinalizeBuffered(request);  // only logged
    check(controller.jniSyncReadBuffered(controller.handle, request) == null, "finalized state");
    // A request left open goes with its controller.
    long open = controller.jniSyncSetupBuffered(controller.handle, sentence, new byte[0]);
    check(open != 0, "setup");
    controller.jniDelete(controller.handle);
    controller.jniSyncFinalizeBuffered(open);  // only logged
    controller.jniDelete(controller.handle);  // only logged
    controller.jniDelete(0);
  }

  private static void assetAndFileSystemModes() throws Exception {
    // The same definition and relative search path, once over the assets and
    // once over the file system (the working directory is the test root).
    Controller assets = new Controller(new AssetManager(root.resolve("assets").toString()));
    check(assets.jniInit(assets.handle, pipeline(null, true), "voice"), "init from assets");
    List<TtsControllerEvent> events = request(assets, sentence("!"), options(false, 0));
    checkEqual(com.google.protobuf.ByteString.copyFrom(samples("asset:!")),
        events.get(1).getAudio().getSamples(), "greeting from the assets");
    assets.jniDelete(assets.handle);

    Controller files = new Controller(null);
    check(files.jniInit(files.handle, pipeline(null, true), root.resolve("fs").toString()),
        "init from files");
    events = request(files, sentence("!"), options(false, 0));
    checkEqual(com.google.protobuf.ByteString.copyFrom(samples("fs:!")),
        events.get(1).getAudio().getSamples(), "greeting from the file system");
    files.jniDelete(files.handle);

    Controller missing = new Controller(new AssetManager(root.resolve("assets").toString()));
    check(!missing.jniInit(missing.handle, pipeline(null, true), root.resolve("fs").toString()),
        "an asset search path that is no asset directory fails");
    missing.jniDelete(missing.handle);
  }

  private static void javaNormalisation() throws Exception {
    String[][] cases = {
      // stage, input, expected
      {"TestNfcStream", "e\u0301t\u00e9", "\u00e9t\u00e9"},
      {"TestNfcStream", "\ufb01", "\ufb01"},
      {"TestNfkcStream", "\ufb01x\u2460", "fix1"},
      {"TestNfkcStream", "a\u0000b", "a\u0000b"},
    };
    for (String[] c : cases) {
      Controller controller = initialized(pipeline(c[0], false));
      List<TtsControllerEvent> events = request(controller, sentence(c[1]), options(false, 0));
      checkEqual(c[2], events.get(0).getOutput().getSentence().getSay(0).getText(),
          c[0] + " of " + c[1]);
      controller.jniDelete(controller.handle);
    }
  }

  // "input" -> OnlyMlfInputStream -> Sonel2UtteranceToEventStream ->
  // Sonel1HybridSynthesizerStream over the fake engine-core synthesizer of
  // the test build, which speaks fake_samples samples of its ramp.
  private static final String ENGINE_CORE_PIPELINE =
      "stream { name: 'input' classname: 'CopyStream' }\n"
      + "stream { name: 'mlf' classname: 'OnlyMlfInputStream' }\n"
      + "stream { name: 'events' classname: 'Sonel2UtteranceToEventStream' params {"
      + " [speech.tts.UtteranceToEventParams.id] { event_type: TTS_EVENT_PRONUNCIATIONS_READY } } }\n"
      + "stream { name: 'controller_events' classname: 'Sonel1HybridSynthesizerStream' params {"
      + " [speech.tts.ResourceReferenceParams.id] { treemap_config_ref: 'config'"
      + " sonel1_hybrid_synth_ref: 'synth' phonology_ref: 'phonology' } } }\n"
      + "connect { from: 'input' to: 'mlf' }\n"
      + "connect { from: 'mlf' to: 'events' }\n"
      + "connect { from: 'events' to: 'controller_events' }\n"
      + "resource { name: 'config' classname: 'TreeMapConfigResource' params {"
      + " [speech.tts.TreeMapConfigResourceParams.id] { data_sources { path: 'voice.params' } } } }\n"
      + "resource { name: 'phonology' classname: 'Phonology' params {"
      + " [speech.tts.DataSourceParams.id] { path: 'phonology.textproto' } } }\n"
      + "resource { name: 'synth' classname: 'TestSonel1HybridSynthesizer' params {"
      + " [speech.tts.Sonel1HybridSynthesizerResourceParams.id] { treemap_config_ref: 'config' } } }\n";

  // The fake engine-core synthesizer's sample i, as AudioBuffer bytes.
  private static byte[] rampBytes(int from, int count) {
    ByteArrayOutputStream out = new ByteArrayOutputStream();
    for (int i = from; i < from + count; ++i) {
      int sample = i % 1000 - 500;
      out.write(sample & 0xff);
      out.write((sample >> 8) & 0xff);
    }
    return out.toByteArray();
  }

  private static void engineCoreBufferedSynthesis() throws Exception {
    Controller controller = initialized(ENGINE_CORE_PIPELINE);
    SessionParams session = SessionParams.newBuilder().setBufferedMode(true)
        .setAudioBufferSize(1024).setTimePointing(true).build();
    List<TtsControllerEvent> events = request(controller, sentence("m1", "m2"), session.toByteArray());
    checkTypes(events, TtsControllerEventType.TTS_EVENT_PRONUNCIATIONS_READY,
        TtsControllerEventType.TTS_EVENT_AUDIO_BUFFER_READY,
        TtsControllerEventType.TTS_EVENT_AUDIO_BUFFER_READY,
        TtsControllerEventType.TTS_EVENT_AUDIO_FINISHED, TtsControllerEventType.TTS_EVENT_SIGNAL);
    int[] sizes = {1024, 1024, 452};
    int position = 0;
    for (int i = 0; i < sizes.length; ++i) {
      TtsControllerEvent chunk = events.get(i + 1);
      checkEqual(com.google.protobuf.ByteString.copyFrom(rampBytes(position, sizes[i])),
          chunk.getAudio().getSamples(), "chunk " + i);
      checkEqual(16000, chunk.getAudio().getSampleRate(), "sample rate");
      // With time_pointing every chunk carries the specification times.
      checkEqual(2, chunk.getUtterance().getSpecificationsCount(), "specifications");
      checkEqual(0.02f, chunk.getUtterance().getSpecifications(1).getEnd(), "end time");
      position += sizes[i];
    }
    controller.jniDelete(controller.handle);
  }

  // "hello world" through the English front end: phrase tokens around the
  // two words, silences around their words, and syllables and phonemes
  // linked to every word.
  private static void englishFrontEnd() throws Exception {
    Controller controller = new Controller(null);
    check(controller.jniInit(controller.handle, Files.readString(englishDefinition),
        englishData.toString()), "init of the English front end");
    List<TtsControllerEvent> events = request(controller, sentence("hello world"),
        options(true, 0));
    checkEqual(TtsControllerEventType.TTS_EVENT_PRONUNCIATIONS_READY, events.get(0).getEventType(),
        "first event");
    check(events.get(0).hasUtterance(), "the first event has the utterance");
    com.norvik.speech.sonel.Item.UtteranceP utterance = events.get(0).getUtterance();
    List<String> tokens = new ArrayList<>();
    for (speech.sonel.TokenOuterClass.Token token : utterance.getTokensList()) {
      tokens.add(token.getPhraseBreak() ? "phrase" : token.getName());
    }
    checkEqual(List.of("phrase", "hello", "world", "phrase"), tokens, "tokens");
    List<String> words = new ArrayList<>();
    int nextSyllable = 0;
    for (speech.sonel.TokenOuterClass.Word word : utterance.getWordsList()) {
      words.add(word.getId());
      checkEqual(nextSyllable, word.getFirstDaughter(), "first syllable of " + word.getId());
      check(word.getLastDaughter() >= word.getFirstDaughter(), "syllables of " + word.getId());
      nextSyllable = word.getLastDaughter() + 1;
    }
    checkEqual(List.of("sil", "hello", "world", "sil"), words, "words");
    checkEqual(nextSyllable, utterance.getSyllablesCount(), "syllables");
    check(utterance.getPhonemesCount() >= utterance.getSyllablesCount(), "phonemes");
    controller.jniDelete(controller.handle);
  }

  // The audio bytes of the WAV tts_cli writes of `text` with these flags.
  private static byte[] ttsCliSamples(String text, String... flags) throws Exception {
    Path wav = root.resolve("tts_cli.wav");
    List<String> command = new ArrayList<>();
    command.add(ttsCli.toString());
    command.add("--pipeline=" + englishDefinition);
    command.add("--search_path=" + englishData);
    command.add("--output=" + wav);
    command.addAll(List.of(flags));
    command.add(text);
    Process process = new ProcessBuilder(command).redirectErrorStream(true)
        .redirectOutput(ProcessBuilder.Redirect.DISCARD).start();
    checkEqual(0, process.waitFor(), "tts_cli exit status");
    byte[] file = Files.readAllBytes(wav);
    for (int i = 12; i + 8 <= file.length;) {
      String id = new String(file, i, 4, StandardCharsets.US_ASCII);
      int size = (file[i + 4] & 0xff) | (file[i + 5] & 0xff) << 8 | (file[i + 6] & 0xff) << 16
          | (file[i + 7] & 0xff) << 24;
      if (id.equals("data")) return java.util.Arrays.copyOfRange(file, i + 8, i + 8 + size);
      i += 8 + size;
    }
    throw new AssertionError("no data chunk in the WAV of tts_cli");
  }

  // The English LSTM voice the build made, through its streaming definition
  // (lstm/lstm_streaming_pipeline.pbtxt, the CPU-chain synthesizer): one
  // buffered request gives the pronunciations, then audio chunks at 16000 Hz
  // of at most the buffer size, whose samples are those of tts_cli's
  // buffered run of the same definition and text.
  private static void englishLstmStreaming() throws Exception {
    Path definition = englishData.resolve("lstm/lstm_streaming_pipeline.pbtxt");
    if (!Files.exists(englishData.resolve("lstm/acoustics_cpu.model"))) {
      System.out.println("(the build made no English LSTM voice)");
      return;
    }
    Controller controller = new Controller(null);
    check(controller.jniInit(controller.handle, Files.readString(definition),
        englishData.toString()), "init of the LSTM streaming definition");
    String text = "The restoration looked exactly like the original.";
    List<TtsControllerEvent> events = request(controller, sentence(text), options(true, 512));
    check(events.size() >= 4, "pronunciations, audio chunks and the end");
    checkEqual(TtsControllerEventType.TTS_EVENT_PRONUNCIATIONS_READY,
        events.get(0).getEventType(), "first event");
    ByteArrayOutputStream audio = new ByteArrayOutputStream();
    for (TtsControllerEvent event : events) {
      if (!event.hasAudio()) continue;
      checkEqual(16000, event.getAudio().getSampleRate(), "sample rate");
      check(event.getAudio().getSamples().size() <= 2 * 512, "chunk of at most 512 samples");
      event.getAudio().getSamples().writeTo(audio);
    }
    check(audio.size() > 2 * 16000, "at least a second of speech");
    check(java.util.Arrays.equals(ttsCliSamples(text, "--pipeline=" + definition, "--buffered",
        "--audio_buffer_size=512", "--keep-edges"), audio.toByteArray()), "the samples of tts_cli's run");
    controller.jniDelete(controller.handle);
  }

  // "Hello world" spoken by the default definition through the natives in
  // buffered mode: the pronunciations, then audio chunks of at most the
  // buffer size at the voice's 32000 Hz, the last one finishing, whose
  // samples are those of tts_cli's buffered run (the controller's own edges,
  // which tts_cli keeps with --keep-edges); a request of invalid
  // UTF-8 fails or ends without crashing, and the next one speaks again.
  private static void englishSpeech() throws Exception {
    Controller controller = new Controller(null);
    check(controller.jniInit(controller.handle, Files.readString(englishDefinition),
        englishData.toString()), "init of the default English definition");
    for (int round = 0; round < 2; ++round) {
      List<TtsControllerEvent> events = request(controller, sentence("Hello world"),
          options(true, 512));
      check(events.size() >= 4, "pronunciations, audio chunks and the end");
      checkEqual(TtsControllerEventType.TTS_EVENT_PRONUNCIATIONS_READY,
          events.get(0).getEventType(), "first event");
      check(events.get(0).hasUtterance(), "the first event has the utterance");
      checkEqual(TtsControllerEventType.TTS_EVENT_AUDIO_FINISHED,
          events.get(events.size() - 2).getEventType(), "last audio event");
      ByteArrayOutputStream audio = new ByteArrayOutputStream();
      for (int i = 1; i + 1 < events.size(); ++i) {
        TtsControllerEvent event = events.get(i);
        if (i + 2 < events.size()) {
          checkEqual(TtsControllerEventType.TTS_EVENT_AUDIO_BUFFER_READY, event.getEventType(),
              "event " + i);
        }
        check(event.hasAudio(), "event " + i + " has audio");
        checkEqual(32000, event.getAudio().getSampleRate(), "sample rate");
        check(event.getAudio().getSamples().size() <= 2 * 512, "chunk of at most 512 samples");
        event.getAudio().getSamples().writeTo(audio);
      }
      check(audio.size() > 2 * 16000, "at least half a second of speech");
      check(java.util.Arrays.equals(ttsCliSamples("Hello world", "--buffered",
          "--audio_buffer_size=512", "--keep-edges"), audio.toByteArray()), "the samples of tts_cli's run");

      Sentence invalid = Sentence.newBuilder().addSay(Say.newBuilder().setTextBytes(
          com.google.protobuf.ByteString.copyFrom(new byte[] {'h', 'i', (byte) 0xff, ' ',
              (byte) 0xc3, '(', 'x'}))).build();
      long request = controller.jniSyncSetupBuffered(controller.handle, invalid.toByteArray(),
          options(true, 512));
      if (request != 0) {
        for (int i = 0; i < 10000; ++i) {
          byte[] bytes = controller.jniSyncReadBuffered(controller.handle, request);
          if (bytes == null) break;
          if (TtsControllerEvent.parseFrom(bytes).getReadStatus()
              == ReadStatus.READ_STATUS_END_OF_STREAM) {
            break;
          }
        }
        controller.jniSyncFinalizeBuffered(request);
      }
    }
    controller.jniDelete(controller.handle);
  }

  // The resident memory of the process in KiB (VmRSS), or -1.
  private static long residentKib() throws Exception {
    for (String line : Files.readAllLines(Path.of("/proc/self/status"))) {
      if (line.startsWith("VmRSS:")) return Long.parseLong(line.replaceAll("[^0-9]", ""));
    }
    return -1;
  }

  // Runs a request to its end or its first failure; true when it spoke.
  private static boolean speaks(Controller controller, Sentence sentence) throws Exception {
    return speaks(controller, sentence, options(true, 4096));
  }

  private static boolean speaks(Controller controller, Sentence sentence, byte[] options)
      throws Exception {
    long request = controller.jniSyncSetupBuffered(controller.handle, sentence.toByteArray(),
        options);
    if (request == 0) return false;
    boolean audio = false;
    try {
      for (int i = 0; i < 100000; ++i) {
        byte[] bytes = controller.jniSyncReadBuffered(controller.handle, request);
        if (bytes == null) return false;
        TtsControllerEvent event = TtsControllerEvent.parseFrom(bytes);
        if (event.getReadStatus() == ReadStatus.READ_STATUS_END_OF_STREAM) return audio;
        if (event.hasAudio() && event.getAudio().getSamples().size() > 0) audio = true;
      }
      return false;
    } finally {
      controller.jniSyncFinalizeBuffered(request);
    }
  }

  // 2,000 requests (the system property soak.requests: fewer under the
  // sanitizers) on one controller, one in ten of them good and the rest bad
  // (empty, invalid UTF-8, unknown markup, a 100 kB text beyond the default
  // request size): every good one speaks, and the process's resident memory
  // after the last is within 10 % of that after the first tenth. The test's
  // JVM runs with a fixed, pre-touched heap, so the growth is native. Under
  // the sanitizers (soak.memory false) freed memory is held back on purpose,
  // so only the speaking is checked there.
  private static void soak() throws Exception {
    Controller controller = new Controller(null);
    check(controller.jniInit(controller.handle, Files.readString(englishDefinition),
        englishData.toString()), "init of the default English definition");
    String[] words = {"Hello.", "Good morning.", "Yes.", "Thank you.", "Seven cats."};
    Sentence[] bad = {
        Sentence.newBuilder().addSay(Say.newBuilder().setText("")).build(),
        Sentence.newBuilder().addSay(Say.newBuilder().setTextBytes(
            com.google.protobuf.ByteString.copyFrom(new byte[] {'a', (byte) 0xff, (byte) 0xc3})))
            .build(),
        sentence("say { q: 1 }"),
        sentence("<q/>"),
        sentence("lorem ipsum ".repeat(100 * 1024 / 12)),
    };
    final int requests = Integer.getInteger("soak.requests", 2000);
    long after200 = 0;
    int good = 0;
    long[] nanos = new long[bad.length + 1];
    for (int i = 1; i <= requests; ++i) {
      long start = System.nanoTime();
      if (i % 10 == 0) {
        check(speaks(controller, sentence(words[(i / 10) % words.length])), "request " + i);
        ++good;
        nanos[bad.length] += System.nanoTime() - start;
      } else {
        speaks(controller, bad[i % bad.length]);
        nanos[i % bad.length] += System.nanoTime() - start;
      }
      if (i == requests / 10) {
        System.gc();
        after200 = residentKib();
      }
    }
    System.gc();
    long after2000 = residentKib();
    System.out.println("soak: " + good + " good requests spoke; resident memory " + after200
        + " KiB after " + requests / 10 + " requests, " + after2000 + " KiB after " + requests + "; ms per kind " + java.util.Arrays.toString(
            java.util.Arrays.stream(nanos).map(n -> n / 1000000).toArray()));
    if (Boolean.parseBoolean(System.getProperty("soak.memory", "true"))) {
      check(after2000 <= after200 * 11 / 10,
          "memory stays flat: " + after200 + " -> " + after2000);
    }
    controller.jniDelete(controller.handle);
  }

  // The shipped definitions of the other roads that the build made, each
  // with its data directory, whether its requests are buffered, a sentence
  // of its language and a long one without a full stop (a word repeated):
  // the English LSTM voice (layer graph, whole requests, whose long
  // sentence needs more than the lowered limit of the out-of-memory run;
  // CPU chain, buffered, one frame at a time), the unit voice and the
  // Japanese voice.
  private static List<String[]> otherRoads() {
    Path data = englishData.getParent();
    String[][] roads = {
        {"en-US/lstm/lstm_pipeline.pbtxt", "en-US", "false", "Hello there.", "word ", "1500"},
        {"en-US/lstm/lstm_streaming_pipeline.pbtxt", "en-US", "true", "Hello there.", "word ",
         "500"},
        {"en-US/unit/slt_unit_pipeline.pbtxt", "en-US", "true", "Hello there.", "word ", "1000"},
        {"ja-JP/ja_pipeline.pbtxt", "ja-JP", "false", "今日は晴れです。", "晴れ、", "300"},
    };
    List<String[]> found = new ArrayList<>();
    for (String[] road : roads) {
      if (Files.exists(data.resolve(road[0]))) {
        found.add(new String[] {data.resolve(road[0]).toString(),
            data.resolve(road[1]).toString(), road[2], road[3],
            road[4].repeat(Integer.parseInt(road[5]))});
      } else {
        System.out.println("(the build made no " + road[0] + ")");
      }
    }
    return found;
  }

  private static Controller roadController(String[] road) throws Exception {
    Controller controller = new Controller(null);
    check(controller.jniInit(controller.handle, Files.readString(Path.of(road[0])), road[1]),
        "init of " + road[0]);
    return controller;
  }

  // Good and bad requests on each other road (soak.road_requests of them,
  // one in five good): empty, invalid UTF-8, an endless pause, a
  // voice-modification factor that is not a number, a text beyond the
  // request size. Every good one speaks.
  private static void soakOtherRoads() throws Exception {
    final int requests = Integer.getInteger("soak.road_requests", 50);
    for (String[] road : otherRoads()) {
      long start = System.nanoTime();
      Controller controller = roadController(road);
      byte[] options = options(Boolean.parseBoolean(road[2]), 4096);
      Sentence[] bad = {
          Sentence.newBuilder().addSay(Say.newBuilder().setText("")).build(),
          Sentence.newBuilder().addSay(Say.newBuilder().setTextBytes(
              com.google.protobuf.ByteString.copyFrom(new byte[] {'a', (byte) 0xff, (byte) 0xc3})))
              .build(),
          Sentence.newBuilder().addSay(Say.newBuilder().setPause(Float.POSITIVE_INFINITY)).build(),
          Sentence.newBuilder().addSay(Say.newBuilder().setText(road[3]).setVoicemod(
              com.norvik.speech.tts.VoiceModProto.VoiceMod.newBuilder()
                  .setDurScale(Float.NaN))).build(),
          sentence("lorem ipsum ".repeat(100 * 1024 / 12)),
      };
      int next = 0;
      for (int i = 1; i <= requests; ++i) {
        if (i % 5 == 0) {
          check(speaks(controller, sentence(road[3]), options), road[0] + " request " + i);
        } else {
          speaks(controller, bad[next++ % bad.length], options);
        }
      }
      controller.jniDelete(controller.handle);
      System.out.println("soak: " + requests + " requests on " + road[0] + " in "
          + (System.nanoTime() - start) / 1000000 + " ms");
    }
  }

  // Run under a lowered address-space limit (soak.oom): on each other road
  // the long sentence either speaks or runs out of memory, and a good
  // request speaks after it; the host survives both. The layer-graph LSTM
  // road's whole request, whose frames are predicted chunk by chunk, fits
  // the native limit; its one event (all the audio and the utterance's
  // frames, tens of MB) is then more than this test's 64 MB Java heap can
  // parse, which counts as the long sentence failing.
  private static void outOfMemory() throws Exception {
    for (String[] road : otherRoads()) {
      Controller controller = roadController(road);
      byte[] options = options(Boolean.parseBoolean(road[2]), 4096);
      long start = System.nanoTime();
      String outcome;
      try {
        outcome = speaks(controller, sentence(road[4]), options) ? "spoke" : "failed";
      } catch (OutOfMemoryError e) {
        outcome = "failed in the Java heap";
      }
      System.out.println("out of memory: " + road[0] + ": the long sentence " + outcome
          + " after " + (System.nanoTime() - start) / 1000000 + " ms");
      check(speaks(controller, sentence(road[3]), options), road[0] + " after the long request");
      controller.jniDelete(controller.handle);
    }
  }

  private static void run(String name, Case test) {
    try {
      test.run();
      ++passed;
      System.out.println("PASS " + name);
    } catch (Throwable e) {
      ++failed;
      System.out.println("FAIL " + name + ": " + e);
      e.printStackTrace(System.out);
    }
  }

  public static void main(String[] args) throws Exception {
    if (args.length != 1 && args.length != 3 && args.length != 4) {
      System.err.println("usage: TtsControllerTest <libttsengine_dev.so>"
          + " [<English definition> <English data directory> [<tts_cli>]]");
      System.exit(2);
    }
    System.load(args[0]);
    if (Boolean.getBoolean("soak.oom")) {
      englishData = Path.of(args[2]);
      run("out of memory on every road", TtsControllerTest::outOfMemory);
      System.out.println(passed + " passed, " + failed + " failed");
      System.exit(failed == 0 ? 0 : 1);
    }
    root = Files.createTempDirectory("tts_controller_test");
    Files.createDirectories(root.resolve("fs"));
    Files.createDirectories(root.resolve("assets/voice"));
    Files.writeString(root.resolve("fs/greeting.txt"), "fs:");
    Files.writeString(root.resolve("assets/voice/greeting.txt"), "asset:");
    Files.writeString(root.resolve("fs/voice.params"), String.join("\n",
        "phone_defs.all { \"sil\" \"a\" } ;", "phone_defs.vowel { \"a\" } ;",
        "word_type.function { \"the\" } ;", "features.stress { \"0\" \"1\" } ;",
        "features.word_type { \"the\" } ;", "unit_type \"phone\" ;",
        "synthesis_method \"unit_selection\" ;", "fake_samples 2500 ;", ""));
    Files.writeString(root.resolve("fs/phonology.textproto"),
        "language: \"xx\" region: \"YY\" wordid_definition: \".+\" spelling_definition: \".+\""
        + " legalizing_vowel: \"a\" phoneme_def { name: \"a\" vowel: true }"
        + " stress_def { stress: 0 vowels: \"a\" }\n");

    run("unbuffered request", TtsControllerTest::unbufferedRequest);
    run("buffered request", TtsControllerTest::bufferedRequest);
    run("chunk larger than the buffer", TtsControllerTest::chunkLargerThanTheBuffer);
    run("text-form request", TtsControllerTest::textFormRequest);
    run("bad definitions", TtsControllerTest::badDefinitions);
    run("event missing a required field", TtsControllerTest::eventMissingARequiredField);
    run("bad handles and arguments", TtsControllerTest::badHandlesAndArguments);
    run("asset and file-system modes", TtsControllerTest::assetAndFileSystemModes);
    run("Java normalisation", TtsControllerTest::javaNormalisation);
    run("engine-core buffered synthesis", TtsControllerTest::engineCoreBufferedSynthesis);
    if (args.length >= 3) {
      englishDefinition = Path.of(args[1]);
      englishData = Path.of(args[2]);
      run("English front end", TtsControllerTest::englishFrontEnd);
    }
    if (args.length == 4) {
      ttsCli = Path.of(args[3]);
      run("English LSTM streaming", TtsControllerTest::englishLstmStreaming);
      run("English speech", TtsControllerTest::englishSpeech);
      run("soak of good and bad requests", TtsControllerTest::soak);
      run("soak of the other roads", TtsControllerTest::soakOtherRoads);
    }

    try (java.util.stream.Stream<Path> files = Files.walk(root)) {
      files.sorted(java.util.Comparator.reverseOrder()).forEach(path -> path.toFile().delete());
    }
    System.out.println(passed + " passed, " + failed + " failed");
    System.exit(failed == 0 ? 0 : 1);
  }
}
