#pragma once

#include <QtGlobal>

// Drives the header rules (HttpRules, AddressReader) with one fuzz input: its first byte picks
// the current target's port and the content type, the rest is split at NUL into a header line,
// an address and a location value. Returns null, or what went wrong.
namespace RulesHarness {

const char *check(const uint8_t *data, size_t size);

} // namespace RulesHarness
