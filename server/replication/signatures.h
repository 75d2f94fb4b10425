// Change detection for replicated snapshot lists. Instead of comparing whole
// lists, each list is reduced to a 16-byte MD5 over a few quantised, telling
// fields per entry; a client is sent a list only when that digest changes (or a
// forced resend is due). Fields outside the digest travel with the next change.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "shared/value.h"

namespace morevanth {

using Signature = std::array<std::uint8_t, 16>;

// Nearest integer with halves to even; 0 for anything that is not a finite number.
// Returns nothing when the result does not fit a signed 32-bit integer.
std::optional<std::int32_t> quantize(const Value* v);

// Digest of a state_update entity list (players, resources and other kinds each
// contribute their own fields).
Signature state_signature(const std::vector<const Map*>& entries);

// Digest of a players_update list.
Signature players_signature(const std::vector<const Map*>& entries);

// The bytes one entry adds to the digest (empty when the entry is left out). A
// pass works them out once per snapshot and digests many receivers' lists with
// signature_of, which gives the same digest as the functions above.
std::string state_signature_entry(const Map& m);
std::string players_signature_entry(const Map& m);
Signature signature_of(const std::vector<const std::string*>& entries);

}  // namespace morevanth
