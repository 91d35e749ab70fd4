// Where the certificates of the tests lie, found as each platform's tests
// find them: made by scripts/make-test-certs in a temporary directory on
// POSIX, named by TESTAR_TEST_CERTS under Wine. signer_fixture.cpp builds
// every certificate of signer_fixture.h on this.
#pragma once

#include <string>

namespace testsupport {

/// The certificate file `name` ("ca.pem", "server.key"), as a path of the
/// build machine, where the stand-in signer runs.
std::string certificateFile(const std::string& name);

}  // namespace testsupport
