#include <gtest/gtest.h>

#include "scanning/KeyFile.hpp"

namespace sorvane {
namespace {

using Syntax = KeyFile::Syntax;

// A unit is read as systemd reads it; a desktop entry knows no continued lines. Both merge a group written
// twice.
TEST(KeyFileTest, ReadsLinesAsEachFormatsOwnReaderDoes) {
    struct Case {
        std::string text;
        Syntax syntax;
        std::vector<std::string> values; // of "[S] K"
    };
    const std::vector<Case> cases{
        {"[S]\nK=a \\\n  b\\\n c\n", Syntax::systemdUnit, {"a    b  c"}},
        {"[S]\nK=a\\\n# note \\\n; note\n b\nK=c\n", Syntax::systemdUnit, {"a  b", "c"}},
        {"[S]\nK=a\\\\\nK=b\n", Syntax::systemdUnit, {"a\\\\", "b"}},
        {"[S]\nK=a\\\\\\\nb\n", Syntax::systemdUnit, {"a\\\\ b"}},
        {"[S]\r\nK=a \\\r\n b\r\n", Syntax::systemdUnit, {"a   b"}},
        {"\xEF\xBB\xBF[S]\nK=a\n", Syntax::systemdUnit, {"a"}},
        // A continued line that runs into a header takes it in; one at the end of the file still counts.
        {"[S]\nK=a\\\n[T]\nK=b\\", Syntax::systemdUnit, {"a [T]", "b"}},
        {"[S]\n#K=x\\\nK=a\n", Syntax::systemdUnit, {"a"}},
        {"[S]\nK=a\n[T]\nK=x\n[S]\nK=b\n", Syntax::systemdUnit, {"a", "b"}},
        {"[S]\nK=a\n[T]\nK=x\n[S]\nK=b\n", Syntax::desktopEntry, {"a", "b"}},
        {"[S]\nK=a\\\nK=b\n", Syntax::desktopEntry, {"a\\", "b"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KeyFile::parse(c.text, c.syntax).values("S", "K"), c.values) << c.text;
}

} // namespace
} // namespace sorvane
