// Every error code of the library, defined once: one row per code with its
// number, its name and its text. The enumerations and the text look-ups are
// generated from these rows; no layer defines codes of its own.
//
// Directory codes are positive and 0 is success: every operation that can
// fail returns one, and the Java bridge turns it into the exception class
// mapped to it. Communications codes are negative; the message reader's
// sticky errors are the stretch -11 to -19 of them.
#ifndef TESSARY_CORE_ERROR_CODES_H_
#define TESSARY_CORE_ERROR_CODES_H_

// X(code, name, text). Code 57 has no row: it was never given a meaning.
#define TESSARY_DIR_ERROR_CODES(X) \
  X(   1, kErrUnmatchedQuote,            "Unmatched quote") \
  X(   2, kErrDelimiterNotFound,         "Deliminer not found") \
  X(   3, kErrBufferTooSmall,            "Missing or buffer too small") \
  X(   4, kErrMissingColon,              "Missing colon") \
  X(   5, kErrMissingEqualSign,          "Missing equal sign") \
  X(   6, kErrMissingDomainName,         "Missing domain name") \
  X(   7, kErrMissingHostName,           "Missing host name") \
  X(   8, kErrUnmatchedBracket,          "Unmatched '<'") \
  X(   9, kErrNoServiceProvider,         "No Service Provider") \
  X(  10, kErrIllegalRegex,              "Illegal regular expression") \
  X(  11, kErrNotConnected,              "Not connected") \
  X(  12, kErrIllegalRootClassname,      "Illegal Root Classname") \
  X(  13, kErrTimeout,                   "Timeout") \
  X(  14, kErrProtocolError,             "Protocol Error") \
  X(  15, kErrObjectNotFound,            "Object Not Found") \
  X(  16, kErrTypeMismatch,              "Type Mismatch") \
  X(  17, kErrNoJavaMapping,             "No Java/Object Mapping") \
  X(  18, kErrMarshallError,             "Marshall Error") \
  X(  19, kErrLoginTimeout,              "Login Timeout") \
  X(  20, kErrLoginFailure,              "Login failure") \
  X(  21, kErrNotImplemented,            "Not Implemented") \
  X(  22, kErrWriteFailure,              "Write Failure") \
  X(  23, kErrPermissionDenied,          "Permission Denied") \
  X(  24, kErrIllegalArgument,           "Illegal Argument") \
  X(  25, kErrUnexpectedJavaException,   "Unexpected Java Exception") \
  X(  26, kErrNoDefaultConstructor,      "Java Object: No default constructor") \
  X(  27, kErrNoListType,                "No list type") \
  X(  28, kErrGenericIo,                 "Generic I/O Error") \
  X(  29, kErrNoSuchAsset,               "No Such Asset") \
  X(  30, kErrAssetLookup,               "Directory error looking up asset") \
  X(  31, kErrWaitingForFuture,          "Waiting for future result") \
  X(  32, kErrNotServer,                 "Not configured as a server") \
  X(  33, kErrAlreadyExists,             "Already exists") \
  X(  34, kErrSystemFailed,              "System Failed") \
  X(  35, kErrDirectoryNotEmpty,         "Directory not empty") \
  X(  36, kErrNotWindowsPath,            "Path does not start with a windows filesystem") \
  X(  37, kErrSecurityViolation,         "Security Violation (key on connect != expected key)") \
  X(  38, kErrHostLookupFailed,          "Host lookup failed") \
  X(  39, kErrNoResource,                "System resource not available") \
  X(  40, kErrConnectionRefused,         "Connection refused") \
  X(  41, kErrConnectTimeout,            "Connect timeout") \
  X(  42, kErrAuthenticationFailure,     "Authentication Failure") \
  X(  43, kErrMustRestart,               "Must Restart") \
  X(  44, kErrInvalidObject,             "Invalid Object") \
  X(  45, kErrIllegalMember,             "Unexpected or illegal member") \
  X(  46, kErrVariableNotDefined,        "Variable not defined") \
  X(  47, kErrIllegalArrayOperation,     "Illegal Array Operation") \
  X(  48, kErrMissingArguments,          "Missing Arguments") \
  X(  49, kErrNotConvertible,            "Object cannot be converted to a useful type") \
  X(  50, kErrNoSuchProperty,            "No such property") \
  X(  51, kErrClassNotFound,             "Class not found") \
  X(  52, kErrNoMatchingConstructor,     "No matching constructor") \
  X(  53, kErrNoMatchingMember,          "No matching member function") \
  X(  54, kErrUnexpectedException,       "Unexpected exception") \
  X(  55, kErrUnsupportedArrayOperation, "Unsupported array operation") \
  X(  56, kErrIndexOutOfRange,           "Array index out of bounds") \
  X(  58, kErrNotManualTrigger,          "Not Manual Trigger") \
  X(  59, kErrObjectDisabled,            "Object Is Disabled") \
  X(  60, kErrHostUnreachable,           "Host is down or unreachable") \
  X(  61, kErrNetworkUnreachable,        "Network is down or unreachable") \
  X(  62, kErrWaitingOnAssetData,        "Waiting on asset data") \
  X(  63, kErrNoLock,                    "No lock") \
  X(  64, kErrLockTimeout,               "Lock timeout") \
  X(  65, kErrMissingControlInfo,        "Missing control info") \
  X(  66, kErrNoSshHostKey,              "No SSH Host Key") \
  X(  67, kErrNoPasswordEntry,           "Unable to find password entry for user") \
  X(  68, kErrBadRsaKey,                 "Bad or missing RSA key") \
  X(  69, kErrAuthMethodUnavailable,     "Authentication method not available") \
  X(  70, kErrUnableToConfirm,           "Unable to confirm.  Try again later") \
  X(  71, kErrBusy,                      "Busy.  Operation is still executing") \
  X(  72, kErrDataIntegrity,             "Data Integrity Violation") \
  X(  73, kErrNoSuchEndpoint,            "No such endpoint") \
  X(  74, kErrSecurityObjectDecrypt,     "Security Object Decrypt Failure") \
  X(  75, kErrNoEndpointModule,          "No Module Implementing Endpoint") \
  X(  76, kErrModuleFailed,              "Module Failed or Failed to Load") \
  X(  77, kErrQuotaExceeded,             "File System Quota Exceeded") \
  X(  78, kErrFileTooBig,                "File Too Big for File System") \
  X(  79, kErrIsDirectory,               "Is a Directory") \
  X(  80, kErrLinkLoop,                  "Links Create a Loop") \
  X(  81, kErrNameTooLong,               "Name Too Large for File System") \
  X(  82, kErrBadLink,                   "Bad Link") \
  X(  83, kErrOutOfSpace,                "Out of Space") \
  X(  84, kErrNotDirectory,              "A Component of the Specified Path was not a Directory") \
  X(  85, kErrReadOnlyFileSystem,        "Read Only File System") \
  X(  86, kErrUndefined,                 "Error but Not Defined") \
  X(  87, kErrTooManyRedirects,          "Too many redirects") \
  X(  88, kErrBadCertificate,            "Bad Certificate") \
  X(  89, kErrUnsupportedCipher,         "Cannot Agree Or Request for Unsupported Cipher") \
  X(  90, kErrBadCa,                     "Bad CA") \
  X(  91, kErrBadContentEncoding,        "Bad Content Encoding") \
  X(  92, kErrBadCrl,                    "Bad CRL") \
  X(  93, kErrUnverifiedIssuer,          "Unable to Verify Certificate Issuer") \
  X(  94, kErrUnverifiedPeer,            "Unable to Verify Peer") \
  X(  95, kErrMaxFileSize,               "Maximum File Size Exceeded") \
  X(  96, kErrLoggedOut,                 "No Login; Logout was called") \
  X(  97, kErrExpectedBoolean,           "Expected boolean value") \
  X(  98, kErrExpectedAssignable,        "Expected assignable value") \
  X(  99, kErrIllegalMathOperand,        "Operand illegal for math operation") \
  X( 100, kErrNotDereferenceable,        "Value cannot be dereferenced") \
  X( 101, kErrIllegalBinaryOperand,      "Operand illegal for binary operation") \
  X( 102, kErrWorkflow,                  "Workflow Exception") \
  X( 103, kErrEndpoint,                  "Endpoint Exception") \
  X( 104, kErrNotValidForProxy,          "Not valid for proxy") \
  X( 105, kErrSyntax,                    "Syntax Error") \
  X( 106, kErrUnmatchedExpandEnd,        "Unmatched ?> in string expand") \
  X( 107, kErrCallOnNull,                "Function call on null object") \
  X( 108, kErrFunctionCallFailed,        "Function call failed") \
  X( 109, kErrPrototypeExpected,         "Prototype name was expected") \
  X( 110, kErrNullDereference,           "Attempt to dereferenced null pointer") \
  X( 111, kErrNoSuchFunction,            "No such function") \
  X( 112, kErrGroup,                     "Group Exception") \
  X( 113, kErrNoStackFrame,              "No proper stack frame") \
  X( 114, kErrNoNativeIdentity,          "Unable to find native identity to login") \
  X( 115, kErrPasswordCheckout,          "Unable to check out password to perform native login") \
  X( 116, kErrPasswordDecrypt,           "Unable to decrypt password from secure container") \
  X( 117, kErrIncompatibleVersions,      "Incompatible product versions detected") \
  X( 118, kErrAccountDisabled,           "User account is disabled or in an invalid state") \
  X( 119, kErrLoginProvider,             "Login provider failure (AD cannot be contacted, network failure or other infrastructure problem)") \
  X( 120, kErrCmdb,                      "CMDB Exception") \
  X( 121, kErrPersistence,               "Persistence Exception") \
  X( 122, kErrDeprecated,                "Deprecated Exception") \
  X( 123, kErrReadOfUndefined,           "Cannot read property of undefined or null object")

// X(code, name, text).
#define TESSARY_COMS_ERROR_CODES(X) \
  X(  -1, kComsRefusedByServer,          "Connection refused by server") \
  X(  -2, kComsNoSocket,                 "Unable to allocate a socket") \
  X(  -3, kComsNoSuchHost,               "No such host") \
  X(  -4, kComsNoSuchService,            "No such service") \
  X(  -5, kComsCertificateProblem,       "Certificate problem") \
  X(  -6, kComsKeyProblem,               "Public/Private Key problem") \
  X(  -7, kComsUnableToConnect,          "Unable to connect") \
  X(  -8, kComsConnectionRefused,        "Connection refused") \
  X(  -9, kComsConnectionReset,          "Connection reset by peer") \
  X( -10, kComsNotConnected,             "Not Connected (lost or closed)") \
  X( -11, kMesgEndOfFile,                "Unexpected end of file") \
  X( -12, kMesgIncomplete,               "Incomplete message") \
  X( -13, kMesgMissingType,              "Missing type in message") \
  X( -14, kMesgBadType,                  "Invalid or unexpected type") \
  X( -15, kMesgMissingField,             "Missing field in object") \
  X( -16, kMesgMissingFieldCode,         "Missing field code") \
  X( -17, kMesgBadFieldCode,             "Unexpected field code") \
  X( -18, kMesgNoTranslator,             "No translator for this object") \
  X( -19, kMesgNullObject,               "Unexpected NULL object") \
  X( -20, kComsHandshakeTimeout,         "Server did not complete handshake in a timely fashion") \
  X( -21, kComsAuthenticationFailure,    "Authentication failure") \
  X( -22, kComsNoRouteToNetwork,         "No route to network") \
  X( -23, kComsNoRouteToHost,            "No route to host")

namespace tessary {

// Codes are plain ints, as every operation returns them.
inline constexpr int kErrNone = 0;
// Turns each row into an inline constexpr int named after the row and equal to its number.
// Directory and communications codes thus share one namespace. Because the constants come from the
// same rows as the texts, a name, its number and its text cannot drift apart. Adding a code means
// adding one row to the matching list; the enumerations and both text tables follow from it with
// no other edit.
#define TESSARY_ERROR_CONSTANT(code, name, text) inline constexpr int name = (code);
// Expands both lists, giving kErrUnmatchedQuote = 1 through kErrReadOfUndefined = 123, and
// kComsRefusedByServer = -1 through kComsNoRouteToHost = -23. Names must be unique across both
// lists, since any repeat is a redefinition error here. Codes must be unique within their list,
// since a repeated code stops the build when error_codes.cc builds its tables.
TESSARY_DIR_ERROR_CODES(TESSARY_ERROR_CONSTANT)
TESSARY_COMS_ERROR_CODES(TESSARY_ERROR_CONSTANT)
#undef TESSARY_ERROR_CONSTANT

class DirError {
 public:
  // The lowest directory code. Success is kErrNone, 0, below it, and every directory failure is
  // positive. Code 57 lies inside the range but has no row, so getErrorDescription answers
  // "Unknown" for it, as it does for 0 and for anything outside 1 to 123.
  static constexpr int kFirst = 1;
  // The highest directory code. It sizes the directory text table in error_codes.cc (kLast + 1
  // slots). A row numbered above it makes that table's compile-time add throw, which stops the
  // build, so a new code past 123 needs kLast raised along with its row.
  static constexpr int kLast = 123;
  // The code of a failure that no other code describes.
  static constexpr int kUndefined = kErrUndefined;

  // The text of a code; "Unknown" for a code without one.
  static const char* getErrorDescription(int code);
  // The code for a POSIX error number; kUndefined for numbers not mapped.
  static int fromPosix(int error);
  // The code for a URL-transfer library result (libcurl numbering);
  // kUndefined for results not mapped.
  static int fromCurl(int result);
};

// The text of a communications code (the message reader's included); "" for
// any other number.
const char* messageFromError(int code);

}  // namespace tessary

#endif  // TESSARY_CORE_ERROR_CODES_H_
