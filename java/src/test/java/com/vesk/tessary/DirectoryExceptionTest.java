package com.vesk.tessary;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertSame;
import static org.junit.jupiter.api.DynamicTest.dynamicTest;

import com.vesk.tessary.grouping.exceptions.GroupException;
import com.vesk.tessary.wf.WorkflowException;
import java.io.ByteArrayInputStream;
import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.io.ObjectOutputStream;
import java.util.Map;
import java.util.function.Supplier;
import java.util.stream.Stream;
import org.junit.jupiter.api.DynamicTest;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.TestFactory;

class DirectoryExceptionTest {
  // Each exception the library raises for one code must report that code when
  // thrown back from Java, or the code changes on its way through a provider.
  private static final Map<Integer, Supplier<DirectoryException>> BY_CODE = Map.ofEntries(
      Map.entry(13, TimeoutException::new), Map.entry(15, NotFoundException::new),
      Map.entry(16, TypeException::new), Map.entry(20, LoginException::new),
      Map.entry(21, NotImplementedException::new), Map.entry(23, PermissionDeniedException::new),
      Map.entry(25, UnexpectedJavaException::new), Map.entry(33, AlreadyExistsException::new),
      Map.entry(58, NotManualTriggerException::new),
      Map.entry(70, WorkflowConfirmationException::new), Map.entry(71, BusyException::new),
      Map.entry(72, IntegrityException::new), Map.entry(96, NoLoginException::new),
      Map.entry(102, WorkflowException::new), Map.entry(103, EndpointException::new),
      Map.entry(112, GroupException::new));

  @TestFactory
  Stream<DynamicTest> eachExceptionReportsItsCodeAndItsText() {
    return BY_CODE.entrySet().stream().map(e -> dynamicTest("code " + e.getKey(), () -> {
      DirectoryException exception = e.getValue().get();
      assertEquals(e.getKey(), exception.getErrorCode());
      assertEquals(DirectoryErrors.describe(e.getKey()), exception.getMessage());
    }));
  }

  @Test
  void errorTextsFollowTheirCodes() {
    assertEquals("Unmatched quote", DirectoryErrors.describe(1));
    assertEquals("Array index out of bounds", DirectoryErrors.describe(56));
    assertEquals("Unknown", DirectoryErrors.describe(57));
    assertEquals("Not Manual Trigger", DirectoryErrors.describe(58));
    assertEquals("No Login; Logout was called", DirectoryErrors.describe(96));
    assertEquals("Cannot read property of undefined or null object", DirectoryErrors.describe(123));
    assertEquals("Unknown", DirectoryErrors.describe(0));
    assertEquals("Unknown", DirectoryErrors.describe(124));
  }

  @Test
  void givenTextReplacesTheDefault() {
    assertEquals("No such asset", new NotFoundException("No such asset").getMessage());
    DirectoryIOException io = new DirectoryIOException(28, "disk gone");
    assertEquals(28, io.getErrorCode());
    assertEquals("disk gone", io.getMessage());
    assertEquals("Missing colon", new NameFormatException(4, null).getMessage());
  }

  private static Object roundTrip(Object value) throws IOException, ClassNotFoundException {
    ByteArrayOutputStream bytes = new ByteArrayOutputStream();
    try (ObjectOutputStream out = new ObjectOutputStream(bytes)) {
      out.writeObject(value);
    }
    try (SpecialObjectInputStream in =
             new SpecialObjectInputStream(new ByteArrayInputStream(bytes.toByteArray()))) {
      return in.readObject();
    }
  }

  @Test
  void exceptionsComeBackFromAPeerWithTheirCodeAndUserData() throws Exception {
    DirectoryException sent = new DirectoryIOException(14, "broken exchange");
    sent.setUserMessageKey("io.broken");
    sent.setUserObjects(new Attribute[] {new Attribute("box1"), new Attribute(3)});

    DirectoryException received = (DirectoryException) roundTrip(sent);

    assertSame(DirectoryIOException.class, received.getClass());
    assertEquals(14, received.getErrorCode());
    assertEquals("broken exchange", received.getMessage());
    assertEquals("io.broken", received.getUserMessageKey());
    assertArrayEquals(
        new Object[] {new Attribute("box1"), new Attribute(3)}, received.getUserObjects());
  }
}
