// The tool with which the end-to-end tests put a certificate authority in the
// Windows certificate store of the Wine prefix, as a user does with
// `certutil -user -addstore Root ca.pem`, and take it out again:
//
//   root-store add FILE.pem      adds the certificate of FILE.pem to the
//                                current user's "ROOT" store
//   root-store remove FILE.pem   deletes it from that store (no error when
//                                it is not there), and its registry key, which
//                                Wine's crypt32 leaves behind
//
// Exit status 0 on success, 1 with a line on the error output otherwise.
#include <windows.h>
#include <wincrypt.h>
#include <shellapi.h>

#include <cwchar>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

int failure(const char* what) {
  std::fprintf(stderr, "root-store: %s (error %lu)\n", what, ::GetLastError());
  return 1;
}

/// The DER bytes of the first certificate of the PEM file `path`.
bool readCertificate(const wchar_t* path, std::vector<BYTE>& der) {
  HANDLE file = ::CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  char buffer[65536];
  DWORD length = 0;
  const BOOL read = ::ReadFile(file, buffer, sizeof buffer, &length, nullptr);
  ::CloseHandle(file);
  if (!read) return false;
  DWORD size = 0;
  if (!::CryptStringToBinaryA(buffer, length, CRYPT_STRING_BASE64HEADER, nullptr, &size, nullptr, nullptr)) {
    return false;
  }
  der.resize(size);
  return ::CryptStringToBinaryA(buffer, length, CRYPT_STRING_BASE64HEADER, der.data(), &size, nullptr, nullptr);
}

/// Deletes the key under which the current user's ROOT store keeps the
/// certificate `der` (named by its SHA-1 thumbprint); true when it is gone.
bool deleteRegistryCopy(const std::vector<BYTE>& der) {
  BYTE hash[20];
  DWORD hashSize = sizeof hash;
  if (!::CryptHashCertificate(0, CALG_SHA1, 0, der.data(), static_cast<DWORD>(der.size()), hash, &hashSize)) {
    return false;
  }
  std::wstring key = L"Software\\Microsoft\\SystemCertificates\\Root\\Certificates\\";
  for (DWORD i = 0; i < hashSize; ++i) {
    wchar_t hex[3];
    std::swprintf(hex, 3, L"%02X", hash[i]);
    key += hex;
  }
  const LONG deleted = ::RegDeleteKeyW(HKEY_CURRENT_USER, key.c_str());
  return deleted == ERROR_SUCCESS || deleted == ERROR_FILE_NOT_FOUND;
}

}  // namespace

int main() {
  int argc = 0;
  wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
  if (argv == nullptr || argc != 3 || (std::wstring(argv[1]) != L"add" && std::wstring(argv[1]) != L"remove")) {
    std::fprintf(stderr, "usage: root-store add|remove FILE.pem\n");
    return 2;
  }
  const bool add = std::wstring(argv[1]) == L"add";
  std::vector<BYTE> der;
  if (!readCertificate(argv[2], der)) return failure("cannot read the certificate");
  HCERTSTORE store = ::CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_CURRENT_USER, L"ROOT");
  if (store == nullptr) return failure("cannot open the current user's ROOT store");
  int status = 0;
  if (add) {
    if (!::CertAddEncodedCertificateToStore(store, X509_ASN_ENCODING, der.data(), static_cast<DWORD>(der.size()),
                                            CERT_STORE_ADD_REPLACE_EXISTING, nullptr)) {
      status = failure("cannot add the certificate");
    }
  } else {
    // The certificate of the same bytes (Wine's CERT_FIND_EXISTING misses it).
    PCCERT_CONTEXT found = nullptr;
    for (PCCERT_CONTEXT each = ::CertEnumCertificatesInStore(store, nullptr); each != nullptr;
         each = ::CertEnumCertificatesInStore(store, each)) {
      if (each->cbCertEncoded == der.size() && std::memcmp(each->pbCertEncoded, der.data(), der.size()) == 0) {
        found = ::CertDuplicateCertificateContext(each);
        ::CertFreeCertificateContext(each);
        break;
      }
    }
    if (found != nullptr && !::CertDeleteCertificateFromStore(found)) {
      status = failure("cannot remove the certificate");
    }
  }
  ::CertCloseStore(store, 0);
  if (!add && status == 0 && !deleteRegistryCopy(der)) status = failure("cannot remove the certificate's registry key");
  return status;
}
