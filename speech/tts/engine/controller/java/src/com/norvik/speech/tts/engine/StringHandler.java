package com.norvik.speech.tts.engine;

import java.nio.charset.StandardCharsets;
import java.text.Normalizer;

/** Unicode normalisation for the engine: UTF-8 bytes in, normalised UTF-8 bytes out. */
public final class StringHandler {
  private StringHandler() {}

  public static byte[] normalizeNFC(byte[] text) {
    return normalize(text, Normalizer.Form.NFC);
  }

  public static byte[] normalizeNFKC(byte[] text) {
    return normalize(text, Normalizer.Form.NFKC);
  }

  private static byte[] normalize(byte[] text, Normalizer.Form form) {
    if (text == null) return null;
    String decoded = new String(text, StandardCharsets.UTF_8);
    return Normalizer.normalize(decoded, form).getBytes(StandardCharsets.UTF_8);
  }
}
