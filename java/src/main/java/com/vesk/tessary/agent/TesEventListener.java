package com.vesk.tessary.agent;

import com.vesk.tessary.TesEvent;

/** Receives system events from the native library. */
public interface TesEventListener {
  void handleEvent(TesEvent event);
}
