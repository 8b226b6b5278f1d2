#pragma once
// Replies of a hostile server: bodies without end or past any sane size, and replies that keep
// an exchange alive byte by byte. Each is a Reply written piece by piece (Reply::pieces).
#include <chrono>
#include <cstddef>
#include <string>

#include "lxtest/server/Replies.h"

namespace lxtest::server {

// A 200 header announcing a Content-Length of `announced` bytes, then zeros without end.
Reply HugeAnnouncedBody(unsigned long long announced);
// A 200 header without a length (the body ends at close), then zeros without end.
Reply EndlessCloseDelimitedBody();
// A 200 chunked header, then 64 KiB chunks without end.
Reply EndlessChunkedBody();
// A close-delimited body labelled gzip or deflate whose content inflates to zeros without end
// (each piece is the compressed form of 1 MiB).
Reply EndlessCompressedBody(Reply::Encoding encoding);
// A good reply document whose header arrives complete, then its body one byte per interval.
Reply BodyDrip(const std::string& body, std::chrono::milliseconds interval);
// A good reply whose header arrives one byte per interval.
Reply HeaderDrip(const std::string& body, std::chrono::milliseconds interval);
// "HTTP/1.1 100 Continue" interim replies without end, one per interval.
Reply ContinueLoop(std::chrono::milliseconds interval);

}  // namespace lxtest::server
