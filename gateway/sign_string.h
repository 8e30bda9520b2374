#pragma once
// The sign string under every MAC and signature of the gateway protocol.

#include <string>

// name=value pairs of a JSON object's members in ascending byte order of the names, joined
// by "&": strings as held (nothing escaped), null as nothing, booleans as "true"/"false";
// JSON null gives "". False (sign_string empty) when the text does not parse as a JSON
// object or a member is a number, an array or an object.
bool sign_content_build(const std::string& json_text, std::string& sign_string);
