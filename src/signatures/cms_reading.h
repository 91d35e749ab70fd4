// Reading a CMS (PKCS #7) signature from the forms a signer gives it in.
#pragma once

#include <string_view>

#include "common/result.h"
#include "signatures/openssl_handles.h"

namespace signatures {

/// The CMS signed data in `bytes`: DER, PEM ("-----BEGIN PKCS7-----" or
/// "-----BEGIN CMS-----"), or base64 text of DER (line breaks and other
/// blanks anywhere). Fails, saying why, when it is none of these or the
/// CMS is not signed data.
common::Result<Cms> readCms(std::string_view bytes);

/// The CMS signed data of DER `bytes` (bytes after the DER value, such as a
/// PDF's zero padding, are not read).
common::Result<Cms> readCmsDer(std::string_view bytes);

}  // namespace signatures
