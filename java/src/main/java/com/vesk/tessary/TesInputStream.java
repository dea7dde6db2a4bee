package com.vesk.tessary;

import java.io.IOException;
import java.io.InputStream;

/** Reads the content of a directory object, such as a file on a managed host. */
public class TesInputStream extends InputStream {
  private long nativePtr;

  /**
   * Opens {@code name} for reading; {@code encoding} names the character set
   * the content should be converted from, or is null for raw bytes.
   */
  public TesInputStream(Directory directory, DirName name, String encoding)
      throws IOException, DirectoryException {
    internalOpen(directory, name, encoding);
  }

  private native void internalOpen(Directory directory, DirName name, String encoding)
      throws IOException, DirectoryException;

  private native void internalClose();

  /** Reads into {@code buffer}; -1 at the end of the stream. */
  private native int internalRead(byte[] buffer, int offset, int length) throws DirectoryException;

  private native int internalGetAvailable();

  private native long internalSeek(long position);

  /** Closes and frees a native input without its Java stream. */
  public static native void close(long nativePtr);

  @Override
  public int read() throws IOException {
    byte[] one = new byte[1];
    return read(one, 0, 1) == -1 ? -1 : one[0] & 0xff;
  }

  @Override
  public synchronized int read(byte[] buffer, int offset, int length) throws IOException {
    if (offset < 0 || length < 0 || length > buffer.length - offset) {
      throw new IndexOutOfBoundsException();
    }
    ensureOpen();
    if (length == 0) {
      return 0;
    }
    try {
      return internalRead(buffer, offset, length);
    } catch (DirectoryException e) {
      throw new IOException(e.getMessage(), e);
    }
  }

  @Override
  public synchronized int available() throws IOException {
    ensureOpen();
    return internalGetAvailable();
  }

  /** Moves to {@code position}; returns the position reached. */
  public synchronized long seek(long position) throws IOException {
    ensureOpen();
    return internalSeek(position);
  }

  @Override
  public synchronized void close() {
    if (nativePtr != 0) {
      internalClose();
      nativePtr = 0;
    }
  }

  private void ensureOpen() throws IOException {
    if (nativePtr == 0) {
      throw new IOException("Stream closed");
    }
  }
}
