/*
 * Prepares libxml2 and xmlsec once per process and remembers the outcome for later callers. Error
 * reports are kept as text for the thread they occur on, while libxml2's own messages go to
 * handlers that do nothing.
 */
#include "signatures/xml_library.h"

#include <libxml/parser.h>
#include <libxml/xmlerror.h>
#include <xmlsec/crypto.h>
#include <xmlsec/errors.h>
#include <xmlsec/xmlsec.h>

#include <mutex>

namespace signatures {
namespace {

thread_local std::string lastError;

// Each report replaces the one before. With no function, an empty message and reason 7, the text
// is "xmlsec: error 7".
void keepError(const char* /*file*/, int /*line*/, const char* function, const char* /*object*/,
               const char* /*subject*/, int reason, const char* message) {
  lastError = function != nullptr ? function : "xmlsec";
  lastError += ": ";
  if (message != nullptr && *message != '\0') {
    lastError += message;
  } else {
    lastError += "error " + std::to_string(reason);
  }
}

void ignoreGenericError(void* /*context*/, const char* /*format*/, ...) {}

void ignoreStructuredError(void* /*context*/, xmlErrorPtr /*error*/) {}

// The xmlsec core has to be up before its OpenSSL back end; the first failing step ends the
// set-up.
common::Status setUpOnce() {
  xmlInitParser();
  quietXmlErrors();
  xmlSecErrorsSetCallback(keepError);
  if (xmlSecInit() < 0) return common::Error{"xmlsec cannot be set up"};
  if (xmlSecCheckVersion() != 1) return common::Error{"the xmlsec library is not the version it was built with"};
  if (xmlSecCryptoAppInit(nullptr) < 0) return common::Error{"xmlsec's OpenSSL back end cannot be set up"};
  if (xmlSecCryptoInit() < 0) return common::Error{"xmlsec's OpenSSL back end cannot be started"};
  return common::Status::Ok();
}

}  // namespace

common::Status setUpXmlLibraries() {
  static std::once_flag once;
  static common::Status outcome;
  // Threads arriving during the set-up wait here, so reading `outcome` afterwards needs no lock. A
  // failure is returned, not thrown, so the flag is spent and nothing is retried.
  std::call_once(once, [] { outcome = setUpOnce(); });
  return outcome;
}

// The set-up calls this only on the thread that runs it, so other threads call it themselves.
// Passing null as the generic handler would restore libxml2's default, which prints to stderr.
void quietXmlErrors() {
  xmlSetGenericErrorFunc(nullptr, ignoreGenericError);
  xmlSetStructuredErrorFunc(nullptr, ignoreStructuredError);
}

std::string lastXmlSecError() { return lastError; }

void clearXmlSecError() { lastError.clear(); }

}  // namespace signatures
