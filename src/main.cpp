// testar: runs a catalogue of test messages against the signer.
#include "driver/run.h"
#include "platform/console.h"

int main(int argc, char** argv) {
  platform::prepareConsole();
  return driver::run(argc, argv);
}
