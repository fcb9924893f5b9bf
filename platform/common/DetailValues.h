// The value forms of a detail field (HostedPlatform.h), shared by the
// tables that give details and the front ends that show them.
#pragma once

#include <cstdint>
#include <string>

#include "platform/HostedPlatform.h"

// A text as a JSON string: UTF-8 decoded, everything but printable ASCII as
// \uXXXX (a malformed byte as U+FFFD), so the output stays ASCII.
std::string jsonUtf8String(const std::string& text);

// A text field (JSON string), shown as it is.
DetailField textField(const std::string& key, const std::string& label, const std::string& text);

// A number field: the number in JSON, and shown as given (the number itself
// when shown is empty).
DetailField numberField(const std::string& key, const std::string& label, std::uint32_t number,
                        const std::string& shown = {});
