/*
 * Turns XML text into a libxml2 document and then either copies it into a plain Element tree or
 * checks it against a schema. Both public functions start with the same parse step, so text that
 * is not well-formed fails alike in each, before any copying or validation. The libxml2 objects
 * live only within one call: the document is held by a smart pointer, the contexts and the schema
 * are freed by hand, and what the caller receives is made of ordinary strings and containers.
 */
#include "support/xml_reading.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlschemas.h>

#include <cstdarg>
#include <cstdio>
#include <memory>

namespace testsupport {
namespace {

/// Parsing options: no network, no size limits (bodies can be large), no
/// messages on the error output (they are read back instead).
constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_HUGE | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

// Lets unique_ptr release the whole tree through xmlFreeDoc, so each early return in the functions
// below frees the document.
struct DocumentFree {
  void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
using Document = std::unique_ptr<xmlDoc, DocumentFree>;

// Maps a null pointer to an empty string, since building a std::string from null is undefined. The
// cast is needed because xmlChar is an unsigned char.
std::string text(const xmlChar* value) { return value ? reinterpret_cast<const char*>(value) : ""; }

/// Parses `document`; null with `error` set when it is not well-formed.
Document parse(const std::string& document, std::string& error) {
  // A context of its own keeps the error details of this parse apart from others. The finished
  // document does not belong to the context and outlives it.
  xmlParserCtxt* context = xmlNewParserCtxt();
  Document doc(xmlCtxtReadMemory(context, document.data(), static_cast<int>(document.size()), "report.xml", nullptr,
                                 kParseOptions));
  if (!doc || !context->wellFormed) {
    const auto* last = xmlCtxtGetLastError(context);
    // The message belongs to the context, so it is copied into `error` before the context is
    // freed. The fixed text covers a failure for which no message was recorded.
    error = last && last->message ? last->message : "not well-formed";
    doc.reset();
  }
  xmlFreeParserCtxt(context);
  return doc;
}

// Copies the node and, by recursion, its child elements, so the result stays usable after the
// document is freed. Names are stored without their namespace prefix, so two attributes that
// differ only in prefix would share one map entry, the later one winning.
Element toElement(xmlNode* node) {
  Element element;
  element.name = text(node->name);
  for (xmlAttr* attribute = node->properties; attribute; attribute = attribute->next) {
    // Joins the attribute's text and entity pieces into one newly allocated string, which is why
    // xmlFree follows once the value is copied. A null result is stored as an empty value.
    xmlChar* value = xmlNodeListGetString(node->doc, attribute->children, 1);
    element.attributes[text(attribute->name)] = text(value);
    xmlFree(value);
  }
  // Text pieces are joined across child elements: <a>x<b/>y</a> gives the text "xy" and one child,
  // b, so their position relative to b is lost. Other kinds of node, such as comments, add
  // nothing.
  for (xmlNode* child = node->children; child; child = child->next) {
    if (child->type == XML_ELEMENT_NODE)
      element.children.push_back(toElement(child));
    else if (child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE)
      element.text += text(child->content);
  }
  return element;
}

/// Collects the validator's messages.
void collectMessage(void* messages, const char* format, ...) {
  // A longer message is cut to 1023 characters plus the terminator; vsnprintf never writes past
  // the buffer.
  char line[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  *static_cast<std::string*>(messages) += line;
}

}  // namespace

::testing::AssertionResult parseXml(const std::string& document, Element& root) {
  std::string error;
  const Document doc = parse(document, error);
  if (!doc) return ::testing::AssertionFailure() << "not well-formed: " << error;
  // Reached only for a well-formed document, so on failure the caller's `root` keeps its earlier
  // content; on success it is replaced as a whole.
  root = toElement(xmlDocGetRootElement(doc.get()));
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult validAgainstSchema(const std::string& document, const std::string& schema) {
  std::string error;
  const Document doc = parse(document, error);
  if (!doc) return ::testing::AssertionFailure() << "not well-formed: " << error;
  // Shared by both stages through the callbacks' user pointer, so it must outlive both contexts.
  // Warnings are collected along with errors, but the text is shown only on failure.
  std::string messages;
  xmlSchemaParserCtxt* parserContext = xmlSchemaNewMemParserCtxt(schema.data(), static_cast<int>(schema.size()));
  // Has to be set before xmlSchemaParse, or the messages about a bad schema would not reach
  // `messages`.
  xmlSchemaSetParserErrors(parserContext, collectMessage, collectMessage, &messages);
  xmlSchema* parsedSchema = xmlSchemaParse(parserContext);
  // Freed before the result is checked, so the early return below has nothing left to release.
  xmlSchemaFreeParserCtxt(parserContext);
  if (!parsedSchema) return ::testing::AssertionFailure() << "the schema does not parse: " << messages;
  xmlSchemaValidCtxt* validContext = xmlSchemaNewValidCtxt(parsedSchema);
  xmlSchemaSetValidErrors(validContext, collectMessage, collectMessage, &messages);
  // Gives 0 for a valid document, a positive error code for an invalid one and a negative value
  // for an internal failure; both nonzero kinds are reported as a failure below.
  const int outcome = xmlSchemaValidateDoc(validContext, doc.get());
  // The validation context refers to the schema, so it goes first; the outcome and the messages
  // are already held in local variables.
  xmlSchemaFreeValidCtxt(validContext);
  xmlSchemaFree(parsedSchema);
  if (outcome != 0) return ::testing::AssertionFailure() << "not valid (" << outcome << "): " << messages;
  return ::testing::AssertionSuccess();
}

/// The common JUnit report format as CI servers read it: one testsuite with
/// its counts, time and timestamp; testcases with name, classname and time;
/// at most one failure in each, with a message, a type and the details as
/// text. Times are decimals (no exponent, no comma), timestamps local ISO 8601
/// date-times without a zone.
const char* const kJUnitSchema = R"(<?xml version="1.0" encoding="UTF-8"?>
<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema" elementFormDefault="qualified">
  <xs:simpleType name="localTimestamp">
    <xs:restriction base="xs:dateTime">
      <xs:pattern value="[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}"/>
    </xs:restriction>
  </xs:simpleType>
  <xs:simpleType name="seconds">
    <xs:restriction base="xs:decimal">
      <xs:minInclusive value="0"/>
    </xs:restriction>
  </xs:simpleType>
  <xs:element name="testsuite">
    <xs:complexType>
      <xs:sequence>
        <xs:element name="properties" minOccurs="0" maxOccurs="1">
          <xs:complexType>
            <xs:sequence>
              <xs:element name="property" minOccurs="0" maxOccurs="unbounded">
                <xs:complexType>
                  <xs:attribute name="name" type="xs:string" use="required"/>
                  <xs:attribute name="value" type="xs:string" use="required"/>
                </xs:complexType>
              </xs:element>
            </xs:sequence>
          </xs:complexType>
        </xs:element>
        <xs:element name="testcase" minOccurs="0" maxOccurs="unbounded">
          <xs:complexType>
            <xs:sequence>
              <xs:choice minOccurs="0" maxOccurs="1">
                <xs:element name="failure">
                  <xs:complexType>
                    <xs:simpleContent>
                      <xs:extension base="xs:string">
                        <xs:attribute name="message" type="xs:string"/>
                        <xs:attribute name="type" type="xs:string" use="required"/>
                      </xs:extension>
                    </xs:simpleContent>
                  </xs:complexType>
                </xs:element>
                <xs:element name="skipped">
                  <xs:complexType>
                    <xs:attribute name="message" type="xs:string"/>
                  </xs:complexType>
                </xs:element>
              </xs:choice>
              <xs:element name="system-out" type="xs:string" minOccurs="0" maxOccurs="1"/>
            </xs:sequence>
            <xs:attribute name="name" type="xs:string" use="required"/>
            <xs:attribute name="classname" type="xs:string" use="required"/>
            <xs:attribute name="time" type="seconds" use="required"/>
          </xs:complexType>
        </xs:element>
        <xs:element name="system-err" type="xs:string" minOccurs="0" maxOccurs="1"/>
      </xs:sequence>
      <xs:attribute name="name" type="xs:string" use="required"/>
      <xs:attribute name="tests" type="xs:nonNegativeInteger" use="required"/>
      <xs:attribute name="failures" type="xs:nonNegativeInteger" use="required"/>
      <xs:attribute name="errors" type="xs:nonNegativeInteger" use="required"/>
      <xs:attribute name="skipped" type="xs:nonNegativeInteger"/>
      <xs:attribute name="time" type="seconds" use="required"/>
      <xs:attribute name="timestamp" type="localTimestamp"/>
    </xs:complexType>
  </xs:element>
</xs:schema>
)";

}  // namespace testsupport
