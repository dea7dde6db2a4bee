package com.vesk.tessary;

import java.io.IOException;
import java.io.OutputStream;

/** Writes the content of a directory object, such as a file on a managed host. */
public class TesOutputStream extends OutputStream {
  // The native output lives in nativePtr; _nativePtr mirrors it for code that
  // looks the handle up under the other name.
  private long nativePtr;
  private long _nativePtr;

  /** Opens {@code name} for writing; {@code mode} is passed on to the file service as given. */
  public TesOutputStream(Directory directory, DirName name, int mode)
      throws IOException, DirectoryException {
    openInternal(directory, name, mode);
    _nativePtr = nativePtr;
  }

  private native void openInternal(Directory directory, DirName name, int mode)
      throws IOException, DirectoryException;

  private native void closeInternal() throws DirectoryException;

  private native void writeInternal(byte[] buffer, int offset, int length)
      throws DirectoryException;

  /** Closes and frees a native output without its Java stream. */
  public static native void close(long nativePtr);

  @Override
  public void write(int b) throws IOException {
    write(new byte[] {(byte) b}, 0, 1);
  }

  @Override
  public synchronized void write(byte[] buffer, int offset, int length) throws IOException {
    if (offset < 0 || length < 0 || length > buffer.length - offset) {
      throw new IndexOutOfBoundsException();
    }
    if (nativePtr == 0) {
      throw new IOException("Stream closed");
    }
    try {
      writeInternal(buffer, offset, length);
    } catch (DirectoryException e) {
      throw new IOException(e.getMessage(), e);
    }
  }

  /** Finishes the write; a failure of the remote side is reported here. */
  @Override
  public synchronized void close() throws IOException {
    if (nativePtr == 0) {
      return;
    }
    _nativePtr = 0;
    try {
      closeInternal();
    } catch (DirectoryException e) {
      throw new IOException(e.getMessage(), e);
    } finally {
      nativePtr = 0;
    }
  }
}
