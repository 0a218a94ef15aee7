// Diagnostics of one kind are kept up to kShownPerKind and the last kept
// counts the rest; kinds differ by their words, not by their quoted texts
// or numbers; a source with an unknown setting on every line gives a short
// report that still counts every warning.
#include "tools/quire-make/Diagnostics.h"

#include <gtest/gtest.h>

#include "tools/quire-make/Reader.h"

namespace quire::make {
namespace {

std::size_t linesOf(const std::string& s) { return static_cast<std::size_t>(std::count(s.begin(), s.end(), '\n')); }

TEST(Diagnostics, KindsIgnoreQuotedTextsAndNumbers) {
    const struct {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        {"unknown setting \"a\" left out", "unknown setting \"bcd\" left out", true},
        {"the line is 300 characters long", "the line is 1,024 characters long", true},
        {"the line is 300 characters long", "the cell line is 300 characters long", false},
        {"\"x\" is not a cell run", "\"x\" is not a colour", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(diagnosticKind(true, c.a) == diagnosticKind(true, c.b), c.same) << c.a << " / " << c.b;
    }
    EXPECT_NE(diagnosticKind(true, "x"), diagnosticKind(false, "x"));
}

TEST(Diagnostics, OneKindIsCappedWithACountOfTheRest) {
    Diagnostics d;
    d.fileName = "f";
    for (int i = 1; i <= 25; ++i) d.warning({i, 1}, "unknown setting \"k" + std::to_string(i) + "\"");
    d.error({3, 2}, "a different fault");
    EXPECT_EQ(d.warningCount(), 25u);
    EXPECT_TRUE(d.hasErrors());
    const std::string out = d.format();
    EXPECT_EQ(linesOf(out), kShownPerKind + 1) << out;
    EXPECT_NE(out.find("f:3:2: error: a different fault\n"), std::string::npos) << out;
    EXPECT_NE(out.find("f:10:1: warning: unknown setting \"k10\" (and 15 more like it, not shown)\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(out.find("k11"), std::string::npos) << out;
    // Errors left out still make the run fail.
    Diagnostics e;
    for (int i = 0; i < 20; ++i) e.error({i, 1}, "bad");
    EXPECT_TRUE(e.hasErrors());
    EXPECT_EQ(e.items.size(), kShownPerKind);
}

TEST(Diagnostics, ASourceWithAFaultOnEveryLineGivesAShortReport) {
    std::string text = "---\n";
    for (int i = 0; i < 100000; ++i) text += "unknown" + std::to_string(i) + ": x\n";
    text += "---\ntext\n";
    ReadOptions options;
    options.name = "keys.md";
    Diagnostics d;
    d.fileName = "keys.md";
    readSource(text, options, d);
    EXPECT_FALSE(d.hasErrors());
    EXPECT_EQ(d.warningCount(), 100000u);
    const std::string out = d.format();
    EXPECT_EQ(linesOf(out), kShownPerKind) << out.substr(0, 2000);
    EXPECT_NE(out.find("keys.md:11:1: warning: unknown setting \"unknown9\""), std::string::npos) << out;
    EXPECT_NE(out.find("(and 99,990 more like it, not shown)\n"), std::string::npos) << out;
}

}  // namespace
}  // namespace quire::make
