package com.norvik.speech.tts.engine;

import android.content.res.AssetManager;

/**
 * The Java side of the engine: six natives of libttsengine.so. The host
 * loads the library, then constructs, initialises, runs requests and deletes
 * the engine through them. Handles are native addresses, 0 for none; every
 * failure gives false, 0 or null (the reason is in the log).
 */
public abstract class AbstractTtsController {
  /** The application's assets, or null to read data files from the file system. */
  protected AssetManager mAssetManager;

  protected AbstractTtsController(AssetManager assetManager) {
    mAssetManager = assetManager;
  }

  /** A new engine; its handle. */
  protected native long jniConstruct();

  /** Loads a pipeline definition (binary or text format) with its data relative to searchPath. */
  protected native boolean jniInit(long controller, String pipeline, String searchPath);

  /** Starts a request from a serialized Sentence and SessionParams; the request handle or 0. */
  protected native long jniSyncSetupBuffered(long controller, byte[] sentence, byte[] options);

  /** The request's next serialized TtsControllerEvent, or null on failure. */
  protected native byte[] jniSyncReadBuffered(long controller, long request);

  /** Releases a request. */
  protected native void jniSyncFinalizeBuffered(long request);

  /** Releases the engine; its requests must be finalized first. */
  protected native void jniDelete(long controller);
}
