/*
 * Builds one list of installed extensions from a registry tool's text listing, a desktop shell's
 * extension folders and fixed plug-in folders, and switches single extensions through the same
 * tools. Parser turns the listing into records, which parse then sorts; the folder scans work from
 * directory listings, and scanShellExtensions also asks its tool which extensions are on. The
 * longer scan overload joins the parts, and a source that gives nothing leaves the others intact.
 * No state is kept between calls.
 */
#include "scanning/ExtensionScanner.hpp"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>

#include <nlohmann/json.hpp>

#include "core/BoundedJson.hpp"
#include "core/FileContents.hpp"
#include "core/Unicode.hpp"

namespace sorvane {

std::expected<SubprocessResult, int>
SubprocessRegistryTool::run(const std::vector<std::string>& arguments) const {
    // The outcome is handed back unjudged, so callers have to look at timedOut and, where it
    // matters, exitCode themselves.
    SubprocessOptions options;
    options.timeout = timeout_;
    return runSubprocess(executable_, arguments, options);
}

namespace ExtensionScanner {

namespace {

constexpr std::string_view kWhiteSpace = " \t";
// An extension's description is a few hundred bytes; far more is not one.
constexpr std::size_t maxMetadataBytes = 1 << 20;

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(kWhiteSpace);
    // Blank text returns early because substr would throw if given npos as its start.
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(kWhiteSpace) - first + 1);
}

// A space is a valid marker, so a non-blank line that begins with four spaces is a header, while
// one that begins with a tab is not and goes to Parser::field.
bool isHeader(std::string_view line) {
    return !line.empty() && std::string_view("+- !=").find(line.front()) != std::string_view::npos &&
           line.substr(1).starts_with("   ") && line.find_first_not_of(kWhiteSpace) != std::string_view::npos;
}

// Collects one record at a time: header starts it, field fills it and close stores it. A record is
// only stored by the next header or by close, so close must follow the last line or the last
// extension is lost.
class Parser {
public:
    void header(std::string_view line) {
        // Must come before the new marker and identifier are set, since the previous record is
        // stored with the old ones.
        close();
        marker_ = line.front();
        const std::string_view rest = trimmed(line.substr(1));
        // "+    com.example.app.share(1.2)" gives the marker "+" and the identifier
        // "com.example.app.share". Without a "(" the whole rest is the identifier.
        identifier_ = std::string(rest.substr(0, rest.find('(')));
    }

    void field(std::string_view line) {
        // Splits at the first " = ", so a value may contain another one. A repeated key keeps its
        // last value.
        const auto separator = line.find(" = ");
        if (separator == std::string_view::npos) return;
        fields_.insert_or_assign(std::string(trimmed(line.substr(0, separator))),
                                 std::string(line.substr(separator + 3)));
    }

    void close() {
        // Clearing after storing keeps one record's fields out of the next. Fields met before the
        // first header have no identifier, so add drops them here.
        add();
        fields_.clear();
        identifier_.clear();
    }

    // Callable only on an rvalue, which marks at the call that the parser is used up.
    std::vector<MacExtension> result() && { return std::move(result_); }

private:
    [[nodiscard]] std::optional<std::string> value(const std::string& key) const {
        const auto it = fields_.find(key);
        return it != fields_.end() ? std::optional(it->second) : std::nullopt;
    }

    void add() {
        if (identifier_.empty() || fields_.empty()) return;
        const auto path = value("Path");
        // A record without a path is dropped along with those in the system's folders.
        if (!path || path->starts_with("/System/") || path->starts_with("/Library/Apple/") ||
            path->starts_with("/usr/")) {
            return;
        }
        const std::string point = value("SDK").value_or("");
        const auto displayName = value("Display Name");
        std::optional<std::string> parent = value("Parent Bundle");
        if (!parent) {
            // Without a parent field the outermost app in the path is used:
            // "/Applications/Foo.app/Contents/PlugIns/Bar.appex" gives "/Applications/Foo.app".
            // Outside an app there is no parent.
            if (const auto at = path->find(".app/"); at != std::string::npos)
                parent = path->substr(0, at) + ".app";
        }
        // Only "-" means off; the other markers, a space included, leave the extension on. A file
        // provider is `fixed` whatever its marker.
        MacExtension::State state = MacExtension::State::on;
        if (point.starts_with("com.apple.fileprovider")) {
            state = MacExtension::State::fixed;
        } else if (marker_ == '-') {
            state = MacExtension::State::off;
        }
        // The literal text "(null)" counts as no display name, and the identifier stands in for
        // it.
        result_.push_back({identifier_, displayName && *displayName != "(null)" ? *displayName : identifier_,
                           *path, std::move(parent), kindOf(point), state});
    }

    char marker_ = ' ';
    std::string identifier_;
    std::map<std::string, std::string> fields_;
    std::vector<MacExtension> result_;
};

} // namespace

// Prefixes cover families of extension points, while Finder and share points must match exactly.
// An unknown point, or the empty one add passes when "SDK" is absent, gives `other`.
MacExtension::Kind kindOf(std::string_view extensionPoint) {
    using Kind = MacExtension::Kind;
    if (extensionPoint.starts_with("com.apple.Safari")) return Kind::safari;
    if (extensionPoint == "com.apple.FinderSync") return Kind::finder;
    if (extensionPoint == "com.apple.share-services") return Kind::share;
    if (extensionPoint.starts_with("com.apple.quicklook")) return Kind::quickLook;
    if (extensionPoint.starts_with("com.apple.widgetkit")) return Kind::widget;
    if (extensionPoint.starts_with("com.apple.widget")) return Kind::widget;
    return Kind::other;
}

std::vector<MacExtension> parse(std::string_view listing) {
    Parser parser;
    std::size_t start = 0;
    while (true) {
        // The last line needs no line break at its end. An empty listing passes through once as an
        // empty line, which is neither header nor field, and gives an empty result.
        const auto end = listing.find('\n', start);
        const std::string_view line =
            listing.substr(start, end == std::string_view::npos ? end : end - start);
        if (isHeader(line)) {
            parser.header(line);
        } else {
            parser.field(line);
        }
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    parser.close();

    auto extensions = std::move(parser).result();
    // Kinds are ordered by their raw text, not by their place in the enum. Being stable, the sort
    // leaves extensions equal in kind and name in listing order.
    std::ranges::stable_sort(extensions, [](const MacExtension& a, const MacExtension& b) {
        const std::string_view kindA = toRaw(a.kind);
        const std::string_view kindB = toRaw(b.kind);
        if (kindA != kindB) return kindA < kindB;
        return unicode::textLess(unicode::lowercased(a.name), unicode::lowercased(b.name));
    });
    return extensions;
}

std::vector<MacExtension> scanFolders(const std::string& home, const FileSystem& fileSystem,
                                      const std::string& systemRoot) {
    std::vector<MacExtension> found;
    for (const std::string& root : {home, systemRoot}) {
        for (const auto& row : pluginFolders) {
            // With the empty system root this gives "/Library/...", because the slash is added
            // here; a root must not end in one.
            const std::string folder = root + "/" + std::string(row.folder);
            const auto names = fileSystem.listDirectory(folder);
            // A folder that cannot be listed is skipped, since few systems have all of these.
            if (!names) continue;
            const std::string suffix = "." + std::string(row.bundleExtension);
            for (const auto& name : *names) {
                if (!name.ends_with(suffix)) continue;
                // A name that is only the extension has no extension to drop, as with hidden files.
                const std::string stem =
                    name.size() == suffix.size() ? name : name.substr(0, name.size() - suffix.size());
                // Only the display name is repaired. The identifier and path keep the name as
                // listed, so the path still matches the disk.
                found.push_back({name, unicode::repaired(stem), folder + "/" + name, std::nullopt, row.kind,
                                 MacExtension::State::fixed});
            }
        }
    }
    return found;
}

DataFolders DataFolders::forHome(const std::string& home) {
    const char* data = std::getenv("XDG_DATA_HOME");
    // For an empty variable data[0] is the terminator, so unset, empty and relative values all
    // fall back to the home folder.
    return {data != nullptr && data[0] == '/' ? std::string(data) : home + "/.local/share",
            {"/usr/local/share", "/usr/share"}};
}

// A uuid serves both as a tool argument and as a folder name. A leading "-" could be read as an
// option, and "/" is not among the allowed characters, so the name stays a single path component.
bool isValidUuid(std::string_view uuid) {
    if (uuid.empty() || uuid.size() > 200 || uuid.front() == '.' || uuid.front() == '-') return false;
    if (uuid.find("..") != std::string_view::npos) return false;
    // Spelled-out ranges do not depend on the locale, as std::isalnum would.
    return std::ranges::all_of(uuid, [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
               c == '-' || c == '_' || c == '@';
    });
}

std::vector<MacExtension> scanShellExtensions(const DataFolders& data, const RegistryTool& shellTool,
                                              const FileSystem& fileSystem) {
    // The user's folder has to come first, because the first accepted copy of a name hides later
    // ones.
    std::vector<std::string> roots{data.home};
    roots.insert(roots.end(), data.system.begin(), data.system.end());
    std::vector<MacExtension> found;
    std::set<std::string> seen;
    for (const auto& root : roots) {
        const std::string folder = root + "/gnome-shell/extensions";
        const auto names = fileSystem.listDirectory(folder);
        if (!names) continue;
        for (const auto& name : *names) {
            if (!isValidUuid(name) || seen.contains(name)) continue;
            const std::string path = folder + "/" + name;
            const auto bytes = readWholeFile(path + "/metadata.json", maxMetadataBytes);
            if (!bytes) continue;
            const auto parsed = parseBoundedJson(*bytes);
            if (!parsed) continue;
            const nlohmann::json& metadata = *parsed;
            // The order of these tests matters: indexing a constant object with an absent key is
            // undefined, and get<std::string>() throws on another type.
            if (!metadata.is_object() || !metadata.contains("uuid") || !metadata["uuid"].is_string() ||
                metadata["uuid"].get<std::string>() != name) {
                continue;
            }
            // The folder's name is the title unless the metadata has a non-empty string for it.
            std::string title = name;
            if (const auto it = metadata.find("name"); it != metadata.end() && it->is_string() &&
                                                        !it->get<std::string>().empty()) {
                title = unicode::repaired(it->get<std::string>());
            }
            // Marked only once the metadata is accepted, so a user's folder with unreadable
            // metadata does not hide the system's copy.
            seen.insert(name);
            // Starts as `fixed`, which stays the answer if the tool's list cannot be had below.
            found.push_back({name, title, path, std::nullopt, MacExtension::Kind::other,
                             MacExtension::State::fixed, MacExtension::Switcher::shellExtensions});
        }
    }
    // With nothing on disk there is nothing to ask about, so the tool is not started.
    if (found.empty()) return found;

    // Without a running shell the tool cannot say which are enabled, and cannot switch them either.
    if (const auto listed = shellTool.run({"list", "--enabled"});
        listed && !listed->timedOut && listed->exitCode == 0) {
        // Whole lines are compared, so one uuid that begins with another is not mistaken for it.
        std::set<std::string> enabled;
        std::size_t start = 0;
        const std::string& output = listed->output;
        while (start < output.size()) {
            const auto end = output.find('\n', start);
            enabled.insert(output.substr(start, end == std::string::npos ? end : end - start));
            if (end == std::string::npos) break;
            start = end + 1;
        }
        for (auto& extension : found)
            extension.state = enabled.contains(extension.identifier) ? MacExtension::State::on
                                                                     : MacExtension::State::off;
    }
    // Merges the user's and the system's extensions into one order; those with the same title keep
    // the user's first.
    std::ranges::stable_sort(found, [](const MacExtension& a, const MacExtension& b) {
        return unicode::textLess(unicode::lowercased(a.name), unicode::lowercased(b.name));
    });
    return found;
}

std::vector<MacExtension> scanFileManagerFolders(const std::string& dataHome, const FileSystem& fileSystem) {
    std::vector<MacExtension> found;
    for (const auto& row : fileManagerFolders) {
        const std::string folder = dataHome + "/" + std::string(row.folder);
        const auto names = fileSystem.listDirectory(folder);
        if (!names) continue;
        for (const auto& name : *names) {
            // A file named only ".py" is skipped, whereas scanFolders keeps a bundle named only by
            // its extension.
            if (!name.ends_with(row.suffix) || name.size() == row.suffix.size()) continue;
            found.push_back({name, unicode::repaired(name.substr(0, name.size() - row.suffix.size())),
                             folder + "/" + name, std::nullopt, MacExtension::Kind::finder,
                             MacExtension::State::fixed});
        }
    }
    return found;
}

std::vector<MacExtension> scan(const std::string& home, const RegistryTool& tool,
                               const FileSystem& fileSystem) {
    // The temporary shell tool lives until the call returns, so passing it by reference holds.
    return scan(home, tool, fileSystem, SubprocessRegistryTool(std::string(shellExtensionsTool)),
                DataFolders::forHome(home));
}

std::vector<MacExtension> scan(const std::string& home, const RegistryTool& tool, const FileSystem& fileSystem,
                               const RegistryTool& shellTool, const DataFolders& data) {
    // Stays empty when the tool cannot start or runs out of time, and parse then returns nothing
    // for this part.
    std::string listing;
    // A tool killed at its time limit may have printed half a record; nothing of it is trusted.
    if (const auto outcome = tool.run({"-mAvvv"}); outcome && !outcome->timedOut) {
        listing = unicode::repaired(outcome->output);
    }
    auto extensions = parse(listing);
    // All three scans finish, in this order, before the first is appended. Elements of a braced
    // list are constant, so `part` is a copy, and its strings can be moved from.
    for (auto part : {scanShellExtensions(data, shellTool, fileSystem), scanFolders(home, fileSystem),
                      scanFileManagerFolders(data.home, fileSystem)}) {
        extensions.insert(extensions.end(), std::make_move_iterator(part.begin()),
                          std::make_move_iterator(part.end()));
    }
    return extensions;
}

bool setEnabled(const std::string& identifier, bool enabled, const RegistryTool& tool) {
    // Switching on runs the tool with "-e use -i" and the identifier, switching off with "ignore"
    // in place of "use".
    const auto outcome = tool.run({"-e", enabled ? "use" : "ignore", "-i", identifier});
    return outcome && !outcome->timedOut && outcome->exitCode == 0;
}

bool setShellExtensionEnabled(const std::string& uuid, bool enabled, const RegistryTool& shellTool) {
    // Checked again here because a caller can pass any string, not only a uuid that
    // scanShellExtensions accepted.
    if (!isValidUuid(uuid)) return false;
    const auto outcome = shellTool.run({enabled ? "enable" : "disable", uuid});
    return outcome && !outcome->timedOut && outcome->exitCode == 0;
}

// The calls below pass a string, so they reach the overloads that start the default tools. The
// extension itself is not changed, and its `state` stays as scanned until the next scan.
bool setEnabled(const MacExtension& extension, bool enabled) {
    switch (extension.switcher) {
    case MacExtension::Switcher::pluginRegistry: return setEnabled(extension.identifier, enabled);
    case MacExtension::Switcher::shellExtensions: return setShellExtensionEnabled(extension.identifier, enabled);
    }
    // Reached only if the switcher holds a value outside the cases above.
    return false;
}

} // namespace ExtensionScanner

} // namespace sorvane
