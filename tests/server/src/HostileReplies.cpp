/*
 * Builds Reply objects that misbehave on purpose: bodies that never end, bytes dripped one at a
 * time, and an endless run of interim responses. Most of these replies are driven by a pieces
 * function. The server calls it with index 0, 1, 2 and so on, sends each returned string with
 * pieceInterval between them, and stops when it returns nullopt, which the endless ones never do.
 * Header composes the status line and fixed headers, and callers pass any extra fields.
 */
#include "lxtest/server/HostileReplies.h"

#include <Poco/DeflatingStream.h>

#include <memory>
#include <sstream>

namespace lxtest::server {

namespace {

// 64 KiB of ASCII '0' characters, used as the filler for every endless body.
const std::string kZeros(64 * 1024, '0');

// fields must be empty or whole header lines each ending in \r\n; the final \r\n here ends the
// header block.
std::string Header(const std::string& fields) {
    return "HTTP/1.1 200 OK\r\nContent-Type: application/xml; charset=utf-8\r\nConnection: close\r\n" + fields +
           "\r\n";
}

Reply Pieces(std::function<std::optional<std::string>(std::size_t)> pieces,
             std::chrono::milliseconds interval = std::chrono::milliseconds(0)) {
    Reply reply;
    reply.pieces = std::move(pieces);
    reply.pieceInterval = interval;
    return reply;
}

// The header, then the same filler for ever.
Reply HeaderThenForever(std::string header, std::string filler) {
    // Index 0 is the header and every later index the filler, so this function never yields
    // nullopt.
    return Pieces([header, filler](std::size_t index) -> std::optional<std::string> {
        return index == 0 ? header : filler;
    });
}

// Sends the text one byte per piece, with `head` (possibly empty) sent whole first.
Reply Drip(std::string head, std::string text, std::chrono::milliseconds interval) {
    return Pieces(
        [head, text](std::size_t index) -> std::optional<std::string> {
            // With a head, indices shift by one: for head "H" and text "ab", index 0 gives "H", 1
            // gives "a", 2 gives "b" and 3 ends the reply.
            if (!head.empty()) {
                if (index == 0) return head;
                --index;
            }
            if (index >= text.size()) return std::nullopt;
            return text.substr(index, 1);
        },
        interval);
}

}  // namespace

Reply HugeAnnouncedBody(unsigned long long announced) {
    // The announced length has no effect on when sending stops: zeros follow until the client
    // disconnects.
    return HeaderThenForever(Header("Content-Length: " + std::to_string(announced) + "\r\n"), kZeros);
}

Reply EndlessCloseDelimitedBody() { return HeaderThenForever(Header(""), kZeros); }

Reply EndlessChunkedBody() {
    std::ostringstream chunk;
    // The size line is the hex of 65536, so each piece is one complete 64 KiB chunk; no
    // zero-length final chunk is ever sent.
    chunk << std::hex << kZeros.size() << "\r\n" << kZeros << "\r\n";
    return HeaderThenForever(Header("Transfer-Encoding: chunked\r\n"), chunk.str());
}

Reply EndlessCompressedBody(Reply::Encoding encoding) {
    const bool gzip = encoding == Reply::Encoding::Gzip;
    // The compressor lives as long as the reply's copies; each piece deflates 1 MiB more.
    struct State {
        std::ostringstream packed;
        Poco::DeflatingOutputStream deflater;
        explicit State(bool gzip)
            : deflater(packed, gzip ? Poco::DeflatingStreamBuf::STREAM_GZIP : Poco::DeflatingStreamBuf::STREAM_ZLIB) {}
    };
    auto state = std::make_shared<State>(gzip);
    const std::string header = Header(std::string("Content-Encoding: ") + (gzip ? "gzip" : "deflate") + "\r\n");
    return Pieces([state, header](std::size_t index) -> std::optional<std::string> {
        if (index == 0) return header;
        // 16 × 64 KiB = 1 MiB of zeros per piece; flush makes the compressor emit its output for
        // them into packed.
        for (int i = 0; i < 16; ++i) state->deflater.write(kZeros.data(), static_cast<std::streamsize>(kZeros.size()));
        state->deflater.flush();
        std::string piece = state->packed.str();
        // Emptying packed makes the next piece carry only newly compressed bytes; the compressed
        // stream is never finished.
        state->packed.str(std::string());
        return piece;
    });
}

Reply BodyDrip(const std::string& body, std::chrono::milliseconds interval) {
    return Drip(Header("Content-Length: " + std::to_string(body.size()) + "\r\n"), body, interval);
}

Reply HeaderDrip(const std::string& body, std::chrono::milliseconds interval) {
    // Unlike BodyDrip, the status line and headers are dripped one byte at a time along with the
    // body.
    return Drip("", Header("Content-Length: " + std::to_string(body.size()) + "\r\n") + body, interval);
}

Reply ContinueLoop(std::chrono::milliseconds interval) {
    // Every piece is another 100 Continue, so no final response ever follows.
    return Pieces([](std::size_t) -> std::optional<std::string> { return std::string("HTTP/1.1 100 Continue\r\n\r\n"); },
                  interval);
}

}  // namespace lxtest::server
