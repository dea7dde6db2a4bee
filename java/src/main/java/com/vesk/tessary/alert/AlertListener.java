package com.vesk.tessary.alert;

/** Hears about alerts below a directory name, in the order the server reports them. */
public interface AlertListener {
  /** An alert was raised or changed; the listener owns {@code alert} and should close it. */
  void alertUpdated(Alert alert);

  void alertDestroyed(String guid);

  void onAlertListenerConnected();

  void onAlertListenerDisconnected();

  /** The server starts sending every current alert. */
  void onStartSync();

  void onEndSync();
}
