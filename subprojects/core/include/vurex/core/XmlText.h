#pragma once
// Text and numbers for the XML files the model printers write (pages, table
// of contents, spreadsheet content, SVG pictures).

#include <string>
#include <string_view>

namespace Vurex::Core {

// The text made safe for an XML attribute value or character data: '&', '<',
// '>' and '"' become entity references, and what XML 1.0 does not allow in a
// document becomes U+FFFD: control characters other than tab, line feed and
// carriage return, U+FFFE, U+FFFF and bytes that are not well-formed UTF-8.
// Every other text comes back unchanged.
std::string xmlEscape(std::string_view text);

// A number in general notation with six significant digits (printf's %g),
// whatever the process locale: 101325, 1.23457, 1e-07.
std::string xmlNumber(double value);

} // namespace Vurex::Core
