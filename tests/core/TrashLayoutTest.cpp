/*
 * Checks that recordOf and itemOf map a trashed item in files to its .trashinfo record in info and
 * back, and return nullopt for paths that do not fit.
 */
#include <gtest/gtest.h>
#include <optional>
#include <string>

#include "core/TrashLayout.hpp"

namespace sorvane {
namespace {

TEST(TrashLayout, AnItemAndItsRecordNameEachOther) {
    struct Case {
        const char* item;
        std::optional<std::string> record;
    };
    // The name is kept whole, dots and spaces included, with the suffix added after it. /files/x
    // has no trash directory above files, and /t/files/ has no item name.
    const Case cases[] = {
        {"/home/ana/.local/share/Trash/files/notes.txt", "/home/ana/.local/share/Trash/info/notes.txt.trashinfo"},
        {"/media/ana/USB/.Trash-1000/files/a b.2", "/media/ana/USB/.Trash-1000/info/a b.2.trashinfo"},
        {"/home/ana/.local/share/Trash/files/.hidden", "/home/ana/.local/share/Trash/info/.hidden.trashinfo"},
        {"/home/ana/.local/share/Trash/files/dir/inner", std::nullopt}, // inside an item, not one
        {"/home/ana/files.txt", std::nullopt},
        {"/files/x", std::nullopt},
        {"/t/files/", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TrashLayout::recordOf(c.item), c.record) << c.item;
        if (c.record) {
            EXPECT_EQ(TrashLayout::itemOf(*c.record), c.item) << *c.record;
        }
    }
    // In order: no name before the suffix, no suffix, the wrong directory, and one level too deep.
    for (const char* notRecord : {"/t/info/.trashinfo", "/t/info/a.txt", "/t/files/a.trashinfo", "/t/info/d/a.trashinfo"})
        EXPECT_EQ(TrashLayout::itemOf(notRecord), std::nullopt) << notRecord;
}

} // namespace
} // namespace sorvane
