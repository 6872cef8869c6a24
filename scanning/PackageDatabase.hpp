#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sorvane {

// What the package manager records about installed files: which packages own each path (its "*.list"
// files) and the MD5 digests of their contents ("*.md5sums"). Paths are read relative to a system root so
// that a fixture tree can stand in for the machine.
class PackageDatabase {
public:
    static constexpr std::string_view defaultInfoFolder = "/var/lib/dpkg/info";

    // Reads every list of the info folder, once; a folder that cannot be listed gives an empty database and
    // a list that cannot be read is left out. Digests are read only when asked for.
    static PackageDatabase load(const std::filesystem::path& infoFolder = defaultInfoFolder,
                                const std::filesystem::path& root = "/");

    // The name under which the database knows `canonicalPath` (absolute, free of links): the path below the
    // root, with the top-level folders that link into "usr" folded into it, since packages still list files
    // under "/bin" or "/lib" that the system finds under "/usr". None outside the root.
    [[nodiscard]] std::optional<std::string> key(const std::string& canonicalPath) const;

    // The packages whose lists name `key`, in package-name order.
    [[nodiscard]] std::vector<std::string> owners(std::string_view key) const;

    // The lower-case hexadecimal MD5 digest `package` recorded for `key`; none when it recorded none or its
    // digest file cannot be read.
    [[nodiscard]] std::optional<std::string> recordedDigest(const std::string& package,
                                                            std::string_view key) const;

    // The packages whose lists were read, as their lists are named ("name", or "name:arch" for one of
    // several architectures).
    [[nodiscard]] const std::vector<std::string>& packages() const { return packages_; }

    // The top-level folders of `root` that are links to their namesakes in "usr" (a merged /usr).
    [[nodiscard]] static std::vector<std::string> mergedFolders(const std::filesystem::path& root);

private:
    [[nodiscard]] std::string folded(std::string path) const;

    std::filesystem::path infoFolder_;
    std::string root_; // canonical and without a trailing slash, so "" stands for "/"
    std::vector<std::string> merged_;
    std::vector<std::string> packages_;
    std::vector<std::pair<std::string, std::uint32_t>> entries_; // (key, package index), sorted
};

} // namespace sorvane
