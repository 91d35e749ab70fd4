/*
 * Searches direct children by namespace and name, and copies attributes into strings. The helpers
 * take a null node and answer with nothing, so callers can chain lookups through elements that may
 * be absent.
 */
#include "signatures/xml_nodes.h"

namespace signatures {

// Compares the namespace URI, not the prefix, so "ds:Signature" and an unprefixed "Signature" can
// both match. The type is tested first because other kinds of node need not have these fields.
bool isDsigElement(const xmlNode* node, std::string_view name) {
  static constexpr std::string_view kDsigNamespace = "http://www.w3.org/2000/09/xmldsig#";
  return node != nullptr && node->type == XML_ELEMENT_NODE && node->ns != nullptr && node->ns->href != nullptr &&
         kDsigNamespace == reinterpret_cast<const char*>(node->ns->href) &&
         name == reinterpret_cast<const char*>(node->name);
}

std::vector<xmlNode*> dsigChildren(const xmlNode* parent, std::string_view name) {
  std::vector<xmlNode*> found;
  if (parent == nullptr) return found;
  for (xmlNode* child = parent->children; child != nullptr; child = child->next) {
    if (isDsigElement(child, name)) found.push_back(child);
  }
  return found;
}

xmlNode* firstDsigChild(const xmlNode* parent, std::string_view name) {
  if (parent == nullptr) return nullptr;
  for (xmlNode* child = parent->children; child != nullptr; child = child->next) {
    if (isDsigElement(child, name)) return child;
  }
  return nullptr;
}

// An attribute that is present but empty gives "", not nothing; coverage relies on this for
// URI="".
std::optional<std::string> plainAttribute(const xmlNode* node, const char* name) {
  if (node == nullptr) return std::nullopt;
  xmlChar* value = xmlGetNoNsProp(node, reinterpret_cast<const xmlChar*>(name));
  if (value == nullptr) return std::nullopt;
  std::string text(reinterpret_cast<const char*>(value));
  // xmlGetNoNsProp returns an allocated copy that the caller must free, hence the std::string made
  // first.
  xmlFree(value);
  return text;
}

}  // namespace signatures
