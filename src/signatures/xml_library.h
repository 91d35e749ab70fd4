// The process-wide set-up of libxml2 and xmlsec (with its OpenSSL back end),
// which XML signatures need before anything else of them runs.
//
// What is shared by threads, and how:
// - the set-up itself runs once per process (std::call_once), on the first
//   call of setUpXmlLibraries; later calls only return its outcome;
// - after it, each document, signature context and keys manager may be used
//   by one thread at a time, and different ones on different threads at
//   once: neither library shares state between documents;
// - xmlsec's error callback is process-wide: the one set here keeps the last
//   error of each thread (lastXmlSecError), and prints nothing;
// - libxml2's error handlers belong to each thread: quietXmlErrors() turns
//   them off for the calling one;
// - the libraries are never shut down: they live until the process ends
//   (shutting them down while another thread uses them would break it).
// The Windows (MinGW) build compiles xmlsec's headers with XMLSEC_STATIC,
// XMLSEC_NO_SIZE_T and XMLSEC_NO_XSLT (CMakeLists.txt), as its libraries were.
#pragma once

#include <string>

#include "common/result.h"

namespace signatures {

/// Sets up libxml2 and xmlsec for the process, once; fails (every time) when
/// that failed, saying what.
common::Status setUpXmlLibraries();

/// Makes libxml2 print nothing on the calling thread (its errors are read
/// from the parser or from lastXmlSecError instead).
void quietXmlErrors();

/// The last error that xmlsec reported on this thread since
/// clearXmlSecError ("" when none), as "function: message".
std::string lastXmlSecError();
void clearXmlSecError();

}  // namespace signatures
