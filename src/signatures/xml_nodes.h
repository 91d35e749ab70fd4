// Finding the elements of the XML-DSig namespace in a libxml2 tree.
#pragma once

#include <libxml/tree.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace signatures {

/// Whether `node` is the element `name` of the XML-DSig namespace
/// (http://www.w3.org/2000/09/xmldsig#).
bool isDsigElement(const xmlNode* node, std::string_view name);

/// The element children of `parent` (which may be null) that are the
/// XML-DSig element `name`, in order.
std::vector<xmlNode*> dsigChildren(const xmlNode* parent, std::string_view name);

/// The first of them, or null.
xmlNode* firstDsigChild(const xmlNode* parent, std::string_view name);

/// The attribute `name` (in no namespace) of `node` (which may be null), or nothing.
std::optional<std::string> plainAttribute(const xmlNode* node, const char* name);

}  // namespace signatures
