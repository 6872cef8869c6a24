/*
 * Answers, from the files dpkg and apt keep below a given root, which package an application
 * belongs to and what holds that package in place. load reads the package records first, then
 * apt's marks, then indexes who provides what, and last marks the packages of the desktop; each
 * step needs the ones before it. appPackage leads from a desktop entry to a package name, and
 * describe turns such a name into a description with at most one kind of hold. pendingWork and
 * isPresent need no loaded database: they read the status file afresh at each call.
 */
#include "scanning/DebianPackages.hpp"

#include <algorithm>
#include <array>
#include <deque>
#include <iterator>
#include <set>
#include <system_error>

#include "core/FileContents.hpp"
#include "scanning/DesktopEntry.hpp"
#include "scanning/TextLines.hpp"

namespace sorvane {
namespace {

constexpr std::size_t kibibyte = 1024;

// Folders every kind of package puts files in: their names say nothing of whose data a home folder holds.
constexpr std::array<std::string_view, 58> sharedSystemFolders{
    "alternatives", "appdata",     "applications", "apparmor.d",    "apport",      "apt",         "bash-completion",
    "bug",          "cron.d",      "cron.daily",   "dbus-1",        "default",     "doc",         "doc-base",
    "dpkg",         "emacs",       "fish",         "fonts",         "gconf",       "gir-1.0",     "glib-2.0",
    "gnome",        "gnome-shell", "gtk-doc",      "help",          "icons",       "info",        "init",
    "init.d",       "java",        "kservices5",   "ld.so.conf.d",  "lintian",     "locale",      "logrotate.d",
    "man",          "menu",        "metainfo",     "mime",          "mime-info",   "modprobe.d",  "pam.d",
    "perl5",        "pixmaps",     "polkit-1",     "profile.d",     "python3",     "security",    "sounds",
    "sudoers.d",    "sysctl.d",    "systemd",      "themes",        "thumbnailers", "udev",       "X11",
    "xdg",          "zsh"};

// Metapackages that are a desktop although their section does not say so.
constexpr std::array<std::string_view, 12> desktopMetapackages{
    "gnome",    "gnome-core", "kde-full", "kde-plasma-desktop", "kde-standard", "lxde",
    "lxqt",     "xfce4",      "mate-desktop-environment", "mate-desktop-environment-core",
    "cinnamon-desktop-environment", "budgie-desktop"};

// The result is a view into the caller's text and lives no longer than that text.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
    return text;
}

// The fields of each record of a deb822 file ("Name: value", continuation lines begin with a blank), in
// file order; names as written.
template <class Function> void forEachRecord(std::string_view text, Function record) {
    // One map serves all records and is emptied after each, so a callback must copy what it wants
    // to keep.
    std::map<std::string, std::string, std::less<>> fields;
    std::string* last = nullptr;
    const auto flush = [&] {
        if (!fields.empty()) record(fields);
        fields.clear();
        // The pointer leads into the map just cleared, so a continuation line at the start of the
        // next record must not find it.
        last = nullptr;
    };
    forEachLine(text, [&](std::string_view line) {
        // Tested before the continuation case: a line of blanks alone ends the record instead of
        // extending a field.
        if (trimmed(line).empty()) {
            flush();
        } else if (line.front() == ' ' || line.front() == '\t') {
            if (last) last->append(" ").append(trimmed(line));
        } else if (const auto colon = line.find(':'); colon != std::string_view::npos) {
            // A field that appears twice in a record keeps its later value, and continuation lines
            // then extend that one.
            last = &(fields[std::string(line.substr(0, colon))] = std::string(trimmed(line.substr(colon + 1))));
        }
    });
    // The last record need not be followed by an empty line.
    flush();
}

std::string field(const std::map<std::string, std::string, std::less<>>& fields, std::string_view name) {
    const auto found = fields.find(name);
    return found == fields.end() ? std::string() : found->second;
}

// "libfoo:any (>= 1.2) [amd64]" gives "libfoo".
std::string packageName(std::string_view alternative) {
    alternative = trimmed(alternative);
    const auto end = alternative.find_first_of(" (:[<\t");
    return std::string(alternative.substr(0, end));
}

// Splits a dependency field into clauses that must all hold, each a list of alternatives of which
// one is enough: "a | b, c (>= 1)" gives {{a, b}, {c}}. Versions and architectures are dropped, so
// later checks go by name alone. Empty clauses, as after a trailing comma, are left out.
std::vector<std::vector<std::string>> relations(std::string_view text) {
    std::vector<std::vector<std::string>> clauses;
    while (!text.empty()) {
        const auto comma = text.find(',');
        std::string_view clause = text.substr(0, comma);
        std::vector<std::string> alternatives;
        while (!clause.empty()) {
            const auto bar = clause.find('|');
            if (auto name = packageName(clause.substr(0, bar)); !name.empty()) alternatives.push_back(std::move(name));
            // The last alternative has no bar after it. Adding one to npos would wrap to zero,
            // remove nothing and loop for ever; the comma below is treated the same way.
            clause.remove_prefix(bar == std::string_view::npos ? clause.size() : bar + 1);
        }
        if (!alternatives.empty()) clauses.push_back(std::move(alternatives));
        text.remove_prefix(comma == std::string_view::npos ? text.size() : comma + 1);
    }
    return clauses;
}

// dpkg names the lists of multi-arch packages "name:arch".
std::string withoutArchitecture(std::string name) {
    if (const auto colon = name.find(':'); colon != std::string::npos) name.resize(colon);
    return name;
}

// "install ok installed", "hold ok unpacked": the last word is the state of the files.
std::string stateOf(const std::string& statusField) {
    // Without a blank rfind gives npos, and npos + 1 is 0, so the whole field is returned; an
    // empty field stays empty.
    return statusField.substr(statusField.rfind(' ') + 1);
}

// "config-files" is a removed package of which only the configuration is left, so it counts as
// gone.
bool leavesNoFiles(std::string_view state) {
    return state == "not-installed" || state == "config-files";
}

// dpkg names its journal's entries by number alone.
bool journalHoldsEntries(const std::filesystem::path& folder) {
    std::error_code error;
    // A folder that is missing or cannot be opened yields an end iterator, and the answer is then
    // false.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (!name.empty() && std::ranges::all_of(name, [](char c) { return c >= '0' && c <= '9'; })) return true;
    }
    return false;
}

} // namespace

DebianPackages::PendingWork DebianPackages::pendingWork(const std::filesystem::path& root) {
    PendingWork work;
    work.interrupted = journalHoldsEntries(root / "var/lib/dpkg/updates");
    if (const auto status = readWholeFile(root / "var/lib/dpkg/status")) {
        forEachRecord(*status, [&](const auto& fields) {
            const std::string state = stateOf(field(fields, "Status"));
            // What passes is neither settled nor gone, such as "unpacked" or "half-configured". A
            // record without a state is skipped, not reported.
            if (state == "installed" || leavesNoFiles(state) || state.empty()) return;
            work.packages.push_back({field(fields, "Package"), state});
        });
    }
    return work;
}

// None means that the status file could not be read, which is not the same as false. A
// half-installed package counts as present, and with several records of one name a single present
// one is enough.
std::optional<bool> DebianPackages::isPresent(const std::filesystem::path& root, std::string_view name) {
    const auto status = readWholeFile(root / "var/lib/dpkg/status");
    if (!status) return std::nullopt;
    bool present = false;
    forEachRecord(*status, [&](const auto& fields) {
        if (field(fields, "Package") == name && !leavesNoFiles(stateOf(field(fields, "Status")))) present = true;
    });
    return present;
}

DebianPackages DebianPackages::load(const std::filesystem::path& root) {
    DebianPackages database;
    database.root_ = root;
    database.files_ = PackageDatabase::load(root / "var/lib/dpkg/info", root);

    // An unreadable status file leaves the database without packages; load does not report it.
    if (const auto status = readWholeFile(root / "var/lib/dpkg/status")) {
        forEachRecord(*status, [&](const auto& fields) {
            const std::string name = field(fields, "Package");
            const std::string state = stateOf(field(fields, "Status"));
            if (name.empty() || leavesNoFiles(state)) return;
            // A package left unpacked or half-configured still stands on what it depends on, and a removal
            // may take it along: it holds others in place, but is no installed package itself.
            auto& into = state == "installed" ? database.packages_ : database.unsettled_;
            // A package installed for two architectures has two records of one name, and the first
            // is kept. An installed record after an unsettled one is still added, so the name is
            // then in both maps; lookups try packages_ first.
            if (database.packages_.contains(name) || into.contains(name)) return;
            Package package{.name = name};
            package.source = packageName(field(fields, "Source"));
            // dpkg writes the Source field only where the source's name or version differs from
            // the package's.
            if (package.source.empty()) package.source = name;
            package.section = field(fields, "Section");
            package.priority = field(fields, "Priority");
            package.essential = field(fields, "Essential") == "yes";
            // dpkg gives this size in KiB. Reading stops at the first character that is no digit,
            // and an empty field gives 0.
            const std::string size = field(fields, "Installed-Size");
            std::int64_t kib = 0;
            for (const char c : size) {
                // The limit is tested before each digit, so kib ends at no more than 10 * 2^40 +
                // 9, about 1.1e13, and the multiplication by 1024 below still fits in 64 bits.
                if (c < '0' || c > '9' || kib > (std::int64_t{1} << 40)) break;
                kib = kib * 10 + (c - '0');
            }
            package.installedSize = ByteCount{kib * static_cast<std::int64_t>(kibibyte)};
            package.depends = relations(field(fields, "Pre-Depends"));
            // Both kinds of dependency go into one list, because either breaks the package when it
            // is missing. Recommendations stay apart, as only a desktop metapackage's are
            // followed.
            std::ranges::move(relations(field(fields, "Depends")), std::back_inserter(package.depends));
            package.recommends = relations(field(fields, "Recommends"));
            for (const auto& clause : relations(field(fields, "Provides")))
                package.provides.insert(package.provides.end(), clause.begin(), clause.end());
            into.emplace(name, std::move(package));
        });
    }
    if (const auto marks = readWholeFile(root / "var/lib/apt/extended_states")) {
        forEachRecord(*marks, [&](const auto& fields) {
            // Marks are matched by name and only to installed packages. Without the file no
            // package counts as automatic.
            const auto found = database.packages_.find(field(fields, "Package"));
            if (found != database.packages_.end() && field(fields, "Auto-Installed") == "1")
                found->second.automatic = true;
        });
    }
    // Only installed packages are entered as providers, so each name in providers_ is also a key
    // of packages_; findDesktop relies on this.
    for (const auto& [name, package] : database.packages_) {
        for (const auto& provided : package.provides) database.providers_[provided].push_back(name);
    }
    database.findDesktop();
    return database;
}

// The pointer leads into this database and must not outlive it. Null means not installed, which
// includes packages that are merely unsettled.
const DebianPackages::Package* DebianPackages::find(std::string_view name) const {
    const auto found = packages_.find(name);
    return found == packages_.end() ? nullptr : &found->second;
}

// Finds unsettled packages as well; a name in both maps gives the installed record.
const DebianPackages::Package* DebianPackages::findPresent(std::string_view name) const {
    if (const Package* installed = find(name)) return installed;
    const auto found = unsettled_.find(name);
    return found == unsettled_.end() ? nullptr : &found->second;
}

std::set<std::string> DebianPackages::presentOwners(const std::string& path) const {
    // A link's target is read below the root, where the system would find it: "/usr/bin/vim" leads through
    // "/etc/alternatives/vim" to the program of the package that provides it.
    std::filesystem::path at = path;
    std::error_code error;
    // The limit of 16 hops ends a circle of links.
    for (int hops = 0; hops < 16 && std::filesystem::is_symlink(at, error); ++hops) {
        const auto target = std::filesystem::read_symlink(at, error);
        if (error) break;
        // With the root "/srv/x", the absolute target "/etc/alternatives/vim" becomes
        // "/srv/x/etc/alternatives/vim"; a relative target starts from the link's own folder.
        at = (target.is_absolute() ? root_ / target.relative_path() : at.parent_path() / target).lexically_normal();
    }
    const auto folder = std::filesystem::canonical(at.parent_path(), error);
    const auto key = files_.key(error ? at.string() : (folder / at.filename()).string());
    std::set<std::string> owners;
    if (!key) return owners;
    for (const auto& owner : files_.owners(*key)) {
        // The lists "foo:amd64" and "foo:i386" fall together into one "foo". A package whose list
        // is there but whose status record says it is gone is left out.
        if (auto name = withoutArchitecture(owner); findPresent(name)) owners.insert(std::move(name));
    }
    return owners;
}

// Stricter than presentOwners: the path must have exactly one owner, and that one must be fully
// installed. Owners are counted before any is looked up, so a second one makes the answer none
// even if it is not installed.
std::optional<std::string> DebianPackages::owner(const std::string& path) const {
    std::error_code error;
    const auto canonical = std::filesystem::canonical(path, error);
    const auto key = files_.key(error ? path : canonical.string());
    if (!key) return std::nullopt;
    std::set<std::string> owners;
    for (const auto& owner : files_.owners(*key)) owners.insert(withoutArchitecture(owner));
    if (owners.size() != 1 || !find(*owners.begin())) return std::nullopt;
    return *owners.begin();
}

// TryExec goes before the first word of Exec. The answer is a path below the root, or none when
// the entry cannot be read or names no program that can be placed.
std::optional<std::string> DebianPackages::entryProgram(const std::string& entryPath) const {
    const auto entry = DesktopEntry::readFile(entryPath);
    if (!entry) return std::nullopt;
    std::string program = entry->value("TryExec").value_or(std::string());
    if (program.empty()) {
        const auto words = entry->execArguments();
        if (words.empty()) return std::nullopt;
        program = words.front();
    }
    if (program.starts_with('/')) {
        // An entry below a stand-in root may name its program there already.
        if (root_ != "/" && program.starts_with(root_.string() + "/")) return program;
        // The leading slash has to go first: joining an absolute path to root_ would replace the
        // root. With the root "/srv/x", "/usr/bin/vim" gives "/srv/x/usr/bin/vim".
        return (root_ / std::filesystem::path(program).relative_path()).string();
    }
    // A relative path with a slash in it has no folder here to start from.
    if (program.empty() || program.find('/') != std::string::npos) return std::nullopt;
    // Debian's default search path.
    for (const char* folder : {"usr/local/bin", "usr/bin", "bin", "usr/local/games", "usr/games"}) {
        const auto candidate = root_ / folder / program;
        std::error_code error;
        if (std::filesystem::exists(std::filesystem::symlink_status(candidate, error))) return candidate.string();
    }
    return std::nullopt;
}

// If "foo-common" owns the entry, "foo" owns its program and "foo" depends on "foo-common", the
// answer is "foo". Where the program leads to no single other package, the entry's owner stands.
// None is given only when the entry itself does not have exactly one present owner.
std::optional<std::string> DebianPackages::appPackage(const std::string& entryPath) const {
    const auto entryOwners = presentOwners(entryPath);
    if (entryOwners.size() != 1) return std::nullopt;
    const std::string& entryPackage = *entryOwners.begin();
    const auto program = entryProgram(entryPath);
    if (!program) return entryPackage;
    const auto programOwners = presentOwners(*program);
    // presentOwners returns only names that findPresent knows, so the lookup below can be
    // dereferenced without a test.
    if (programOwners.size() != 1 || *programOwners.begin() == entryPackage) return entryPackage;
    // Only a package that stands on the entry's: a shared interpreter or tool the entry merely runs is
    // never the application.
    const Package& candidate = *findPresent(*programOwners.begin());
    const bool dependsOnEntry = std::ranges::any_of(candidate.depends, [&](const std::vector<std::string>& clause) {
        return std::ranges::any_of(clause, [&](const std::string& alternative) { return satisfies(entryPackage, alternative); });
    });
    return dependsOnEntry ? candidate.name : entryPackage;
}

// True when the package bears the wanted name or is installed and provides it. What an unsettled
// package provides is not indexed, so such a package matches by its own name only.
bool DebianPackages::satisfies(const std::string& name, const std::string& alternative) const {
    if (alternative == name) return true;
    const auto providers = providers_.find(alternative);
    return providers != providers_.end() && std::ranges::find(providers->second, name) != providers->second.end();
}

// Finds direct dependents only, unsettled ones included, in the order of their names.
std::vector<std::string> DebianPackages::dependents(const std::string& name) const {
    std::vector<std::string> found;
    std::map<std::string_view, const Package*> present;
    // packages_ comes first and emplace keeps the first entry, so an installed record wins over an
    // unsettled one of the same name.
    for (const auto* set : {&packages_, &unsettled_})
        for (const auto& [other, package] : *set) present.emplace(other, &package);
    for (const auto& [other, record] : present) {
        const Package& package = *record;
        if (other == name) continue;
        // A clause another installed package also satisfies stays satisfied without this one.
        const bool needs = std::ranges::any_of(package.depends, [&](const std::vector<std::string>& clause) {
            const bool mine = std::ranges::any_of(clause, [&](const auto& alt) { return satisfies(name, alt); });
            // A clause this package does not serve cannot break when it goes.
            if (!mine) return false;
            return std::ranges::none_of(clause, [&](const std::string& alternative) {
                // For the clause {a, b} and the name "a", an installed "b" keeps the clause
                // satisfied, so the other package does not need "a". An unsettled "b" does not
                // count.
                if (alternative != name && packages_.contains(alternative)) return true;
                const auto providers = providers_.find(alternative);
                // The package's own provision goes with it, so only another provider helps.
                return providers != providers_.end() &&
                       std::ranges::any_of(providers->second, [&](const std::string& p) { return p != name; });
            });
        });
        if (needs) found.emplace_back(other);
    }
    return found;
}

void DebianPackages::findDesktop() {
    // What a desktop metapackage recommends, and everything it or those depend on: the desktop installed
    // them for itself.
    std::deque<std::pair<std::string, std::string>> queue; // (wanted name, its desktop metapackage)
    for (const auto& [name, package] : packages_) {
        const bool metapackage = name.starts_with("task-") || package.section == "metapackages" ||
                                 package.section == "tasks" ||
                                 std::ranges::find(desktopMetapackages, name) != desktopMetapackages.end();
        if (!metapackage) continue;
        // Every metapackage is entered before the queue is worked off, so each keeps itself as its
        // desktop even when another one depends on it.
        desktopRoot_.emplace(name, name);
        for (const auto* clauses : {&package.depends, &package.recommends})
            for (const auto& clause : *clauses)
                for (const auto& alternative : clause) queue.emplace_back(alternative, name);
    }
    while (!queue.empty()) {
        // The pair is copied, not referenced, because pop_front destroys the element.
        const auto [wanted, desktop] = queue.front();
        queue.pop_front();
        std::vector<std::string> reached;
        // A wanted name may be a real package, a provided name or both. Names that nothing
        // installed answers to reach nothing and are dropped.
        if (packages_.contains(wanted)) reached.push_back(wanted);
        if (const auto providers = providers_.find(wanted); providers != providers_.end())
            reached.insert(reached.end(), providers->second.begin(), providers->second.end());
        for (const auto& name : reached) {
            // A package already entered is not followed again, which ends circular dependencies
            // and leaves it with the desktop that reached it first.
            if (!desktopRoot_.emplace(name, desktop).second) continue;
            // Only dependencies are followed from here on; recommendations count for the
            // metapackage itself alone.
            for (const auto& clause : packages_.at(name).depends)
                for (const auto& alternative : clause) queue.emplace_back(alternative, desktop);
        }
    }
}

// Gathers other names under which the package's data may be found: its source's name and the
// folders of its own below "/usr/share" and "/etc".
std::vector<std::string> DebianPackages::relatedNames(const Package& package) const {
    std::vector<std::string> names;
    const auto add = [&](std::string name) {
        // Names under three characters are dropped, as are the package's own name and repeats.
        if (name.size() >= 3 && name != package.name && std::ranges::find(names, name) == names.end())
            names.push_back(std::move(name));
    };
    add(package.source);
    for (const auto& list : files_.packages()) {
        // A package can have several lists, one for each architecture, and all of them are read.
        if (withoutArchitecture(list) != package.name) continue;
        const auto contents = readWholeFile(root_ / "var/lib/dpkg/info" / (list + ".list"));
        if (!contents) continue;
        forEachLine(*contents, [&](std::string_view line) {
            // A folder of its own holds something: "/usr/share/mozilla/…" gives "mozilla".
            for (const std::string_view top : {"/usr/share/", "/etc/"}) {
                if (!line.starts_with(top)) continue;
                const std::string_view rest = line.substr(top.size());
                const auto slash = rest.find('/');
                // A line such as "/usr/share/mozilla", with nothing after the name, could be a
                // plain file and is passed over.
                if (slash == std::string_view::npos || slash == 0) continue;
                const std::string_view folder = rest.substr(0, slash);
                // Hidden folders and those that many packages share would tie unrelated data to
                // this package.
                if (folder.starts_with('.') || std::ranges::find(sharedSystemFolders, folder) != sharedSystemFolders.end())
                    continue;
                add(std::string(folder));
            }
        });
    }
    return names;
}

std::optional<AppPackage> DebianPackages::describe(const std::string& name) const {
    const Package* package = findPresent(name);
    if (!package) return std::nullopt;
    AppPackage app{.name = name};
    app.relatedNames = relatedNames(*package);
    using Hold = AppPackage::Hold;
    // The first case that fits wins, so an essential package that is not fully installed is
    // reported as unfinished. dependents comes last because it goes through every package. If no
    // case fits, the hold keeps its default.
    if (!find(name)) {
        app.hold = Hold::unfinished;
    } else if (package->essential) {
        app.hold = Hold::essential;
    } else if (package->priority == "required" || package->priority == "important") {
        app.hold = Hold::priority;
    } else if (const auto desktop = desktopRoot_.find(name); desktop != desktopRoot_.end()) {
        app.hold = Hold::desktop;
        // A desktop metapackage names itself here, since findDesktop enters it as its own root.
        app.holders = {desktop->second};
    } else if (package->automatic) {
        app.hold = Hold::automatic;
    } else if (auto needing = dependents(name); !needing.empty()) {
        app.hold = Hold::neededBy;
        app.holders = std::move(needing);
    }
    return app;
}

} // namespace sorvane
