package com.vesk.tessary;

/** Hears when a connection of a provider goes away. */
public abstract class SPIDisconnectListener {
  /** Starts listening. */
  public native void connect();

  /** Called with the identifier of the connection that went away. */
  public abstract void onDisconnected(int connectionId);
}
