/*
 * Maps XML-DSig algorithm URIs to short names through constant tables, and tells whether a URI is
 * a known canonicalisation. Each question is a linear search for an exact match. A name lookup
 * that finds nothing hands the URI back, so an unfamiliar algorithm still shows up in the result,
 * while the canonicalisation test answers false.
 */
#include "signatures/xml_algorithms.h"

#include <array>
#include <utility>

namespace signatures {
namespace {

using Names = std::pair<std::string_view, std::string_view>;

// Compared as whole strings, so the closing "#" of the exclusive form without comments is part of
// the identifier.
constexpr std::array kCanonicalisations = {
    std::string_view("http://www.w3.org/TR/2001/REC-xml-c14n-20010315"),
    std::string_view("http://www.w3.org/TR/2001/REC-xml-c14n-20010315#WithComments"),
    std::string_view("http://www.w3.org/2006/12/xml-c14n11"),
    std::string_view("http://www.w3.org/2006/12/xml-c14n11#WithComments"),
    std::string_view("http://www.w3.org/2001/10/xml-exc-c14n#"),
    std::string_view("http://www.w3.org/2001/10/xml-exc-c14n#WithComments"),
};

// The digests are spread over three namespaces (sha256 and sha512 in xmlenc, sha224 and sha384 in
// xmldsig-more), so a URI cannot be derived from the digest's name.
constexpr std::array kDigests = {
    Names{"http://www.w3.org/2000/09/xmldsig#sha1", "sha1"},
    Names{"http://www.w3.org/2001/04/xmldsig-more#sha224", "sha224"},
    Names{"http://www.w3.org/2001/04/xmlenc#sha256", "sha256"},
    Names{"http://www.w3.org/2001/04/xmldsig-more#sha384", "sha384"},
    Names{"http://www.w3.org/2001/04/xmlenc#sha512", "sha512"},
};

// The two DSA names differ in style because OpenSSL spells them so; summaries compare these texts
// for equality, so the spelling matters.
constexpr std::array kSignatureMethods = {
    Names{"http://www.w3.org/2000/09/xmldsig#rsa-sha1", "sha1WithRSAEncryption"},
    Names{"http://www.w3.org/2001/04/xmldsig-more#rsa-sha224", "sha224WithRSAEncryption"},
    Names{"http://www.w3.org/2001/04/xmldsig-more#rsa-sha256", "sha256WithRSAEncryption"},
    Names{"http://www.w3.org/2001/04/xmldsig-more#rsa-sha384", "sha384WithRSAEncryption"},
    Names{"http://www.w3.org/2001/04/xmldsig-more#rsa-sha512", "sha512WithRSAEncryption"},
    Names{"http://www.w3.org/2001/04/xmldsig-more#ecdsa-sha1", "ecdsa-with-SHA1"},
    Names{"http://www.w3.org/2001/04/xmldsig-more#ecdsa-sha224", "ecdsa-with-SHA224"},
    Names{"http://www.w3.org/2001/04/xmldsig-more#ecdsa-sha256", "ecdsa-with-SHA256"},
    Names{"http://www.w3.org/2001/04/xmldsig-more#ecdsa-sha384", "ecdsa-with-SHA384"},
    Names{"http://www.w3.org/2001/04/xmldsig-more#ecdsa-sha512", "ecdsa-with-SHA512"},
    Names{"http://www.w3.org/2000/09/xmldsig#dsa-sha1", "dsaWithSHA1"},
    Names{"http://www.w3.org/2009/xmldsig11#dsa-sha256", "dsa_with_SHA256"},
};

// A template because the two tables have different lengths and so different array types. An empty
// `uri` matches no entry and comes back empty, which summaries read as unknown.
template <typename Table>
std::string lookUp(const Table& table, std::string_view uri) {
  for (const auto& [known, name] : table) {
    if (known == uri) return std::string(name);
  }
  return std::string(uri);
}

}  // namespace

// False for an empty URI too, so an element without an Algorithm does not pass as
// canonicalisation.
bool isCanonicalisation(std::string_view uri) {
  for (std::string_view known : kCanonicalisations) {
    if (known == uri) return true;
  }
  return false;
}

std::string digestName(std::string_view uri) { return lookUp(kDigests, uri); }

std::string signatureMethodName(std::string_view uri) { return lookUp(kSignatureMethods, uri); }

}  // namespace signatures
