#pragma once
// Names of the tag and tag type signatures of the ICC format.
#include <cstdint>

namespace iccprof::codec {

// Null when the signature has no name.
const char* tagName(uint32_t tagSignature);
const char* typeName(uint32_t typeSignature);

}  // namespace iccprof::codec
