// The control protocol of a connection: the type exchange, timing,
// heartbeats, latency queries, close, and the delivery of messages.
#include <sys/time.h>

#include <algorithm>

#include "coms/coms_settings.h"
#include "coms/connection.h"
#include "coms/connector.h"
#include "coms/control_encoder.h"
#include "core/error_codes.h"
#include "core/log.h"
#include "core/monotonic_clock.h"
#include "mesg/message.h"
#include "threads/event.h"

namespace tessary {
namespace {

// The wall clock, as the peers exchange it: seconds and microseconds.
void wallClock(uint32_t* seconds, uint32_t* micros) {
  // Both fields are narrowed to 32 bits, the width in which the peers exchange the wall clock.
  timeval now{};
  gettimeofday(&now, nullptr);
  *seconds = static_cast<uint32_t>(now.tv_sec);
  *micros = static_cast<uint32_t>(now.tv_usec);
}

// Seconds are widened to 64 bits before multiplying, and the sub-millisecond part is dropped: 5 s
// and 2,500 µs give 5000 + 2 = 5002 ms.
int64_t wallMs(uint32_t seconds, uint32_t micros) {
  return static_cast<int64_t>(seconds) * 1000 + micros / 1000;
}

// Handshake commands may come before the connection is complete; anything
// else then is dropped rather than acted on.
bool allowedBeforeComplete(uint8_t command, bool accepting) {
  // Heartbeats and closes pass on either side; the accepting side lets only type announcements
  // through early, and the connecting side lets only completions and refusals through.
  switch (command) {
    case C_HB:
    case C_CLOSE: return true;
    case C_TYPE:
    case C_TYPE2: return accepting;
    case C_COMPLETE:
    case C_COMPLETE2:
    case C_AUTHFAIL: return !accepting;
    default: return false;
  }
}

}  // namespace

// _events holds what the last framing step produced; the loop stops as soon as one event has
// cleaned the connection up, so later events never act on a torn-down connection.
void Connection::takeEvents() {
  for (FrameEvent& e : _events) {
    if (_cleanedUp) return;
    takeEvent(e);
  }
}

void Connection::takeEvent(FrameEvent& e) {
  const bool accepting = isAccepted();
  // takeTypeAnnouncement sets _connected on the accepting side, so from then on every command
  // passes this gate.
  if (!_connected.load() && !allowedBeforeComplete(e.command, accepting)) {
    log(_debug_coms, kDebug, 0, 0, "%s: command %d before the connection is complete: dropped",
        name(), e.command);
    return;
  }
  switch (e.command) {
    case C_HB: break;
    case C_MESG: takeMessage(e); break;
    case C_TYPE:
    case C_TYPE2: takeTypeAnnouncement(e); break;
    case C_CLOSE:
      log(_debug_coms, kDebug, 0, 0, "%s: C_CLOSE received", name());
      // The close is marked reported and the connection disconnected before onClosed runs; cleanup
      // follows only if the listener call did not already clean up.
      _reported = true;
      _connected.store(false);
      callListener([&](ConnectionListener* l) { l->onClosed(this); }, 1000, "onClosed");
      if (!_cleanedUp) cleanup();
      break;
    case C_COMPLETE:
    case C_COMPLETE2:
      // After C_AUTHFAIL a later completion is ignored, so the connection never becomes connected.
      if (_authFailed) break;
      // C_COMPLETE carries no version and counts as 0; C_COMPLETE2 carries the server's version in
      // its first word.
      _serverVersion.store(e.command == C_COMPLETE ? 0 : static_cast<int>(e.word(0)));
      _connected.store(true);
      callListener([&](ConnectionListener* l) { l->onConnectComplete(this); }, 1000,
                   "onConnectComplete");
      break;
    case C_AUTHFAIL:
      // Reported once; nothing afterwards makes the connection usable.
      _authFailed = true;
      reportNoConnect(kComsAuthenticationFailure);
      _connected.store(false);
      if (!_cleanedUp) cleanup();
      break;
    case C_ENABLE_TIMING:
      // The agreed timing replaces the defaults at once: a lost timer left
      // at the default could expire before the first agreed heartbeat.
      _timingEnabled = true;
      armLostTimer();
      _heartbeatTimer->set(heartbeatMs());
      // The accepting side echoes the bare command; the connecting side, on receiving that echo,
      // answers with its own timing values.
      if (accepting)
        sendControl(ControlEncoder::bare(C_ENABLE_TIMING));
      else
        sendTiming();
      break;
    case C_SETTIMING: takeTiming(e); break;
    // The reply echoes the query's payload and appends our wall clock; takeLatencyReply reads the
    // sender's time at words 0 and 4 and the replier's at 8 and 12.
    case C_GET_LD: {
      uint32_t seconds, micros;
      wallClock(&seconds, &micros);
      sendControl(ControlEncoder::latencyReply(e.payload, seconds, micros));
      break;
    }
    case C_LD_REPLY: takeLatencyReply(e); break;
    default: break;
  }
}

void Connection::takeMessage(FrameEvent& e) {
  // The frame event gives up the message; from here its fate rests on onReceive's result: 1 means
  // the listener keeps it, 0 means it is deleted here, and any other value is logged and deleted.
  Message* m = e.message.release();
  int kept = 0;
  const bool timed = _debug_coms <= kDebug;
  const int64_t start = timed ? monotonicNowNs() : 0;
  callListener([&](ConnectionListener* l) { kept = l->onReceive(this, m); }, INT32_MAX,
               "onReceive");
  // The time is measured only at debug level; a call lasting 1,500,000,000 ns is 1500 ms and is
  // logged as long.
  if (timed && (monotonicNowNs() - start) / 1000000 > 1000)
    log(_debug_coms, kDebug, 0, 0, "%s: LONG onReceive: t = %d, type = %d", name(),
        static_cast<int>((monotonicNowNs() - start) / 1000000), static_cast<int>(e.type));
  if (kept == 0) {
    delete m;
  } else if (kept != 1) {
    log(_debug_coms, kWarning, 0, 0, "WARNING: unexpected return from onReceive");
    delete m;
  }
}

void Connection::takeTypeAnnouncement(const FrameEvent& e) {
  // Word 0 is the type, byte 4 the announce flag and, for C_TYPE2 only, word 5 the version.
  if (_typeAccepted || _closeAfterWrite) return;  // one announcement per connection
  _type = static_cast<int>(e.word(0));
  _announce = e.payload[4] != 0;
  const bool extended = e.command == C_TYPE2;
  const int version = extended ? static_cast<int>(e.word(5)) : 0;
  _typeVersion = version;
  if (extended) _extendedPeer = true;
  _connected.store(true);
  // A connector already destroyed counts as a refusal. On refusal _closeAfterWrite makes
  // drainWriteQueue clean up once C_AUTHFAIL is written; if it went out at once, cleanup happens
  // here.
  const bool accepted = _connector != nullptr && !_connectorGone && _connector->newConnection(this, _type);
  if (!accepted) {
    log(_debug_coms, kInfo, 0, 0, "%s: authorization failed. Sending C_AUTHFAIL", name());
    _connected.store(false);
    _closeAfterWrite = true;
    sendControl(ControlEncoder::bare(C_AUTHFAIL));
    if (_writeQueue.empty() && !_cleanedUp) cleanup();
    return;
  }
  _typeAccepted = true;
  // Peers announcing a version below 1 get the plain C_COMPLETE; the rest get C_COMPLETE2 carrying
  // our server version.
  if (version < 1)
    sendControl(ControlEncoder::bare(C_COMPLETE));
  else
    sendControl(ControlEncoder::complete2(_serverVersion.load()));
}

void Connection::takeTiming(const FrameEvent& e) {
  // A peer must not be able to silence the lost timer or flood heartbeats.
  const ComsSettings& s = _settings;
  // Word 4 is the heartbeat and word 0 the lost time; capping at INT32_MAX keeps the cast from
  // turning large values negative. The heartbeat's upper bound of maxTimingMs / 2 keeps 2 *
  // heartbeat within maxTimingMs, so the second clamp has a valid range. With maxTimingMs 60000, a
  // requested heartbeat of 5000 and lost time of 500 give a lost time of 10000.
  const int heartbeat = std::clamp(static_cast<int>(std::min<uint32_t>(e.word(4), INT32_MAX)),
                                   s.minHeartbeatMs, s.maxTimingMs / 2);
  const int lost = std::clamp(static_cast<int>(std::min<uint32_t>(e.word(0), INT32_MAX)),
                              2 * heartbeat, s.maxTimingMs);
  _tLost = lost;
  _tHeartbeat = heartbeat;
  // The values are kept even before timing is enabled; the timers take them only once it is.
  if (!_timingEnabled.load()) return;
  armLostTimer();
  _heartbeatTimer->set(heartbeat);
}

void Connection::takeLatencyReply(const FrameEvent& e) {
  uint32_t seconds, micros;
  wallClock(&seconds, &micros);
  const int64_t now = wallMs(seconds, micros);
  const int64_t sent = wallMs(e.word(0), e.word(4));
  const int64_t peer = wallMs(e.word(8), e.word(12));
  // Half the round trip counts as the latency: sent at 1000 ms and back at 1100 gives 50. A peer
  // stamp of 900 gives a drift of 200, reduced to 150; a drift of 50 or less is left as it is.
  const int latency = static_cast<int>((now - sent) / 2);
  int drift = static_cast<int>(now - peer);
  if (drift > latency) drift -= latency;
  _latencyMs.store(latency);
  _driftMs.store(drift);
  log(_debug_coms, kDebug, 0, 0, "%s: latency = %d ms, drift = %d ms", name(), latency, drift);
}

void Connection::sendTiming() { sendControl(ControlEncoder::setTiming(_tLost, _tHeartbeat)); }

void Connection::armLostTimer() {
  if (_lostTimer) _lostTimer->set(lostMs());
}

// Reads only note their time; the timer, when it expires, re-arms itself for
// what is left of the lost time since the last read.
bool Connection::heardFromPeerRecently() {
  // With a lost time of 30000 and the last read 12000 ms ago, the timer is re-armed for 18000 ms
  // and the connection stays.
  const int64_t sinceMs = (monotonicNowNs() - _lastReadNs) / 1000000;
  if (sinceMs >= lostMs()) return false;
  _lostTimer->set(lostMs() - static_cast<int>(sinceMs));
  return true;
}

void Connection::onHeartbeat() {
  // A destroy deferred earlier is carried out from this timer's handler, and nothing else is done.
  if (_latentDestroy) {
    log(_debug_coms, kDebug, 0, 0, "%p: processing latent destroy", static_cast<void*>(this));
    addLock();
    doDestroy();
    return;
  }
  _heartbeatTimer->set(heartbeatMs());
  if (!_connected.load()) return;
  // For extended peers measuring latency, the query stands in for the heartbeat.
  if (_extendedPeer && _measureLatency) {
    uint32_t seconds, micros;
    wallClock(&seconds, &micros);
    sendControl(ControlEncoder::getLatency(seconds, micros));
  } else {
    sendControl(ControlEncoder::bare(C_HB));
  }
}

void Connection::onLostTimer() {
  if (heardFromPeerRecently()) return;
  log(_debug_coms, kInfo, 0, 0, "%s: lost timer.  Connection lost", name());
  // Once connected, or on the accepting side, this is a lost connection; a connecting side still
  // waiting for completion reports a handshake timeout.
  if (isAccepted() || _connected.load())
    reportLost();
  else
    reportNoConnect(kComsHandshakeTimeout);
  _connected.store(false);
  if (!_cleanedUp) cleanup();
}

}  // namespace tessary
