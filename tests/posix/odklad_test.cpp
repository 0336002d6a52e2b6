// SPDX-License-Identifier: MIT
// World games kept for later: where, readable by whom, and never into a
// folder someone else could take them from.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "posix/odklad.h"
#include "tests/spolocne/hrac.h"

TEST(Odklad, TheFolderIsTheStateHomesOrTheHomes) {
    const struct {
        const char *domov, *stav, *cesta;
    } pripady[] = {
        {"/h", "", "/h/.local/state/vandrola"},
        {"/h", "/s", "/s/vandrola"},
        {"/h", "s", "/h/.local/state/vandrola"}, // a relative one is ignored
        {"", "", ""},
        {"h", "", ""},
    };
    for (const auto &p : pripady) EXPECT_EQ(priecinok_odkladu(p.domov, p.stav), p.cesta) << p.domov;
}

TEST(Odklad, AGameIsKeptForItsPlayerAloneAndNeverInAFolderOthersMayChange) {
    Adresar dir;
    const char *domov = std::getenv("HOME");
    const std::string stary = domov ? domov : "";
    setenv("HOME", dir.cesta.c_str(), 1);
    unsetenv("XDG_STATE_HOME");
    const Odklad o = odklad();
    std::string e;
    const std::string a = o.uloz("hra\nl ab\n", e), b = o.uloz("ina\n", e);
    EXPECT_EQ(e, "");
    const std::string kde = dir.cesta + "/.local/state/vandrola/";
    EXPECT_TRUE(a.starts_with(kde + "svet-")) << a;
    EXPECT_NE(a, b); // two in one second, each its own
    EXPECT_EQ(obsah(a), "hra\nl ab\n");
    struct stat st;
    ASSERT_EQ(stat(a.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    ASSERT_EQ(stat(kde.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    o.zmaz(a);
    EXPECT_EQ(obsah(a), "<none>");

    ASSERT_EQ(chmod(kde.c_str(), 0777), 0);
    EXPECT_EQ(o.uloz("hra\n", e), "");
    EXPECT_EQ(e, kde.substr(0, kde.size() - 1) + ": not a folder of the player's own");
    setenv("HOME", "relative", 1);
    EXPECT_EQ(o.uloz("hra\n", e), "");
    EXPECT_EQ(e, "no HOME to keep it in");
    setenv("HOME", stary.c_str(), 1);
}
