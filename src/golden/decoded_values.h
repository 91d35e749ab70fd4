// Values of a golden file that no one can read in a diff: a long base64 text
// that stands for a PDF, XML or DER document. When a changed line pair holds
// one on each side, the two are decoded, once each, and compared as the
// documents they are: what each is, its size and digest, and where the two
// first differ, with the document's text around that place.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace golden {

/// Base64 values of fewer characters than this are read as they stand.
inline constexpr std::size_t kOpaqueValueLength = 256;

/// The value of a line of a golden form (with or without its line feed) when
/// it is a text of at least kOpaqueValueLength characters of the base64
/// alphabet, '=' included and nothing else: the line is indentation, then
/// `"key": "VALUE"` or, in an array, `"VALUE"`, then a comma or nothing.
/// Empty otherwise. A view into `line`.
std::string_view base64ValueOf(std::string_view line);

/// What decoded bytes are, by how they start.
enum class DocumentKind {
  kPdf,    ///< "%PDF-"
  kXml,    ///< '<' ("<?xml" among them), after a UTF-8 byte order mark and white space if any
  kDer,    ///< a DER SEQUENCE (0x30) whose length covers exactly the bytes that follow it,
           ///< or a BER one of indefinite length that ends with its end-of-contents octets
  kOther,  ///< none of these
};

DocumentKind documentKind(std::string_view bytes);

/// "PDF document", "XML document", "DER document (ASN.1 SEQUENCE)" or "binary data".
const char* documentKindName(DocumentKind kind);

/// One side's decoded value.
struct DecodedSide {
  DocumentKind kind = DocumentKind::kOther;
  std::size_t size = 0;  ///< Bytes.
  std::string sha256;    ///< Its SHA-256 digest, 64 lower-case hexadecimal digits.
  /// Its bytes around the first difference (printableExcerpt); empty when
  /// the two sides decode to the same bytes.
  std::string around;
};

/// The long base64 values of a changed line pair, decoded and compared.
struct DecodedDifference {
  std::size_t expectedLine = 0;  ///< 1-based line of the golden file.
  std::size_t actualLine = 0;    ///< 1-based line of the response's golden form.
  DecodedSide expected;
  DecodedSide actual;
  /// Offset of the first byte in which the two differ (the size of the
  /// shorter when it is the start of the other); none when they are equal.
  std::optional<std::size_t> firstDifference;
};

/// The comparison of the values of `expectedLine` and `actualLine` (numbered
/// `expectedNumber` and `actualNumber`) when both are long base64 values
/// (base64ValueOf) that decode, and at least one decodes to a PDF, XML or DER
/// document; none otherwise.
std::optional<DecodedDifference> decodedDifference(std::string_view expectedLine, std::string_view actualLine,
                                                   std::size_t expectedNumber, std::size_t actualNumber);

/// decodedDifference for every line pair of the changes from `expected` to
/// `actual`, paired as readableDiff and sideBySideDiff pair them (with 3
/// lines of context), in order.
std::vector<DecodedDifference> decodedDifferences(std::string_view expected, std::string_view actual);

/// Bytes shown before and after the first difference in a printable excerpt.
inline constexpr std::size_t kExcerptReach = 40;

/// The bytes of `document` from kExcerptReach before `offset` to kExcerptReach
/// after it (widened by at most three bytes so as not to cut a UTF-8
/// sequence), with "\u2026" on each side where the document goes on, as
/// printable text: printable ASCII and well-formed UTF-8 characters from
/// U+00A0 on as they are, a backslash as "\\", tab, line feed and carriage
/// return as "\t", "\n", "\r", and every other byte as "\xHH".
/// REQUIRES: offset <= document.size().
std::string printableExcerpt(std::string_view document, std::size_t offset);

/// The lines, without line feeds, that tell what `difference` decodes to:
///   the values of golden line L and response line M, decoded from base64:
///     golden:   KIND, N bytes, SHA-256 HEX
///     response: KIND, N bytes, SHA-256 HEX
///     first difference at byte OFFSET:          (or: the decoded bytes are the same)
///     golden:   EXCERPT
///     response: EXCERPT
std::vector<std::string> decodedDifferenceLines(const DecodedDifference& difference);

}  // namespace golden
