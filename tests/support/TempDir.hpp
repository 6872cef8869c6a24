#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

namespace sorvane::testing {

// Writes `content` to a file beside `target` and renames it over `target`; a file already there keeps its
// mode, as an editor's or dpkg's save keeps it.
inline void replaceFile(std::filesystem::path target, std::string_view content) {
    // Through a link, to the file it names, as writing through it would.
    for (int hops = 0; hops < 8 && std::filesystem::is_symlink(target); ++hops) {
        const auto next = std::filesystem::read_symlink(target);
        target = next.is_absolute() ? next : target.parent_path() / next;
    }
    const auto beside = target.parent_path() / ("." + target.filename().string() + ".new");
    {
        std::ofstream out(beside, std::ios::binary | std::ios::trunc);
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
        out.close();
        if (!out) throw std::runtime_error("cannot write " + beside.string());
    }
    std::error_code error;
    const auto status = std::filesystem::status(target, error);
    if (!error && std::filesystem::is_regular_file(status))
        std::filesystem::permissions(beside, status.permissions(), error);
    std::filesystem::rename(beside, target);
}

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "sorvane-test-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        root_ = pattern;
    }
    ~TempDir() {
        std::error_code ignored;
        // Folders a test made unreadable must become removable again.
        for (auto it = std::filesystem::recursive_directory_iterator(
                 root_, std::filesystem::directory_options::skip_permission_denied, ignored);
             it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
            if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
                std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                             std::filesystem::perm_options::add, ignored);
            }
        }
        std::filesystem::remove_all(root_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    [[nodiscard]] const std::filesystem::path& path() const { return root_; }
    [[nodiscard]] std::string str() const { return root_.string(); }
    [[nodiscard]] std::string operator/(std::string_view relative) const {
        return (root_ / relative).string();
    }

    // Writes a file (and its parent folders) with `size` bytes of content.
    std::string file(std::string_view relative, std::size_t size = 0, char fill = 'x') const {
        return write(relative, std::string(size, fill));
    }
    // Written beside its place and renamed there, as its owners write such files: a scan that reads it
    // meanwhile sees the old content or the new, never a file cut short.
    std::string write(std::string_view relative, std::string_view content) const {
        const auto target = root_ / relative;
        std::filesystem::create_directories(target.parent_path());
        replaceFile(target, content);
        return target.string();
    }
    std::string dir(std::string_view relative) const {
        const auto target = root_ / relative;
        std::filesystem::create_directories(target);
        return target.string();
    }

private:
    std::filesystem::path root_;
};

inline std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace sorvane::testing
