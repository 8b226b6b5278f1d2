#pragma once
// UTF-8 and UTF-16 conversion. Invalid sequences and lone surrogates become U+FFFD.
// The local code page is UTF-8 on this platform, so narrow text converts the same way.
#include <string>
#include <string_view>

namespace iccprof::codec {

std::u16string utf8ToUtf16(std::string_view s);
std::string utf16ToUtf8(std::u16string_view s);

}  // namespace iccprof::codec
