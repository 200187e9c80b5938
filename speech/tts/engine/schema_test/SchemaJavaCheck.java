// Reads the populated messages written by the C++ schema test with the
// generated Java classes of engine-protos.jar: every message type must have
// its Java class, parse from the C++ bytes without unknown fields, serialize
// back to the same bytes, and parse from the C++ text form to an equal
// message.
//
// Usage: java -cp <engine-protos.jar>:<protobuf.jar>:<classes> SchemaJavaCheck
//            <engine-protos.jar> <populated messages file>

import com.google.protobuf.Descriptors.FieldDescriptor;
import com.google.protobuf.ExtensionRegistry;
import com.google.protobuf.GeneratedMessageV3;
import com.google.protobuf.Message;
import com.google.protobuf.TextFormat;
import java.io.BufferedInputStream;
import java.io.DataInputStream;
import java.io.EOFException;
import java.io.FileInputStream;
import java.lang.reflect.Method;
import java.lang.reflect.Modifier;
import java.nio.charset.StandardCharsets;
import java.util.Arrays;
import java.util.Enumeration;
import java.util.HashMap;
import java.util.List;
import java.util.Map;
import java.util.zip.ZipEntry;
import java.util.zip.ZipFile;

public final class SchemaJavaCheck {
  private final ExtensionRegistry registry = ExtensionRegistry.newInstance();
  private final Map<String, Message> prototypes = new HashMap<>();
  private int failures = 0;

  public static void main(String[] args) throws Exception {
    if (args.length != 2) {
      System.err.println("usage: SchemaJavaCheck <engine-protos.jar> <messages>");
      System.exit(2);
    }
    SchemaJavaCheck check = new SchemaJavaCheck();
    check.loadGeneratedClasses(args[0]);
    int checked = check.checkMessages(args[1]);
    System.out.println("checked " + checked + " message types, "
        + check.failures + " failures");
    System.exit(check.failures == 0 && checked > 0 ? 0 : 1);
  }

  // Finds every outer class of the jar (the classes with a static
  // getDescriptor()), registers its extensions and records the default
  // instance of each of its messages by full name.
  private void loadGeneratedClasses(String jar) throws Exception {
    try (ZipFile zip = new ZipFile(jar)) {
      for (Enumeration<? extends ZipEntry> e = zip.entries(); e.hasMoreElements();) {
        String name = e.nextElement().getName();
        if (!name.endsWith(".class") || name.contains("$")) continue;
        Class<?> outer = Class.forName(
            name.substring(0, name.length() - ".class".length()).replace('/', '.'));
        Method registerAll;
        try {
          registerAll = outer.getMethod("registerAllExtensions", ExtensionRegistry.class);
        } catch (NoSuchMethodException notOuter) {
          continue;
        }
        registerAll.invoke(null, registry);
        collectMessages(outer);
      }
    }
  }

  private void collectMessages(Class<?> owner) throws Exception {
    for (Class<?> nested : owner.getDeclaredClasses()) {
      if (!GeneratedMessageV3.class.isAssignableFrom(nested)
          || !Modifier.isStatic(nested.getModifiers())) {
        continue;
      }
      Message prototype = (Message) nested.getMethod("getDefaultInstance").invoke(null);
      prototypes.put(prototype.getDescriptorForType().getFullName(), prototype);
      collectMessages(nested);
    }
  }

  private int checkMessages(String path) throws Exception {
    int checked = 0;
    try (DataInputStream in =
        new DataInputStream(new BufferedInputStream(new FileInputStream(path)))) {
      while (true) {
        byte[] name;
        try {
          name = readRecord(in);
        } catch (EOFException end) {
          break;
        }
        byte[] bytes = readRecord(in);
        String text = new String(readRecord(in), StandardCharsets.UTF_8);
        check(new String(name, StandardCharsets.UTF_8), bytes, text);
        ++checked;
      }
    }
    return checked;
  }

  private static byte[] readRecord(DataInputStream in) throws Exception {
    byte[] data = new byte[in.readInt()];
    in.readFully(data);
    return data;
  }

  private void check(String name, byte[] bytes, String text) {
    Message prototype = prototypes.get(name);
    if (prototype == null) {
      fail(name, "no generated Java class");
      return;
    }
    try {
      Message fromBytes = prototype.getParserForType().parseFrom(bytes, registry);
      String unknown = findUnknownFields(fromBytes, name);
      if (unknown != null) fail(name, "unknown fields in " + unknown);
      if (!Arrays.equals(fromBytes.toByteArray(), bytes)) {
        fail(name, "serializes to other bytes than C++");
      }
      Message.Builder builder = prototype.newBuilderForType();
      TextFormat.getParser().merge(text, registry, builder);
      if (!builder.build().equals(fromBytes)) {
        fail(name, "text form reads differently from the binary form");
      }
    } catch (Exception e) {
      fail(name, e.toString());
    }
  }

  // The path of the first message that holds fields Java does not know.
  private static String findUnknownFields(Message message, String path) {
    if (!message.getUnknownFields().asMap().isEmpty()) return path;
    for (Map.Entry<FieldDescriptor, Object> entry : message.getAllFields().entrySet()) {
      FieldDescriptor field = entry.getKey();
      if (field.getJavaType() != FieldDescriptor.JavaType.MESSAGE) continue;
      String fieldPath = path + "." + field.getName();
      if (field.isRepeated()) {
        for (Object element : (List<?>) entry.getValue()) {
          String found = findUnknownFields((Message) element, fieldPath);
          if (found != null) return found;
        }
      } else {
        String found = findUnknownFields((Message) entry.getValue(), fieldPath);
        if (found != null) return found;
      }
    }
    return null;
  }

  private void fail(String name, String why) {
    ++failures;
    System.err.println(name + ": " + why);
  }
}
