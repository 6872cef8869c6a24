/*
 * Judges a program file by comparing its MD5 digest with those the package database recorded for
 * it. The path is resolved and opened once, and both the status and the digest come from that one
 * descriptor, so they describe the same file even if the path is replaced meanwhile. The verdict
 * then depends on whether the file opens, has an owner, has a recorded digest, matches it, and can
 * be written by the system's owner alone.
 */
#include "scanning/CodeSignatureInspector.hpp"
#include "core/UniqueFd.hpp"

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>
#include <vector>

namespace sorvane {
namespace {

using Trust = SigningInfo::Trust;

// The lower-case hexadecimal MD5 digest of what remains to be read from `fd`; none on a read error.
std::optional<std::string> md5Digest(int fd) {
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!context || EVP_DigestInit_ex(context.get(), EVP_md5(), nullptr) != 1) return std::nullopt;
    std::array<unsigned char, 65536> buffer{};
    for (;;) {
        const ssize_t count = ::read(fd, buffer.data(), buffer.size());
        if (count == 0) break;
        if (count < 0) {
            // A signal interrupted the read before any byte arrived, so nothing is lost by reading
            // again.
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        if (EVP_DigestUpdate(context.get(), buffer.data(), static_cast<std::size_t>(count)) != 1)
            return std::nullopt;
    }
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context.get(), digest.data(), &length) != 1) return std::nullopt;
    static constexpr std::string_view hex = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < length; ++i) {
        // High four bits first: the byte 0x3f gives "3f". The digests are compared as text, so
        // order and letter case must match the recorded form.
        text.push_back(hex[digest[i] >> 4]);
        text.push_back(hex[digest[i] & 0xf]);
    }
    return text;
}

} // namespace

CodeSignatureInspector::CodeSignatureInspector()
    : CodeSignatureInspector(Options{std::string(PackageDatabase::defaultInfoFolder), "/", 0}) {}

CodeSignatureInspector::CodeSignatureInspector(Options options) : options_(std::move(options)) {}

const PackageDatabase& CodeSignatureInspector::database() const {
    // Callers that arrive during the load wait for it. If the load throws, the flag stays unset
    // and the next question tries again.
    std::call_once(loaded_,
                   [this] { database_ = PackageDatabase::load(options_.infoFolder, options_.root); });
    return *database_;
}

SigningInfo CodeSignatureInspector::inspect(const std::string& path) const {
    std::error_code error;
    const auto canonical = std::filesystem::canonical(path, error);
    if (error) return {Trust::invalid, std::nullopt, std::nullopt};
    // O_NONBLOCK keeps a named pipe from holding the scan; the status check below turns it away.
    const UniqueFd file(
        ::open(canonical.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
    struct stat status {};
    const bool opened = file.get() >= 0 && ::fstat(file.get(), &status) == 0;
    if (opened && !S_ISREG(status.st_mode)) return {Trust::invalid, std::nullopt, std::nullopt};

    const auto key = database().key(canonical.string());
    const auto owners = key ? database().owners(*key) : std::vector<std::string>{};
    // No package claims the file: it is unsigned if it could be opened, invalid if it could not.
    if (owners.empty()) return {opened ? Trust::unsigned_ : Trust::invalid, std::nullopt, std::nullopt};

    std::vector<std::pair<std::string, std::string>> recorded;
    for (const auto& owner : owners) {
        if (auto digest = database().recordedDigest(owner, *key))
            recorded.emplace_back(owner, std::move(*digest));
    }
    // A package that recorded a digest is named in preference to one that merely lists the file.
    if (!opened)
        return {Trust::invalid, recorded.empty() ? owners.front() : recorded.front().first, std::nullopt};
    if (recorded.empty()) return {Trust::untrusted, owners.front(), std::nullopt};

    const auto actual = md5Digest(file.get());
    if (!actual) return {Trust::invalid, recorded.front().first, std::nullopt};
    // A diverted file is listed by two packages; it is sound when it is what either of them installed.
    for (const auto& [owner, digest] : recorded) {
        if (digest != *actual) continue;
        // Matching bytes are not enough, since whoever may write the file could change it next.
        // Mode 0755 under the system's owner passes; 0775 has the group's write bit and gives
        // untrusted.
        const bool onlySystemWrites =
            status.st_uid == options_.systemOwner && (status.st_mode & (S_IWGRP | S_IWOTH)) == 0;
        return {onlySystemWrites ? Trust::appleIssued : Trust::untrusted, owner, std::nullopt};
    }
    return {Trust::invalid, recorded.front().first, std::nullopt};
}

} // namespace sorvane
