// Wine, under which the Windows build's tests run on this machine, and the
// defects of Wine 8 that they meet (each is Wine's, not Windows'). A test that
// meets one names it in its expectation or its skip message, and checks what
// Wine allows.
#pragma once

namespace testsupport {

/// True when this test program itself runs under Wine.
bool runningUnderWine();

namespace wine8 {

inline constexpr char kPingPayloadBreaksTheConnection[] =
    "Wine 8 defect: a ping that carries a payload is answered with an empty pong and the next frame is "
    "misread, which breaks the connection";
inline constexpr char kLargeAsyncSendsCorruptTls[] =
    "Wine 8 defect: asynchronous WinHTTP sends larger than about a megabyte corrupt the TLS stream when the "
    "peer reads more slowly than they are written";
inline constexpr char kIpSentAsServerName[] = "Wine 8 defect: an IP address is sent as the TLS server name";
inline constexpr char kConnectionReportedAfterTls[] =
    "Wine 8 defect: WinHTTP reports the TCP connection only once the TLS handshake is over, so a handshake "
    "that never ends reads as a connection that was never made";

inline constexpr char kRequestSentDespiteClosedHandle[] =
    "Wine 8 defect: closing the request handle while WinHTTP reports that it is sending the request (the way "
    "to refuse a certificate before anything is sent) does not stop the upgrade request from going out";

inline constexpr char kNoMemoryLimit[] =
    "Wine 8: a Windows program's memory cannot be bounded from here: Wine reserves its address space when it "
    "starts, so a limit on the Wine process's address space stops Wine before the program runs (below about "
    "1.7 GiB) or leaves the program's heap unbounded (above)";

}  // namespace wine8
}  // namespace testsupport
