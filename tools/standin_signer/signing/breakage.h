// The ways the stand-in signer can spoil a signature on request
// ("standin": {"break": "KIND"}), so that tests see each kind of failure
// that verification must catch.
#pragma once

#include <optional>
#include <string_view>

namespace standin::signing {

enum class Breakage {
  kNone,
  kContent,    ///< "content": a byte of what was signed is changed after signing.
  kRevision,   ///< "revision" (PDF): a later revision is appended after signing.
  kKey,        ///< "key": signed with a key other than the certificate's.
  kAuthority,  ///< "authority": signed by the signer of another authority.
  kExpired,    ///< "expired": signed by an expired signer.
  kRange,      ///< "range" (PDF): the byte ranges leave out more than /Contents.
  kPartial,    ///< "partial" (XML): the reference covers only an element of the document.
  kBase64,     ///< "base64": the signature field is not valid base64.
};

/// The breakage named `name`, or nothing for an unknown name.
std::optional<Breakage> breakageNamed(std::string_view name);

}  // namespace standin::signing
