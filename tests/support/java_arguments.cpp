/*
 * Appends to one vector in the order java must receive the arguments, so moving a statement
 * changes what the tests expect.
 */
#include "support/java_arguments.h"

namespace testsupport {

std::vector<std::string> expectedJavaArguments(const std::string& port, ModuleOptions modules,
                                               const std::string& testConfig) {
  std::vector<std::string> args = {"-Dfile.encoding=UTF-8", "-Duser.timezone=GMT-3", "-Xms256m", "-Xmx2048m",
                                   "-Dws=" + port};
  if (modules == ModuleOptions::kWith) {
    args.insert(args.end(), {"--add-modules=jdk.crypto.cryptoki",
                             "--add-exports=jdk.crypto.cryptoki/sun.security.pkcs11.wrapper=ALL-UNNAMED",
                             "--add-exports=jdk.crypto.cryptoki/sun.security.pkcs11=ALL-UNNAMED",
                             "--add-opens=java.base/java.lang=ALL-UNNAMED",
                             "--add-opens=java.base/java.util=ALL-UNNAMED",
                             "--add-opens=java.desktop/javax.swing=ALL-UNNAMED",
                             "--add-opens=java.base/sun.security.x509=ALL-UNNAMED"});
  }
  // java hands everything after the jar's name to the program, so JVM options must be added above
  // this line, and "-bg" and "-test-config" reach the signer itself.
  args.insert(args.end(), {"-jar", "target/tarvel-signer.jar", "-bg"});
  // An empty path leaves out the option name too.
  if (!testConfig.empty()) args.insert(args.end(), {"-test-config", testConfig});
  return args;
}

}  // namespace testsupport
