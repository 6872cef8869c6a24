#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace sorvane {

// A property list (XML or binary) decoded into a plain value tree, so readers of bundles and launchd jobs
// never hold a parser handle. Accessors answer none for a missing key or a value of another type: callers
// treat a wrongly typed value as absent.
class PropertyList {
public:
    using Date = std::chrono::system_clock::time_point;
    using Data = std::vector<std::uint8_t>;
    using Array = std::vector<PropertyList>;
    using Dictionary = std::map<std::string, PropertyList, std::less<>>;

    PropertyList() = default;
    PropertyList(bool value) : value_(value) {}
    PropertyList(std::int64_t value) : value_(value) {}
    PropertyList(double value) : value_(value) {}
    PropertyList(std::string value) : value_(std::move(value)) {}
    PropertyList(const char* value) : value_(std::string(value)) {}
    PropertyList(Date value) : value_(value) {}
    PropertyList(Data value) : value_(std::move(value)) {}
    PropertyList(Array value) : value_(std::move(value)) {}
    PropertyList(Dictionary value) : value_(std::move(value)) {}

    // Either format, told apart by its header. None when the bytes are no property list or are nested
    // deeper than `maxDepth`. An archive's UIDs read as integers.
    static std::optional<PropertyList> parse(std::string_view bytes);
    // None as well when the file cannot be read or is larger than `maxFileBytes`.
    static std::optional<PropertyList> readFile(const std::string& path);

    // XML and binary encodings, for fixtures and for files the program writes.
    [[nodiscard]] std::string xml() const;
    [[nodiscard]] std::string binary() const;

    static constexpr std::size_t maxFileBytes = std::size_t{16} << 20;
    static constexpr int maxDepth = 64;

    [[nodiscard]] const bool* boolean() const { return std::get_if<bool>(&value_); }
    [[nodiscard]] const std::int64_t* integer() const { return std::get_if<std::int64_t>(&value_); }
    [[nodiscard]] const double* real() const { return std::get_if<double>(&value_); }
    [[nodiscard]] const std::string* string() const { return std::get_if<std::string>(&value_); }
    [[nodiscard]] const Date* date() const { return std::get_if<Date>(&value_); }
    [[nodiscard]] const Data* data() const { return std::get_if<Data>(&value_); }
    [[nodiscard]] const Array* array() const { return std::get_if<Array>(&value_); }
    [[nodiscard]] const Dictionary* dictionary() const { return std::get_if<Dictionary>(&value_); }

    // The value under `key` of a dictionary; none for another type or a missing key.
    [[nodiscard]] const PropertyList* find(std::string_view key) const;
    [[nodiscard]] std::optional<std::string> stringAt(std::string_view key) const;
    [[nodiscard]] std::optional<bool> booleanAt(std::string_view key) const;
    // An array of texts; none when the value is no array or any element is no text.
    [[nodiscard]] std::optional<std::vector<std::string>> stringsAt(std::string_view key) const;

    friend bool operator==(const PropertyList&, const PropertyList&) = default;

private:
    std::variant<std::monostate, bool, std::int64_t, double, std::string, Date, Data, Array, Dictionary>
        value_;
};

} // namespace sorvane
