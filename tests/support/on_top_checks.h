#pragma once
// The checks of a setup-ending warning's z-order, for the tests that show one.
#include <gtest/gtest.h>
#include <cstdlib>
#include <string>
#include "support/standin_windows.h"

namespace qxtest {

// expected: 1 the stand-in stays topmost, 0 it left the band, -1 none open.
inline void ExpectStandIn(const CStandInSeen& s, int expected, const RECT& made, const char* name, const char* what)
{
    if (expected < 0) {
        EXPECT_FALSE(s.present) << what << ": " << name << " open";
        return;
    }
    ASSERT_TRUE(s.present) << what << ": no " << name;
    EXPECT_EQ(s.topmost, expected == 1) << what << ": " << name << (s.topmost ? " still topmost" : " left the band");
    EXPECT_TRUE(SameRect(s.rect, made)) << what << ": " << name << " moved or resized to " << s.rect.left << ","
                                        << s.rect.top << "," << s.rect.right << "," << s.rect.bottom;
}

// The box asked for the topmost band and the front (the style its call
// carried, box_style_recorder.cpp), is in front, and each window is as
// expected. Wine keeps such a box out of the topmost band: that is not read.
inline void ExpectOnTop(const CZOrderSeen& z, const std::string& style, int inst, int uninst, const char* what)
{
    const unsigned long asked = strtoul(style.c_str(), nullptr, 16);  // 0 when none was recorded
    EXPECT_EQ(asked & (MB_TOPMOST | MB_SETFOREGROUND), unsigned(MB_TOPMOST | MB_SETFOREGROUND))
        << what << ": the box's style " << style;
    EXPECT_EQ(asked & (MB_TYPEMASK | MB_ICONMASK), unsigned(MB_OK)) << what << ": one OK button, no icon: " << style;
    EXPECT_TRUE(z.boxForeground) << what << ": the box is not the foreground window";
    ExpectStandIn(z.inst, inst, INST_STANDIN_RECT, "installer window", what);
    ExpectStandIn(z.uninst, uninst, UNINST_STANDIN_RECT, "uninstaller window", what);
}

}  // namespace qxtest
