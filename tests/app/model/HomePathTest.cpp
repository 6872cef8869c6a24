#include "app/model/HomePath.hpp"

#include <gtest/gtest.h>

namespace sorvane {
namespace {

TEST(HomePathTest, OnlyALeadingHomeFolderBecomesTilde) {
    struct Case {
        const char* path;
        const char* home;
        const char* shown;
    };
    const Case cases[] = {
        {"/home/ann", "/home/ann", "~"},
        {"/home/ann/", "/home/ann", "~/"},
        {"/home/ann/x", "/home/ann", "~/x"},
        {"/home/ann/Library/Caches/x", "/home/ann", "~/Library/Caches/x"},
        // Another user whose name starts with the same letters.
        {"/home/anna/x", "/home/ann", "/home/anna/x"},
        // The home folder's path inside another tree.
        {"/srv/home/ann/x", "/home/ann", "/srv/home/ann/x"},
        {"/mnt/backup/home/ann", "/home/ann", "/mnt/backup/home/ann"},
        // Only the leading one is replaced.
        {"/home/ann/home/ann/x", "/home/ann", "~/home/ann/x"},
        {"/home", "/home/ann", "/home"},
        {"relative/home/ann", "/home/ann", "relative/home/ann"},
        {"/home/ann/x", "/home/ann/", "~/x"},
        {"/home/ann/x", "", "/home/ann/x"},
        {"/", "/", "~"},
        {"/etc", "/", "/etc"},
        {"/home/änn/ü", "/home/änn", "~/ü"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(abbreviateHome(c.path, c.home), c.shown) << c.path << " with home " << c.home;
    }
}

} // namespace
} // namespace sorvane
