// What an XML signature's SignedInfo says it covers.
#include "signatures/xml_coverage.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <libxml/parser.h>

#include <optional>
#include <string>

#include "signatures/xml_handles.h"

namespace {

using ::testing::HasSubstr;

// These four identifiers decide the outcome of the cases: after an enveloped transform, either
// canonicalisation still counts as covering everything, while XPath does not, because an XPath
// expression can select just some of the nodes.
constexpr const char* kC14n = "http://www.w3.org/TR/2001/REC-xml-c14n-20010315";
constexpr const char* kExclusive = "http://www.w3.org/2001/10/xml-exc-c14n#";
constexpr const char* kEnveloped = "http://www.w3.org/2000/09/xmldsig#enveloped-signature";
constexpr const char* kXPath = "http://www.w3.org/TR/1999/REC-xpath-19991116";
constexpr const char* kSha256 = "http://www.w3.org/2001/04/xmlenc#sha256";

// Writes the transforms in the order given, which matters because EnvelopedThenC14n and
// C14nBeforeEnveloped differ in nothing else. An empty list gives no Transforms element at all, as
// in the second reference of TwoElements.
std::string transforms(std::initializer_list<const char*> algorithms) {
  if (algorithms.size() == 0) return "";
  std::string text = "<Transforms>";
  for (const char* algorithm : algorithms) text += std::string("<Transform Algorithm=\"") + algorithm + "\"/>";
  return text + "</Transforms>";
}

// A null uri leaves the attribute out, while an empty one writes URI="", which XML-DSig defines as
// the document holding the signature. The two must stay distinct, as NoUri expects another answer
// than EnvelopedAlone. The text goes in unescaped, so uri may hold no quote, ampersand or angle
// bracket.
std::string reference(const char* uri, const std::string& transformsText) {
  std::string text = "<Reference";
  if (uri != nullptr) text += std::string(" URI=\"") + uri + "\"";
  return text + ">" + transformsText + "<DigestMethod Algorithm=\"" + kSha256 + "\"/><DigestValue/></Reference>";
}

/// A document whose Signature's SignedInfo holds `references`.
std::string signedInfo(const std::string& references, const char* canonicalisation = kC14n) {
  // The default namespace on Signature passes down to the references inserted below it, so those
  // need no xmlns of their own. No white space stands between doc and Signature, because
  // coverageOf takes the first child node of the root, and a text node there would be read in
  // place of the signature.
  return std::string("<doc><Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo>") +
         "<CanonicalizationMethod Algorithm=\"" + canonicalisation + "\"/>" +
         "<SignatureMethod Algorithm=\"http://www.w3.org/2001/04/xmldsig-more#rsa-sha256\"/>" + references +
         "</SignedInfo><SignatureValue/></Signature></doc>";
}

// Parses the text and hands the root's first child to readCoverage, so a document used here must
// begin its root with the Signature element.
signatures::XmlCoverage coverageOf(const std::string& document) {
  // The two flags keep libxml2 from printing its own diagnostics; a parse failure shows up as an
  // empty handle instead.
  signatures::XmlDocument doc(xmlReadMemory(document.data(), static_cast<int>(document.size()), nullptr, nullptr,
                                            XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
  // An ASSERT macro needs a void function, so the failure is recorded here and the next line
  // returns an empty coverage before the null document can be dereferenced.
  EXPECT_TRUE(doc) << document;
  if (!doc) return {};
  return signatures::readCoverage(xmlDocGetRootElement(doc.get())->children);
}

// The field covers is compared in full and partial as a substring, so a change of wording in the
// former breaks a case sooner.
struct CoverageCase {
  const char* name;
  std::string document;
  const char* covers;
  const char* partial;  // a part of the reason, or null when it covers the whole document
};

class XmlCoverageTest : public ::testing::TestWithParam<CoverageCase> {};

TEST_P(XmlCoverageTest, SaysWhatTheSignatureCovers) {
  const CoverageCase& c = GetParam();
  const signatures::XmlCoverage coverage = coverageOf(c.document);
  EXPECT_EQ(coverage.covers, c.covers);
  // Null demands that no reason is given at all; it does not mean that the reason goes unchecked.
  if (c.partial == nullptr) {
    EXPECT_EQ(coverage.partial, std::nullopt);
  } else {
    // Stops the test here, since dereferencing an empty optional below would be undefined.
    ASSERT_TRUE(coverage.partial.has_value());
    EXPECT_THAT(*coverage.partial, HasSubstr(c.partial));
  }
}

// A reference counts as the whole document when its URI is "" or #xpointer(/) and the enveloped
// transform comes first, with nothing but canonicalisation after it. One such reference is enough,
// even in second place, as in WholeAndAnElement. The two results are independent:
// XPathInAnotherReference and SignedInfoByXslt still name the whole document in covers, yet carry
// a reason. Having no reference gives "nothing", whereas having no SignedInfo gives an empty text.
INSTANTIATE_TEST_SUITE_P(
    SignedInfos, XmlCoverageTest,
    ::testing::Values(
        CoverageCase{"EnvelopedThenC14n", signedInfo(reference("", transforms({kEnveloped, kC14n}))),
                     "the whole document (enveloped, URI=\"\")", nullptr},
        CoverageCase{"EnvelopedAlone", signedInfo(reference("", transforms({kEnveloped}))),
                     "the whole document (enveloped, URI=\"\")", nullptr},
        CoverageCase{"EnvelopedThenExclusive", signedInfo(reference("", transforms({kEnveloped, kExclusive}))),
                     "the whole document (enveloped, URI=\"\")", nullptr},
        CoverageCase{"XPointerOfTheRoot", signedInfo(reference("#xpointer(/)", transforms({kEnveloped}))),
                     "the whole document (enveloped, URI=\"#xpointer(/)\")", nullptr},
        CoverageCase{"WholeAndAnElement",
                     signedInfo(reference("#props", transforms({kC14n})) +
                                reference("", transforms({kEnveloped, kC14n}))),
                     "the whole document (enveloped, URI=\"\")", nullptr},
        CoverageCase{"AnElementOnly", signedInfo(reference("#part", transforms({kC14n}))), "the element #part",
                     "the signature covers only the element #part, not the whole document"},
        CoverageCase{"TwoElements",
                     signedInfo(reference("#a", transforms({kC14n})) + reference("#b", transforms({}))),
                     "the element #a, the element #b", "covers only the element #a, the element #b"},
        CoverageCase{"NoUri", signedInfo(reference(nullptr, transforms({kEnveloped}))), "a reference without URI",
                     "covers only a reference without URI"},
        CoverageCase{"WholeWithoutEnveloped", signedInfo(reference("", transforms({kC14n}))), "URI=\"\"",
                     "has no enveloped-signature transform first"},
        CoverageCase{"C14nBeforeEnveloped", signedInfo(reference("", transforms({kC14n, kEnveloped}))), "URI=\"\"",
                     "has no enveloped-signature transform first"},
        CoverageCase{"XPathAfterEnveloped", signedInfo(reference("", transforms({kEnveloped, kXPath}))), "URI=\"\"",
                     "has the transform http://www.w3.org/TR/1999/REC-xpath-19991116, which may leave part"},
        CoverageCase{"XPathInAnotherReference",
                     signedInfo(reference("", transforms({kEnveloped})) + reference("#x", transforms({kXPath}))),
                     "the whole document (enveloped, URI=\"\")", "the reference the element #x has the transform"},
        CoverageCase{"SignedInfoByXslt",
                     signedInfo(reference("", transforms({kEnveloped})), "http://www.w3.org/TR/1999/REC-xslt-19991116"),
                     "the whole document (enveloped, URI=\"\")", "SignedInfo is canonicalised by"},
        CoverageCase{"NoReference", signedInfo(""), "nothing", "covers only nothing"},
        CoverageCase{"NoSignedInfo",
                     "<doc><Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignatureValue/></Signature></doc>",
                     "", "has no SignedInfo"}),
    [](const ::testing::TestParamInfo<CoverageCase>& info) { return info.param.name; });

// The reference to #a comes first and names SHA-1, the whole-document one comes second and names
// SHA-256. Taking the digest method from the first reference, or from an element that is merely
// signed too, would fail here.
TEST(XmlCoverageMethodsTest, TakesTheMethodsOfTheWholeDocumentReference) {
  // Spelled out by hand because reference() writes SHA-256 in every reference it builds.
  const std::string document =
      signedInfo("<Reference URI=\"#a\"><DigestMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\"/>"
                 "<DigestValue/></Reference>" +
                 reference("", transforms({kEnveloped})));
  const signatures::XmlCoverage coverage = coverageOf(document);
  EXPECT_EQ(coverage.digestMethod, kSha256);
  EXPECT_EQ(coverage.signatureMethod, "http://www.w3.org/2001/04/xmldsig-more#rsa-sha256");
}

}  // namespace
