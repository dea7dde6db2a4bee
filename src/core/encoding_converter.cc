/*
 * Converts input bytes in a named or detected encoding to UTF-8 through ICU, using a UTF-16 pivot
 * between a source converter and a UTF-8 converter. append copies data into a fixed source buffer
 * chunk by chunk and calls convertPending after each chunk. convertPending runs ucnv_convertEx
 * until the target buffer stops overflowing, hands each filled target to the output, and keeps
 * unconsumed bytes at the front of the buffer. With "*", the source converter is opened on the
 * first append from ICU's charset detector, falling back to UTF-8. finish flushes, reports an
 * unfinished final character and resets both converters and the pivot for a new text. Each problem
 * goes to encodingError, and the call that hit it returns.
 */
#include "core/encoding_converter.h"

#include <unicode/ucsdet.h>
#include <unicode/utypes.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/log.h"

namespace tessary {

EncodingConverter::EncodingConverter(EncodingOutput* out, const char* encoding) : _out(out) {
  // With "*", the source converter waits for the first data, but the UTF-8 converter is still
  // opened now.
  if (encoding != nullptr && strcmp(encoding, "*") == 0) {
    _detect = true;
  } else {
    UErrorCode err = U_ZERO_ERROR;
    _source = encoding != nullptr ? ucnv_open(encoding, &err) : nullptr;
    // A null name counts as a failure, so the report carries an ICU error name.
    if (encoding == nullptr) err = U_ILLEGAL_ARGUMENT_ERROR;
    if (U_FAILURE(err) || _source == nullptr) {
      if (_source != nullptr) ucnv_close(_source);
      _source = nullptr;
      char message[256];
      snprintf(message, sizeof message, "Invalid encoding. Cannot create ucnv converter for %s, %s",
               encoding != nullptr ? encoding : "(null)", u_errorName(err));
      report(message);
      // Returning before openUtf8 leaves _utf8 null, so usable() is false and every append reports
      // an error instead of converting.
      return;
    }
  }
  openUtf8();
}

EncodingConverter::~EncodingConverter() {
  if (_source != nullptr) ucnv_close(_source);
  if (_utf8 != nullptr) ucnv_close(_utf8);
}

void EncodingConverter::openUtf8() {
  UErrorCode err = U_ZERO_ERROR;
  _utf8 = ucnv_open("UTF-8", &err);
  if (U_FAILURE(err) || _utf8 == nullptr) {
    if (_utf8 != nullptr) ucnv_close(_utf8);
    _utf8 = nullptr;
    char message[128];
    snprintf(message, sizeof message,
             "Invalid encoding. Cannot create ucnv converter for UTF-8, %s", u_errorName(err));
    report(message);
    return;
  }
  // ucnv_convertEx keeps partly converted UTF-16 between these pointers from one call to the next,
  // so they live in members and are reset only together with the converters.
  _pivotSource = _pivot;
  _pivotTarget = _pivot;
  _pivotLimit = _pivot + kBufferSize;
}

void EncodingConverter::report(const char* message) {
  if (_out != nullptr) _out->encodingError(message);
}

bool EncodingConverter::detect(const char* data, unsigned len) {
  // The output's address serves as the id of these log lines.
  auto id = static_cast<long long>(reinterpret_cast<intptr_t>(_out));
  log(_debug_io, kInfo, 0, id, "Converter: detection will be used to pick an encoding");
  UErrorCode err = U_ZERO_ERROR;
  UCharsetDetector* detector = ucsdet_open(&err);
  if (U_FAILURE(err)) {
    if (detector != nullptr) ucsdet_close(detector);
    report("Encoding converter could not determine character set given this input");
    return false;
  }
  // ucsdet_setText takes an int32_t length, so longer input is clamped and only its first
  // INT32_MAX bytes are examined.
  int32_t length = len > INT32_MAX ? INT32_MAX : static_cast<int32_t>(len);
  ucsdet_setText(detector, data, length, &err);
  const UCharsetMatch* match = U_SUCCESS(err) ? ucsdet_detect(detector, &err) : nullptr;
  if (match == nullptr) {
    ucsdet_close(detector);
    report("Encoding converter could not determine character set given this input");
    return false;
  }
  err = U_ZERO_ERROR;
  const char* detected = ucsdet_getName(match, &err);
  if (detected == nullptr || U_FAILURE(err)) {
    ucsdet_close(detector);
    char message[128];
    snprintf(message, sizeof message, "Converter: encoding not recognized. error = %s",
             u_errorName(err));
    report(message);
    return false;
  }
  // The detector owns the returned name and is closed below, so the name is copied first.
  std::string name(detected);  // the name lives in the detector
  err = U_ZERO_ERROR;
  int confidence = ucsdet_getConfidence(match, &err);
  ucsdet_close(detector);
  log(_debug_io, kInfo, 0, id,
      "Converter: detection believes the character set is %s with confidence %d%%", name.c_str(),
      confidence);
  // Detection is cleared before the open, so it runs once. If both the detected converter and the
  // UTF-8 fallback fail, _source stays null and later appends report instead of detecting again.
  _detect = false;
  err = U_ZERO_ERROR;
  _source = ucnv_open(name.c_str(), &err);
  if (U_FAILURE(err) || _source == nullptr) {
    if (_source != nullptr) ucnv_close(_source);
    log(_debug_io, kInfo, 0, id,
        "Cannot create ucnv converter. detected = %s, error = %s. Will fallback to UTF-8",
        name.c_str(), u_errorName(err));
    UErrorCode fallbackErr = U_ZERO_ERROR;
    _source = ucnv_open("UTF-8", &fallbackErr);
    if (U_FAILURE(fallbackErr) || _source == nullptr) {
      if (_source != nullptr) ucnv_close(_source);
      _source = nullptr;
      char message[256];
      snprintf(message, sizeof message,
               "Invalid encoding. Cannot create ucnv converter. detected = %s, error = %s",
               name.c_str(), u_errorName(fallbackErr));
      report(message);
      return false;
    }
  }
  return true;
}

bool EncodingConverter::convertPending(bool flush) {
  _sourcePtr = _sourceBuf;
  _sourceLimit = _sourceBuf + _pending;
  UErrorCode err;
  do {
    err = U_ZERO_ERROR;
    _targetPtr = _targetBuf;
    _targetLimit = _targetBuf + kBufferSize;
    // reset is false, so state carries over between calls. When the target fills, ICU answers
    // U_BUFFER_OVERFLOW_ERROR and the loop empties the target and goes on. Example: 3000
    // ISO-8859-1 bytes above 0x7F become 6000 UTF-8 bytes, delivered as 4096 and then 1904.
    ucnv_convertEx(_utf8, _source, &_targetPtr, _targetLimit, &_sourcePtr, _sourceLimit, _pivot,
                   &_pivotSource, &_pivotTarget, _pivotLimit, false, flush, &err);
    _produced = static_cast<int32_t>(_targetPtr - _targetBuf);
    if (_produced > 0) _out->fromConverter(_targetBuf, _produced);
  } while (err == U_BUFFER_OVERFLOW_ERROR);
  if (U_FAILURE(err)) {
    char message[128];
    snprintf(message, sizeof message, "Error converting character set: %s", u_errorName(err));
    // Start afresh, so that the next call is not stuck on the same bytes.
    _pending = 0;
    // Both converters and the pivot are reset together, so no half-converted character carries
    // into later input.
    ucnv_reset(_source);
    ucnv_reset(_utf8);
    _pivotSource = _pivotTarget = _pivot;
    report(message);
    return false;
  }
  // Bytes the converter did not take stay, in order, at the front.
  auto left = static_cast<int32_t>(_sourceLimit - _sourcePtr);
  // The leftover and the buffer's front can overlap, hence memmove.
  if (left > 0 && _sourcePtr != _sourceBuf)
    memmove(_sourceBuf, _sourcePtr, static_cast<size_t>(left));
  _pending = left;
  return true;
}

void EncodingConverter::append(const char* data, unsigned len) {
  if (len == 0 || data == nullptr) return;
  if (_detect && !detect(data, len)) return;
  if (_source == nullptr || _utf8 == nullptr) {
    // What ICU answers for a converter that could not be opened.
    char message[128];
    snprintf(message, sizeof message, "Error converting character set: %s",
             u_errorName(U_ILLEGAL_ARGUMENT_ERROR));
    report(message);
    return;
  }
  while (len > 0) {
    // Leftover bytes shrink the room. Example: 10 pending bytes leave room for 4086 new ones; a
    // 10000-byte append is then copied and converted in several rounds.
    unsigned room = static_cast<unsigned>(kBufferSize - _pending);
    unsigned take = len < room ? len : room;
    memcpy(_sourceBuf + _pending, data, take);
    _pending += static_cast<int32_t>(take);
    data += take;
    len -= take;
    if (!convertPending(false)) return;
    if (_pending >= kBufferSize) {
      // The converter took nothing from a full buffer: it cannot go on.
      _pending = 0;
      report("Error converting character set: U_INVALID_STATE_ERROR");
      return;
    }
  }
}

int EncodingConverter::finish() {
  // Without both converters, finish returns 0 only while detection is still to come, which means
  // no data arrived; otherwise it returns -1.
  if (_source == nullptr || _utf8 == nullptr) return _detect ? 0 : -1;
  // A character begun and not completed waits in the source converter (or,
  // for a lone UTF-16 lead surrogate, in the UTF-8 converter).
  UErrorCode err = U_ZERO_ERROR;
  // Pending counts are read before the flush, because the flush turns those bytes into substitutes
  // and empties the converters.
  bool truncated = ucnv_toUCountPending(_source, &err) > 0;
  err = U_ZERO_ERROR;
  truncated = truncated || ucnv_fromUCountPending(_utf8, &err) > 0;
  // flush true makes ICU emit any incomplete character as a substitute instead of holding it.
  bool ok = convertPending(true);
  if (ok) {
    // On failure convertPending has already reset, so the reset here covers only the success path.
    ucnv_reset(_source);
    ucnv_reset(_utf8);
    _pivotSource = _pivotTarget = _pivot;
    _pending = 0;
  }
  if (truncated) report("Truncated character at end of input");
  return ok && !truncated ? 0 : -1;
}

}  // namespace tessary
