// The run driver: one test run from the command line to the exit status.
#pragma once

namespace driver {

/// Runs the harness with the process's command line and returns the exit
/// status (0: all tests passed; 1: a test failed, the signer sent a message that no
/// request asked for, or the JUnit report could not be written). Help, option errors and
/// fatal errors end the process on their own; so does anything that escapes
/// the run ("Unexpected error: ..."), after stopping a started signer.
int run(int argc, char** argv);

}  // namespace driver
