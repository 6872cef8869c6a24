#pragma once

// The fake home every test of this program shares, laid out like a desktop user's, and the applications
// the program sees in it.

#include <string>

#include "scanning/AppInventory.hpp"

namespace sorvane::testing {

// The home folder, its "~/.config" and its "~/.local/share".
std::string runningHome();
std::string configHome();
std::string dataHome();
// The machine's side: a Debian package state, and a package's entry and program below a root of its own.
std::string systemRoot();
// The desktop entry of the calculator the machine's package manager installed.
std::string calculator();

// Lays the home as every test starts on it, putting back what an earlier test took or changed: the user's
// folders with documents, downloads, photos, music and videos; a browser's cache, thumbnails and a Trash
// with an item; three home applications, one program built in a source tree with its settings, and a
// packaged calculator. What the tests add themselves stays.
void layHome();

// The applications of the home and its system root only, never those of the machine running the tests.
AppInventory homeApplications();

} // namespace sorvane::testing
