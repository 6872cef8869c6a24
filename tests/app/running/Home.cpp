/*
 * Fills the folder at runningHome() with sample files and builds an inventory that looks at the
 * same paths. Documents, pictures and dot folders go through the put helpers, which write a file
 * when it is absent or unfit and then renew its dates, so a repeated call costs little. The Trash
 * and the applications are instead cleared or overwritten on every call, because what lies beside
 * them matters too. Ages are given in days before now, so they stay the same whenever the tests
 * run. The packaged calculator lies under systemRoot(), inside the same home, and
 * homeApplications() passes that root on.
 */
#include "tests/app/running/Home.hpp"

#include <chrono>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <unistd.h>
#include <sys/stat.h>

#include <QCryptographicHash>
#include <QImage>
#include <QString>
#include <QUrl>

#include "scanning/DesktopApplications.hpp"
#include "tests/support/Scene.hpp"

namespace sorvane::testing {

namespace fs = std::filesystem;

std::string configHome() {
    return runningHome() + "/.config";
}
std::string dataHome() {
    return runningHome() + "/.local/share";
}
std::string systemRoot() {
    return runningHome() + "/system";
}
std::string calculator() {
    return systemRoot() + "/usr/share/applications/org.gnome.Calculator.desktop";
}

namespace {

using Clock = std::chrono::system_clock;

// Creates the parent folders first, as an output stream does not make them, and replaces old
// content whole. Handing the path back lets callers set permissions on it or name it in a desktop
// entry.
std::string write(const std::string& path, const std::string& content) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
    return path;
}

// Last read and changed `days` ago.
void dated(const std::string& path, int days) {
    // Days are plain spans of 24 hours back from now, not calendar days.
    const auto when = Clock::to_time_t(Clock::now() - std::chrono::hours(24) * days);
    // utimensat takes the access time first and the modification time second; both get the same
    // moment.
    const timespec times[2] = {{when, 0}, {when, 0}};
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

// Whether a file of the home must be written again: a test took or changed it.
bool missing(const std::string& path, std::size_t size) {
    // With an error code, file_size reports an absent file instead of throwing, so absence simply
    // counts as missing. Otherwise the size alone decides; the content is not read.
    std::error_code error;
    return fs::file_size(path, error) != size || error;
}

// The date is set even when the file was kept: the age counts from now, and reading the file in a
// test may have moved its access time.
void put(const std::string& relative, const std::string& content, int days) {
    const std::string path = runningHome() + "/" + relative;
    if (missing(path, content.size())) write(path, content);
    dated(path, days);
}

// A file of its kind by its signature, the rest noise fixed by its name: no two files of the home are
// alike, so none is a duplicate of another's or of a test's own.
void putBinary(const std::string& relative, std::string_view signature, std::size_t size, int days) {
    const std::string path = runningHome() + "/" + relative;
    if (missing(path, size)) {
        // The relative path is the seed, so the same name gives the same bytes on every run, and
        // two names with the same signature and size still differ.
        std::seed_seq seed(relative.begin(), relative.end());
        std::mt19937 random(seed);
        // The signature counts towards the size: 38'000 bytes with a 4-byte signature get 37'996
        // bytes of noise. Building from the view also keeps any zero bytes in it.
        std::string content(signature);
        content.reserve(size);
        while (content.size() < size) content.push_back(static_cast<char>(random() & 0xff));
        write(path, content);
    }
    dated(path, days);
}

// A large file of its kind by its signature, the rest allocated on disk rather than written: the space it
// takes is what the large-file list counts, and writing it would only slow every test.
void putAllocated(const std::string& relative, std::string_view signature, std::size_t size, int days) {
    const std::string path = runningHome() + "/" + relative;
    if (missing(path, size)) {
        // Leaves the file at the length of its signature; the allocation below then extends it to
        // the full size, and the added part reads as zeros.
        write(path, std::string(signature));
        // Opened without O_TRUNC, so the signature just written stays. If opening fails, the file
        // keeps its short length and the next call finds it missing again.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd >= 0) {
            (void)::posix_fallocate(fd, 0, static_cast<off_t>(size));
            ::close(fd);
        }
    }
    dated(path, days);
}

// A picture and the desktop's thumbnail of it (a PNG named after the picture's URI), drawn only when
// either is missing.
void putPicture(const std::string& relative, const std::function<QImage()>& draw, const char* format,
                int days) {
    const std::string path = runningHome() + "/" + relative;
    // The thumbnail's name is a hash of this exact text, so the encoding matters: "Coast 01.jpg"
    // must enter it as "Coast%2001.jpg", or the desktop's lookup would arrive at another name.
    const QByteArray uri = QUrl::fromLocalFile(QString::fromStdString(path)).toEncoded();
    const std::string thumbnail =
        runningHome() + "/.cache/thumbnails/normal/" +
        QCryptographicHash::hash(uri, QCryptographicHash::Md5).toHex().toStdString() + ".png";
    // Existence decides here, since the encoded size is not known before drawing. If one of the
    // pair is gone, both are saved again from the same image.
    if (!fs::exists(path) || !fs::exists(thumbnail)) {
        const QImage image = draw();
        fs::create_directories(fs::path(path).parent_path());
        fs::create_directories(fs::path(thumbnail).parent_path());
        image.save(QString::fromStdString(path), format, 90);
        // The longer side becomes 128: a 1600 by 1200 photo gives 128 by 96, a 1200 by 1600 one
        // gives 96 by 128.
        image.scaled(128, 128, Qt::KeepAspectRatio, Qt::SmoothTransformation)
            .save(QString::fromStdString(thumbnail), "PNG");
    }
    dated(path, days);
    dated(thumbnail, 20);
}

void layDocuments() {
    putBinary("Documents/Budget 2026.ods", "PK\x03\x04", 38'000, 12);
    putBinary("Documents/Tax return 2025.pdf", "%PDF-1.7\n", 186'000, 40);
    putBinary("Documents/Letters/To the landlord.odt", "PK\x03\x04", 21'000, 95);
    put("Documents/Recipes/bread.txt",
        "500 g flour\n350 g water\n10 g salt\n4 g yeast\n\nFold twice, rest overnight.\n", 200);
    put("Documents/notes.md",
        "# Week\n\n- call the bank about the card\n- renew the library books\n- back up photos\n", 3);
    put("Desktop/todo.txt", "buy stamps\nwater the plants\n", 1);
    // These two stay empty, but the user-dirs.dirs laid later names them, so they have to exist.
    fs::create_directories(runningHome() + "/Public");
    fs::create_directories(runningHome() + "/Templates");

    // An installer and an archive from weeks ago, and this week's boarding pass.
    putBinary("Downloads/inkwell_3.2.0_amd64.deb", "!<arch>\ndebian-binary   ", 640'000, 62);
    putBinary("Downloads/holiday-photos-2025.zip", "PK\x03\x04", 420'000, 48);
    putBinary("Downloads/boarding-pass.pdf", "%PDF-1.5\n", 95'000, 2);

    // The length is given because the signature holds a zero byte; taken as a plain literal it
    // would end after "OggS", 4 bytes instead of 6.
    putBinary("Music/Field Recordings/Harbour at dawn.ogg", std::string_view("OggS\0\x02", 6), 720'000, 300);
    putBinary("Music/Field Recordings/Rain on tin.ogg", std::string_view("OggS\0\x02", 6), 510'000, 300);
    put("Music/Field Recordings/recordings.m3u", "Harbour at dawn.ogg\nRain on tin.ogg\n", 300);
    putBinary("Videos/Birthday candles.webm", "\x1a\x45\xdf\xa3", 980'000, 120);
    // Split in two because a hex escape takes every hex digit that follows: in one literal, the
    // "f" of "ftypisom" would join \x20. The length, 4 + 8 = 12, keeps the leading zero bytes.
    constexpr std::string_view mp4("\0\0\0\x20"
                                   "ftypisom",
                                   12);
    putBinary("Videos/Screencasts/printer setup.mp4", mp4, 640'000, 30);
    // The one large file, untouched for over a year.
    putAllocated("Videos/Summer 2024 (full camera roll).mkv", "\x1a\x45\xdf\xa3", 180'000'000, 420);
}

void layPictures() {
    struct Photo {
        const char* path;
        std::uint32_t seed;
        int width;
        int height;
        int days;
    };
    const Photo photos[] = {
        {"Pictures/2025/Coast 01.jpg", 501, 1600, 1200, 150},
        {"Pictures/2025/Coast 02.jpg", 502, 1600, 1200, 150},
        {"Pictures/2025/Garden party.jpg", 503, 1600, 1200, 110},
        {"Pictures/Family/Grandma at 80.jpg", 504, 1200, 1600, 400},
    };
    // The lambda may hold the photo by reference, as putPicture() calls it before returning, and
    // only if it has to draw.
    for (const Photo& photo : photos)
        putPicture(
            photo.path, [&] { return scene(photo.seed, photo.width, photo.height); }, "JPEG", photo.days);
    putPicture(
        "Pictures/Screenshots/Screenshot from 2026-11-03 10-22-41.png",
        [] { return plainScene(505, 640, 400); }, "PNG", 44);
}

void layDotFolders() {
    const std::string home = runningHome();
    const std::string profile = ".cache/mozilla/firefox/k3x9w2ab.default-esr/cache2/";
    putBinary(profile + "index", std::string_view("\0\0\0\x0b", 4), 4'096, 1);
    // The index in this list gives both the name and the age: entry 0 is dated now, entry 7 seven
    // days ago. Together they take 288'000 bytes.
    const std::size_t entries[] = {88'000, 61'000, 45'000, 33'000, 24'000, 17'000, 12'000, 8'000};
    for (std::size_t i = 0; i < std::size(entries); ++i) {
        // The name is the SHA-1 of the index written as decimal text, in 40 upper-case hex digits,
        // so it is the same on every run and a kept entry is found again.
        const std::string name =
            QCryptographicHash::hash(QByteArray::number(static_cast<int>(i)), QCryptographicHash::Sha1)
                .toHex()
                .toUpper()
                .toStdString();
        putBinary(profile + "entries/" + name, "", entries[i], static_cast<int>(i));
    }
    putBinary(".cache/fontconfig/4c599c202bc5c08e2d34565a40eac3b2-le64.cache-8", "\x04\xfc\x02\xfc", 24'000,
              30);

    put(".config/user-dirs.dirs", R"(XDG_DESKTOP_DIR="$HOME/Desktop"
XDG_DOWNLOAD_DIR="$HOME/Downloads"
XDG_TEMPLATES_DIR="$HOME/Templates"
XDG_PUBLICSHARE_DIR="$HOME/Public"
XDG_DOCUMENTS_DIR="$HOME/Documents"
XDG_MUSIC_DIR="$HOME/Music"
XDG_PICTURES_DIR="$HOME/Pictures"
XDG_VIDEOS_DIR="$HOME/Videos"
)",
        400);
    // One encoded file URI to a line, built from the actual home path because this file, unlike
    // user-dirs.dirs, does not expand $HOME.
    put(".config/gtk-3.0/bookmarks",
        QUrl::fromLocalFile(QString::fromStdString(home + "/Documents")).toEncoded().toStdString() + "\n" +
            QUrl::fromLocalFile(QString::fromStdString(home + "/Music")).toEncoded().toStdString() + "\n",
        90);
    put(".bashrc", "# ~/.bashrc\n[ -z \"$PS1\" ] && return\nHISTCONTROL=ignoreboth\nalias ll='ls -l'\n", 400);
    put(".profile",
        "# ~/.profile\nif [ -d \"$HOME/.local/bin\" ]; then PATH=\"$HOME/.local/bin:$PATH\"; fi\n", 400);

    // A letter the user trashed last week, alone there: what earlier tests trashed is gone.
    fs::remove_all(dataHome() + "/Trash");
    putBinary(".local/share/Trash/files/old draft.odt", "PK\x03\x04", 14'000, 9);
    // The same nine days as the trashed file's own date, so the record and the file agree. The
    // Trash format wants this in local time without a zone.
    const auto trashed = Clock::to_time_t(Clock::now() - std::chrono::hours(24) * 9);
    std::tm local{};
    ::localtime_r(&trashed, &local);
    // The text takes 19 characters and its end mark, as in "2026-11-03T10:22:41", so 32 is ample.
    char date[32];
    std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
    // A trashed item is a pair: this name must be the one under files/ plus ".trashinfo", or the
    // two no longer belong together.
    const std::string info = ".local/share/Trash/info/old draft.odt.trashinfo";
    // The path is percent-encoded except for its slashes, so it ends in
    // "/Documents/old%20draft.odt".
    write(home + "/" + info,
          "[Trash Info]\nPath=" +
              QUrl::toPercentEncoding(QString::fromStdString(home + "/Documents/old draft.odt"), "/")
                  .toStdString() +
              "\nDeletionDate=" + date + "\n");
}

// An AppImage in the home folder launched by the user's own desktop entry; last opened `daysAgo` days ago.
void appImage(const std::string& name, const std::string& id, std::size_t size, int daysAgo,
              const std::string& chineseName = {}) {
    // `size` is the padding after the 4-byte ELF mark, so 40'000 gives a file of 40'004 bytes. The
    // mark is split because "\x7fE" would be read as one escape.
    const std::string program =
        write(runningHome() + "/Applications/" + name + ".AppImage", std::string("\x7f"
                                                                                 "ELF",
                                                                                 4) +
                                                                         std::string(size, 'x'));
    fs::permissions(program, fs::perms::owner_all);
    const auto used = Clock::now() - std::chrono::hours(24) * daysAgo;
    // Only the access time moves back; UTIME_OMIT leaves the modification time at the moment of
    // writing. The age of last use can thus be read from the access time alone.
    const timespec times[2] = {{Clock::to_time_t(used), 0}, {0, UTIME_OMIT}};
    ::utimensat(AT_FDCWD, program.c_str(), times, 0);
    // The program is quoted in Exec because a name may hold a space, as "Lantern Viewer" does. The
    // Chinese name line is left out when none is given.
    write(dataHome() + "/applications/" + id + ".desktop",
          "[Desktop Entry]\nType=Application\nName=" + name + "\n" +
              (chineseName.empty() ? "" : "Name[zh_CN]=" + chineseName + "\n") + "Exec=\"" + program + "\" %U\n");
}

// Laid anew whole: the uninstaller's tests remove some of them or change what lies beside them.
void layApplications() {
    // Whole folders go, along with anything a test put in them. Of these, quillpad-old is not laid
    // again below, so it is absent at the start of each test.
    for (const char* changed : {"/.cache/quillpad-app", "/.cache/quillpad-old", "/.config/Quillpad",
                                "/.config/quillpad-app", "/projects", "/.config/mytool", "/.cache/mytool"})
        fs::remove_all(runningHome() + changed);
    appImage("Quillpad", "quillpad-app", 40'000, 3, "羽毛笔记");
    appImage("Lantern Viewer", "lantern-viewer", 90'000, 500);
    appImage("Pebble", "pebble", 12'000, 20);
    // One settings folder is named after the entry's id and, two lines on, another after the
    // display name; they are separate folders where case counts.
    write(configHome() + "/quillpad-app/settings.ini", std::string(300, 's'));
    write(runningHome() + "/.cache/quillpad-app/blob", std::string(5000, 'b'));
    write(configHome() + "/Quillpad/notes", "mine");
    // Its own start at log-in, named otherwise: it goes with it.
    write(configHome() + "/autostart/quillpad-tray.desktop",
          "[Desktop Entry]\nType=Application\nName=Quillpad tray\nName[zh_CN]=羽毛笔记托盘\nExec=\"" + runningHome() +
              "/Applications/Quillpad.AppImage\" --tray\n");

    // A program the user built inside a source tree, among the user's other work and the desktop's own
    // settings: its folder, named for it, holds a version-control folder and goes nowhere.
    const std::string built = write(runningHome() + "/projects/mytool/build/mytool", "#!/bin/sh\nexit 0\n");
    fs::permissions(built, fs::perms::owner_all);
    dated(built, 2);
    write(runningHome() + "/projects/mytool/.git/HEAD", "ref: refs/heads/main\n");
    write(runningHome() + "/projects/mytool/main.c", "int main(void) { return 0; }\n");
    write(runningHome() + "/projects/thesis.tex", "\\documentclass{article}\n");
    // The entry starts the program straight from its build folder, which ties the application to
    // the source tree around it.
    write(dataHome() + "/applications/mytool.desktop",
          "[Desktop Entry]\nType=Application\nName=mytool\nExec=" + built + "\n");
    write(configHome() + "/mytool/config.toml", "x = 1\n");
    write(runningHome() + "/.cache/mytool/index", std::string(2000, 'i'));
    write(configHome() + "/dconf/user", "desktop settings");
    write(configHome() + "/mimeapps.list", "[Default Applications]\n");

    // A calculator apt installed for the desktop.
    write(systemRoot() + "/var/lib/dpkg/status", "Package: gnome-calculator\nStatus: install ok "
                                                 "installed\nPriority: optional\nInstalled-Size: 8911\n");
    write(systemRoot() + "/var/lib/apt/extended_states", "Package: gnome-calculator\nAuto-Installed: 1\n");
    // The package's list names paths as seen from "/", while the files themselves lie below
    // systemRoot(). The two meet through the packageRoot set in homeApplications().
    write(systemRoot() + "/var/lib/dpkg/info/gnome-calculator.list",
          "/.\n/usr/bin/gnome-calculator\n/usr/share/applications/org.gnome.Calculator.desktop\n");
    const std::string program = write(systemRoot() + "/usr/bin/gnome-calculator", "#!/bin/sh\n");
    fs::permissions(program, fs::perms::owner_all);
    dated(program, 6);
    write(calculator(), "[Desktop Entry]\nType=Application\nName=Calculator\nExec=" + program + "\n");
}

} // namespace

// The four steps write to separate paths, so none relies on another having run first. A new step
// must keep clear of the folders that layDotFolders() and layApplications() remove.
void layHome() {
    layDocuments();
    layPictures();
    layDotFolders();
    layApplications();
}

AppInventory homeApplications() {
    AppInventory inventory(runningHome(), std::vector<std::string>{runningHome() + "/Applications"},
                           DesktopApplications{runningHome(),
                                               dataHome(),
                                               {systemRoot() + "/usr/share"},
                                               {systemRoot() + "/usr/bin"},
                                               configHome()});
    // Points at the same tree as the usr/share and usr/bin folders passed above, so the package
    // records and the desktop entries describe one machine.
    inventory.packageRoot = systemRoot();
    return inventory;
}

} // namespace sorvane::testing
