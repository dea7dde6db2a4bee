// The shared library's own translation unit: everything it exports comes in
// whole from the subsystem libraries.
namespace tessary {
extern const char kLibraryName[];
const char kLibraryName[] = "tessary-native";
}  // namespace tessary
