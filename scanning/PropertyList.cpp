/*
 * Translates between libplist's node trees and PropertyList values, so that no library handle
 * outlives a call. Reading goes from readFile through parse to decode, which copies the whole tree
 * before the nodes are freed; writing goes from xml or binary through encode, which builds a
 * temporary tree for the library to print. The lookups at the end work on the decoded values alone
 * and need no library.
 */
#include "scanning/PropertyList.hpp"

#include <cstdlib>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include <plist/plist.h>

namespace sorvane {

namespace {

using Node = std::unique_ptr<void, decltype(&plist_free)>;
using Owned = std::unique_ptr<char, decltype(&std::free)>;

// The formats count time from 1 January 2001 UTC.
constexpr std::chrono::seconds kReferenceEpoch{978'307'200};

// Copies a node and everything below it; the node stays owned by the caller. The root has depth 0,
// so a node at depth 64 is still read and one at 65 is refused. One refused child refuses the
// whole document, never just its own branch. A null node, as left by a failed parse, gives none.
std::optional<PropertyList> decode(plist_t node, int depth) {
    if (node == nullptr || depth > PropertyList::maxDepth) return std::nullopt;
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        std::uint8_t value = 0;
        plist_get_bool_val(node, &value);
        return PropertyList(value != 0);
    }
    case PLIST_UINT: {
        // Stored unsigned; a negative integer of the format comes back as its two's complement.
        std::uint64_t value = 0;
        plist_get_uint_val(node, &value);
        // The conversion keeps all 64 bits, so 0xFFFFFFFFFFFFFFFF becomes -1.
        return PropertyList(static_cast<std::int64_t>(value));
    }
    case PLIST_UID: {
        std::uint64_t value = 0;
        plist_get_uid_val(node, &value);
        return PropertyList(static_cast<std::int64_t>(value));
    }
    case PLIST_REAL: {
        double value = 0;
        plist_get_real_val(node, &value);
        return PropertyList(value);
    }
    case PLIST_STRING: {
        char* raw = nullptr;
        plist_get_string_val(node, &raw);
        // The library allocates the text for its caller; this owner releases it once the copy is
        // made, even if copying throws.
        const Owned text(raw, &std::free);
        return PropertyList(std::string(raw != nullptr ? raw : ""));
    }
    case PLIST_DATE: {
        std::int32_t seconds = 0;
        std::int32_t micros = 0;
        plist_get_date_val(node, &seconds, &micros);
        // Adding the reference moves the count to the Unix epoch: 0 seconds in the node become
        // 978307200, and negative seconds give dates before 2001.
        return PropertyList(PropertyList::Date(kReferenceEpoch + std::chrono::seconds(seconds) +
                                               std::chrono::microseconds(micros)));
    }
    case PLIST_DATA: {
        char* raw = nullptr;
        std::uint64_t length = 0;
        plist_get_data_val(node, &raw, &length);
        const Owned bytes(raw, &std::free);
        const auto* begin = reinterpret_cast<const std::uint8_t*>(raw);
        // The length comes from the library, so zero bytes inside the data survive. A null buffer
        // is kept apart because no range can be built from it.
        return PropertyList(raw != nullptr ? PropertyList::Data(begin, begin + length)
                                           : PropertyList::Data{});
    }
    case PLIST_ARRAY: {
        PropertyList::Array items;
        const std::uint32_t count = plist_array_get_size(node);
        items.reserve(count);
        for (std::uint32_t i = 0; i < count; ++i) {
            auto item = decode(plist_array_get_item(node, i), depth + 1);
            if (!item) return std::nullopt;
            items.push_back(std::move(*item));
        }
        return PropertyList(std::move(items));
    }
    case PLIST_DICT: {
        PropertyList::Dictionary entries;
        plist_dict_iter iterator = nullptr;
        plist_dict_new_iter(node, &iterator);
        // The iterator is a separate allocation that freeing the tree does not release, hence its
        // own owner, which also covers the early return below.
        const Owned iteratorMemory(static_cast<char*>(iterator), &std::free);
        while (true) {
            char* rawKey = nullptr;
            plist_t value = nullptr;
            plist_dict_next_item(node, iterator, &rawKey, &value);
            const Owned key(rawKey, &std::free);
            // A null value is the sign that the entries have run out. The key already has its
            // owner by then, so leaving the loop leaks nothing.
            if (value == nullptr) break;
            auto decoded = decode(value, depth + 1);
            if (!decoded) return std::nullopt;
            // Should a key come twice, the later value replaces the earlier one.
            entries.insert_or_assign(std::string(rawKey != nullptr ? rawKey : ""), std::move(*decoded));
        }
        return PropertyList(std::move(entries));
    }
    // A node type without a counterpart in PropertyList makes the whole parse answer none.
    default: return std::nullopt;
    }
}

// Builds a new tree that the caller must free. The accessors are tried in turn, and at most one
// answers, since the value holds a single type.
plist_t encode(const PropertyList& value) {
    if (const auto* b = value.boolean()) return plist_new_bool(*b ? 1 : 0);
    if (const auto* i = value.integer()) return plist_new_uint(static_cast<std::uint64_t>(*i));
    if (const auto* r = value.real()) return plist_new_real(*r);
    if (const auto* s = value.string()) return plist_new_string(s->c_str());
    if (const auto* d = value.date()) {
        const auto since = std::chrono::duration_cast<std::chrono::microseconds>(d->time_since_epoch()) -
                           std::chrono::duration_cast<std::chrono::microseconds>(kReferenceEpoch);
        // Rounding down keeps the microseconds between 0 and 999999 for dates before 2001 too: a
        // quarter of a second before the reference becomes -1 second and 750000 microseconds.
        auto seconds = std::chrono::floor<std::chrono::seconds>(since);
        const auto micros = since - seconds;
        return plist_new_date(static_cast<std::int32_t>(seconds.count()),
                              static_cast<std::int32_t>(micros.count()));
    }
    if (const auto* bytes = value.data()) {
        // An empty vector may have a null data pointer, so the library is given a real address
        // with length zero.
        static constexpr char none = 0;
        return plist_new_data(bytes->empty() ? &none : reinterpret_cast<const char*>(bytes->data()),
                              bytes->size());
    }
    if (const auto* items = value.array()) {
        plist_t node = plist_new_array();
        // Appending hands the child to the array, as setting an item does for a dictionary below.
        // Freeing the root is therefore enough, and freeing a child as well would release it
        // twice.
        for (const auto& item : *items) plist_array_append_item(node, encode(item));
        return node;
    }
    if (const auto* entries = value.dictionary()) {
        plist_t node = plist_new_dict();
        for (const auto& [key, item] : *entries) plist_dict_set_item(node, key.c_str(), encode(item));
        return node;
    }
    // A PropertyList without a value is written as an empty dictionary and reads back as one.
    return plist_new_dict();
}

} // namespace

std::optional<PropertyList> PropertyList::parse(std::string_view bytes) {
    // The library takes a 32-bit length; without this bound the cast below could cut a larger size
    // down and parse only part of the bytes.
    if (bytes.empty() || bytes.size() > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    plist_t raw = nullptr;
    plist_from_memory(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &raw);
    const Node root(raw, &plist_free);
    // The library's result code is not needed: after a failure the root is still null, which
    // decode turns into none.
    return decode(root.get(), 0);
}

std::optional<PropertyList> PropertyList::readFile(const std::string& path) {
    // Non-blocking so that a FIFO planted in place of the file cannot stall the reader.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    const struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat status {};
    // The open descriptor is examined, not the path, so the file checked is the file read even if
    // the path is replaced meanwhile. FIFOs, devices and directories end here.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
    // Tested before the buffer is allocated, so the size of a file cannot demand more memory than
    // the limit; exactly 16 MiB still passes.
    if (status.st_size <= 0 || static_cast<std::uint64_t>(status.st_size) > maxFileBytes) return std::nullopt;
    std::string bytes;
    bytes.resize(static_cast<std::size_t>(status.st_size));
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + filled, bytes.size() - filled);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        filled += static_cast<std::size_t>(n);
    }
    // The file may have shrunk since its size was taken. Cutting the buffer to what arrived keeps
    // unfilled zero bytes away from the parser.
    bytes.resize(filled);
    return parse(bytes);
}

std::string PropertyList::xml() const {
    const Node root(encode(*this), &plist_free);
    char* out = nullptr;
    std::uint32_t length = 0;
    plist_to_xml(root.get(), &out, &length);
    const Owned text(out, &std::free);
    return out != nullptr ? std::string(out, length) : std::string();
}

std::string PropertyList::binary() const {
    const Node root(encode(*this), &plist_free);
    char* out = nullptr;
    std::uint32_t length = 0;
    plist_to_bin(root.get(), &out, &length);
    const Owned bytes(out, &std::free);
    // Binary output contains zero bytes, so the string is built from the length and not up to a
    // terminator. A failed encoding gives an empty string.
    return out != nullptr ? std::string(out, length) : std::string();
}

// The pointer leads into this value's own dictionary and is good only while that entry exists.
const PropertyList* PropertyList::find(std::string_view key) const {
    const auto* entries = dictionary();
    if (entries == nullptr) return nullptr;
    const auto it = entries->find(key);
    return it != entries->end() ? &it->second : nullptr;
}

std::optional<std::string> PropertyList::stringAt(std::string_view key) const {
    const auto* value = find(key);
    const auto* text = value != nullptr ? value->string() : nullptr;
    return text != nullptr ? std::optional<std::string>(*text) : std::nullopt;
}

// Keeps a stored false apart from a missing key, which a plain bool could not.
std::optional<bool> PropertyList::booleanAt(std::string_view key) const {
    const auto* value = find(key);
    const auto* flag = value != nullptr ? value->boolean() : nullptr;
    return flag != nullptr ? std::optional<bool>(*flag) : std::nullopt;
}

// All or nothing: an array of "a" and 1 gives none, not a shortened list, while an empty array
// gives an empty list.
std::optional<std::vector<std::string>> PropertyList::stringsAt(std::string_view key) const {
    const auto* value = find(key);
    const auto* items = value != nullptr ? value->array() : nullptr;
    if (items == nullptr) return std::nullopt;
    std::vector<std::string> texts;
    texts.reserve(items->size());
    for (const auto& item : *items) {
        const auto* text = item.string();
        if (text == nullptr) return std::nullopt;
        texts.push_back(*text);
    }
    return texts;
}

} // namespace sorvane
