package com.vesk.tessary;

/** Hears when a remote execution completes. */
public interface FutureResultListener {
  /** Called once, on the library's helper thread, when {@code result} is complete. */
  void onComplete(FutureResult result);
}
