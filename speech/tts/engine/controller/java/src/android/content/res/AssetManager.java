package android.content.res;

/**
 * Host stand-in for Android's asset manager: the assets are the files under
 * one directory, which the engine's host asset layer reads from
 * mHostAssetRoot.
 */
public class AssetManager {
  public String mHostAssetRoot;

  public AssetManager(String root) {
    mHostAssetRoot = root;
  }
}
