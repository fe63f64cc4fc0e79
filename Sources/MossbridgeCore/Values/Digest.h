#pragma once

// Digests of bytes, as lower-case hexadecimal text.

#include <string>
#include <string_view>

namespace mossbridge {

// SHA-256 of the bytes as 64 lower-case hexadecimal digits; empty only when libcrypto cannot allocate.
std::string sha256(std::string_view data);

}  // namespace mossbridge
