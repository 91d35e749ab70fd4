// The java command line with which background mode must start the signer,
// written out once for every test that checks a launch. It is the tests'
// own statement of that command line, kept apart from the launcher's, so
// that a change of what the harness launches shows as a failed test.
#pragma once

#include <string>
#include <vector>

namespace testsupport {

/// Whether the launch opens the JDK's internal modules to the signer (it
/// does for Java 9 and later).
enum class ModuleOptions { kWithout, kWith };

/// The arguments java must get for the signer on `port`, in order: the
/// encoding, time zone and memory options and "-Dws=PORT", the module options
/// when `modules` is kWith, the jar with "-bg", and "-test-config PATH" when
/// `testConfig` is not empty.
std::vector<std::string> expectedJavaArguments(const std::string& port, ModuleOptions modules,
                                               const std::string& testConfig = "");

}  // namespace testsupport
