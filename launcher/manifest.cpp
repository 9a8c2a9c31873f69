/*
 * Turns file contents into SHA-256 checksums in hex, and a map of names and checksums into text
 * and back. format writes a note and then one line for each name in the map's sorted order; parse
 * takes such lines and passes over the rest, the note included. checksum works on bytes in memory
 * and checksum_of on an open descriptor, and both end in the same finish, so their results can be
 * compared as strings.
 */
#include "launcher/manifest.h"

#include <nettle/sha2.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <vector>

namespace manifest {

namespace {

std::string hex(const uint8_t* digest, size_t size) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < size; ++i) {
        // High half first, so the byte 0x0a becomes "0a".
        text += digits[digest[i] >> 4];
        text += digits[digest[i] & 15];
    }
    return text;
}

std::string finish(sha256_ctx& context) {
    uint8_t digest[SHA256_DIGEST_SIZE];
    sha256_digest(&context, sizeof digest, digest);
    return hex(digest, sizeof digest);
}

bool is_checksum(std::string_view text) {
    if (text.size() != 2 * SHA256_DIGEST_SIZE) return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

}  // namespace

std::string format(const Entries& entries) {
    std::string text = "# The package's files as it gave them to this directory, and their SHA-256.\n";
    for (const auto& [name, sum] : entries) text += sum + "  " + name + "\n";
    return text;
}

Entries parse(std::string_view text) {
    Entries entries;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // 64 digits, two blanks and at least one character of a name make 67.
        if (line.size() < 67 || line.substr(64, 2) != "  ") continue;
        std::string_view sum = line.substr(0, 64), name = line.substr(66);
        // A name with a slash would lead out of the manifest's directory, so it is not taken. When
        // a name occurs twice the later line wins.
        if (is_checksum(sum) && !name.empty() && name.find('/') == std::string_view::npos)
            entries[std::string(name)] = std::string(sum);
    }
    return entries;
}

std::string checksum(std::string_view bytes) {
    sha256_ctx context;
    sha256_init(&context);
    sha256_update(&context, bytes.size(), reinterpret_cast<const uint8_t*>(bytes.data()));
    return finish(context);
}

namespace {

bool write_all(int fd, const uint8_t* bytes, size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, bytes, size);
        // An interrupted write is tried again, and a short one goes on with the rest.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

std::optional<std::string> checksum_of(int fd, int copy_to) {
    sha256_ctx context;
    sha256_init(&context);
    std::vector<uint8_t> buffer(1 << 16);
    for (;;) {
        ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        sha256_update(&context, static_cast<size_t>(n), buffer.data());
        // Sum and copy come from the same buffer, so they agree even if the source changes
        // meanwhile.
        if (copy_to >= 0 && !write_all(copy_to, buffer.data(), static_cast<size_t>(n))) return std::nullopt;
    }
    return finish(context);
}

}  // namespace manifest
