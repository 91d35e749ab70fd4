#include "connection/certificate_check_win32.h"

#include <winhttp.h>  // SECURITY_FLAG_IGNORE_CERT_CN_INVALID, for the SSL policy
#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <cwctype>
#include <iterator>
#include <memory>
#include <vector>

#include "platform/files.h"
#include "platform/wide_text_win32.h"

namespace connection {
namespace {

/// A chain context freed on destruction.
struct ChainDeleter {
  void operator()(PCCERT_CHAIN_CONTEXT chain) const { ::CertFreeCertificateChain(chain); }
};
using Chain = std::unique_ptr<const CERT_CHAIN_CONTEXT, ChainDeleter>;

struct StoreDeleter {
  void operator()(HCERTSTORE store) const { ::CertCloseStore(store, 0); }
};
using Store = std::unique_ptr<void, StoreDeleter>;

std::wstring lowerAscii(std::wstring text) {
  for (wchar_t& c : text) {
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
  }
  return text;
}

/// The 4 or 16 bytes of an IP literal; empty when `host` is a name.
std::vector<unsigned char> ipBytes(const std::string& host) {
  const std::wstring wide = platform::widen(host);
  IN_ADDR v4;
  if (::InetPtonW(AF_INET, wide.c_str(), &v4) == 1) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(&v4);
    return {bytes, bytes + sizeof v4};
  }
  IN6_ADDR v6;
  if (::InetPtonW(AF_INET6, wide.c_str(), &v6) == 1) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(&v6);
    return {bytes, bytes + sizeof v6};
  }
  return {};
}

/// Whether the DNS name `pattern` of a certificate names `host` (both in
/// lower case): equal, or a wildcard that is the whole left-most label and
/// stands for exactly one label of a name with at least three labels.
bool dnsNameMatches(const std::wstring& pattern, const std::wstring& host) {
  if (pattern == host) return true;
  if (pattern.size() < 3 || pattern.compare(0, 2, L"*.") != 0) return false;
  const std::wstring suffix = pattern.substr(1);  // ".example.com"
  if (suffix.find(L'.', 1) == std::wstring::npos) return false;  // "*.com" names nothing
  const std::size_t firstDot = host.find(L'.');
  return firstDot != std::wstring::npos && firstDot > 0 && host.compare(firstDot, std::wstring::npos, suffix) == 0;
}

/// Checks `host` against the subject alternative names (and, for a host name
/// when there is no DNS name among them, the subject's common name).
std::optional<std::string> checkName(PCCERT_CONTEXT certificate, const std::string& host) {
  const std::vector<unsigned char> ip = ipBytes(host);
  const std::wstring name = lowerAscii(platform::widen(host));
  bool sawDnsName = false;
  const CERT_EXTENSION* extension = ::CertFindExtension(szOID_SUBJECT_ALT_NAME2, certificate->pCertInfo->cExtension,
                                                        certificate->pCertInfo->rgExtension);
  if (extension != nullptr) {
    CERT_ALT_NAME_INFO* names = nullptr;
    DWORD size = 0;
    if (::CryptDecodeObjectEx(X509_ASN_ENCODING, X509_ALTERNATE_NAME, extension->Value.pbData,
                              extension->Value.cbData, CRYPT_DECODE_ALLOC_FLAG, nullptr, &names, &size)) {
      bool matched = false;
      for (DWORD i = 0; i < names->cAltEntry && !matched; ++i) {
        const CERT_ALT_NAME_ENTRY& entry = names->rgAltEntry[i];
        if (entry.dwAltNameChoice == CERT_ALT_NAME_IP_ADDRESS && !ip.empty()) {
          matched = entry.IPAddress.cbData == ip.size() &&
                    std::equal(ip.begin(), ip.end(), entry.IPAddress.pbData);
        } else if (entry.dwAltNameChoice == CERT_ALT_NAME_DNS_NAME) {
          sawDnsName = true;
          matched = ip.empty() && dnsNameMatches(lowerAscii(entry.pwszDNSName), name);
        }
      }
      ::LocalFree(names);
      if (matched) return std::nullopt;
    }
  }
  if (!ip.empty()) return "IP address mismatch";
  if (!sawDnsName) {
    wchar_t commonName[256] = {};
    ::CertGetNameStringW(certificate, CERT_NAME_ATTR_TYPE, 0, const_cast<char*>(szOID_COMMON_NAME), commonName,
                         static_cast<DWORD>(std::size(commonName)));
    if (commonName[0] != L'\0' && dnsNameMatches(lowerAscii(commonName), name)) return std::nullopt;
  }
  return "hostname mismatch";
}

/// The reason for a failed SSL policy check, in OpenSSL's words where it has them.
std::string policyFailure(DWORD error, const CERT_SIMPLE_CHAIN& chain) {
  switch (error) {
    case static_cast<DWORD>(CERT_E_UNTRUSTEDROOT): {
      const bool selfSigned = chain.cElement == 1;
      return selfSigned ? "self-signed certificate" : "self-signed certificate in certificate chain";
    }
    case static_cast<DWORD>(CERT_E_CHAINING):
      return "unable to get local issuer certificate";
    case static_cast<DWORD>(CERT_E_WRONG_USAGE):
      return "unsupported certificate purpose";
    case static_cast<DWORD>(TRUST_E_CERT_SIGNATURE):
      return "certificate signature failure";
    case static_cast<DWORD>(CERT_E_REVOKED):
      return "certificate revoked";
    default:
      return platform::systemErrorText(error);
  }
}

/// Whether the root of `chain` is one of `extraRoots`.
bool rootIsExtra(const CERT_SIMPLE_CHAIN& chain, HCERTSTORE extraRoots) {
  if (extraRoots == nullptr || chain.cElement == 0) return false;
  PCCERT_CONTEXT root = chain.rgpElement[chain.cElement - 1]->pCertContext;
  PCCERT_CONTEXT found =
      ::CertFindCertificateInStore(extraRoots, X509_ASN_ENCODING, 0, CERT_FIND_EXISTING, root, nullptr);
  if (found == nullptr) return false;
  ::CertFreeCertificateContext(found);
  return true;
}

/// The validity check of every certificate of the chain, in OpenSSL's words.
std::optional<std::string> checkTimes(const CERT_SIMPLE_CHAIN& chain) {
  for (DWORD i = 0; i < chain.cElement; ++i) {
    const LONG validity = ::CertVerifyTimeValidity(nullptr, chain.rgpElement[i]->pCertContext->pCertInfo);
    if (validity > 0) return "certificate has expired";
    if (validity < 0) return "certificate is not yet valid";
  }
  return std::nullopt;
}

}  // namespace

HCERTSTORE loadExtraRoots() {
  wchar_t name[32768];
  const DWORD length = ::GetEnvironmentVariableW(L"SSL_CERT_FILE", name, static_cast<DWORD>(std::size(name)));
  if (length == 0 || length >= std::size(name)) return nullptr;
  common::Result<std::string> pem = platform::readFile(platform::narrow(std::wstring_view(name, length)));
  if (!pem.ok()) return nullptr;

  Store store(::CertOpenStore(CERT_STORE_PROV_MEMORY, 0, 0, CERT_STORE_CREATE_NEW_FLAG, nullptr));
  if (!store) return nullptr;
  constexpr std::string_view kBegin = "-----BEGIN CERTIFICATE-----";
  constexpr std::string_view kEnd = "-----END CERTIFICATE-----";
  const std::string& text = pem.value();
  bool any = false;
  for (std::size_t begin = text.find(kBegin); begin != std::string::npos; begin = text.find(kBegin, begin + 1)) {
    const std::size_t end = text.find(kEnd, begin);
    if (end == std::string::npos) break;
    const std::string block = text.substr(begin, end + kEnd.size() - begin);
    DWORD size = 0;
    if (!::CryptStringToBinaryA(block.data(), static_cast<DWORD>(block.size()), CRYPT_STRING_BASE64HEADER, nullptr,
                                &size, nullptr, nullptr)) {
      continue;
    }
    std::vector<BYTE> der(size);
    if (::CryptStringToBinaryA(block.data(), static_cast<DWORD>(block.size()), CRYPT_STRING_BASE64HEADER,
                               der.data(), &size, nullptr, nullptr) &&
        ::CertAddEncodedCertificateToStore(store.get(), X509_ASN_ENCODING, der.data(), size,
                                           CERT_STORE_ADD_REPLACE_EXISTING, nullptr)) {
      any = true;
    }
  }
  return any ? store.release() : nullptr;
}

std::optional<std::string> verifyServerCertificate(PCCERT_CONTEXT certificate, const std::string& host,
                                                   HCERTSTORE extraRoots) {
  // The chain is built from the certificates the server sent, the Windows
  // stores and the extra roots; nothing is fetched from the network.
  LPSTR serverAuth[] = {const_cast<LPSTR>(szOID_PKIX_KP_SERVER_AUTH)};
  CERT_CHAIN_PARA parameters{};
  parameters.cbSize = sizeof parameters;
  parameters.RequestedUsage.dwType = USAGE_MATCH_TYPE_AND;
  parameters.RequestedUsage.Usage.cUsageIdentifier = 1;
  parameters.RequestedUsage.Usage.rgpszUsageIdentifier = serverAuth;
  PCCERT_CHAIN_CONTEXT built = nullptr;
  if (!::CertGetCertificateChain(nullptr, certificate, nullptr, extraRoots, &parameters,
                                 CERT_CHAIN_CACHE_ONLY_URL_RETRIEVAL, nullptr, &built)) {
    return "cannot build the certificate chain: " + platform::systemErrorText(::GetLastError());
  }
  const Chain chain(built);
  if (chain->cChain == 0) return "cannot build the certificate chain";
  const CERT_SIMPLE_CHAIN& simple = *chain->rgpChain[0];
  // A chain that ends before a root: the SSL policy of Windows says so
  // (CERT_E_CHAINING), Wine's lets it pass.
  if ((chain->TrustStatus.dwErrorStatus & CERT_TRUST_IS_PARTIAL_CHAIN) != 0) {
    return "unable to get local issuer certificate";
  }

  // The SSL policy for a server, its name and time checks left to us, and a
  // root of SSL_CERT_FILE taken as trusted.
  SSL_EXTRA_CERT_CHAIN_POLICY_PARA ssl{};
  ssl.cbStruct = sizeof ssl;
  ssl.dwAuthType = AUTHTYPE_SERVER;
  ssl.fdwChecks = SECURITY_FLAG_IGNORE_CERT_CN_INVALID;
  CERT_CHAIN_POLICY_PARA policy{};
  policy.cbSize = sizeof policy;
  policy.dwFlags = CERT_CHAIN_POLICY_IGNORE_ALL_NOT_TIME_VALID_FLAGS;
  if (rootIsExtra(simple, extraRoots)) policy.dwFlags |= CERT_CHAIN_POLICY_ALLOW_UNKNOWN_CA_FLAG;
  policy.pvExtraPolicyPara = &ssl;
  CERT_CHAIN_POLICY_STATUS status{};
  status.cbSize = sizeof status;
  if (!::CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_SSL, chain.get(), &policy, &status)) {
    return "cannot check the certificate chain: " + platform::systemErrorText(::GetLastError());
  }
  if (status.dwError != ERROR_SUCCESS) return policyFailure(status.dwError, simple);

  // In the order OpenSSL checks them: the name, then the validity periods.
  if (std::optional<std::string> name = checkName(certificate, host)) return name;
  return checkTimes(simple);
}

}  // namespace connection
