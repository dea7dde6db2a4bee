package com.vesk.tessary.agent;

/** Hears that the properties file was read again. */
public interface TessaryPropertiesListener {
  void propertiesChanged();
}
