// velqar-host's window size apart from X: which configure events echo the sizes the plug-in asked for
// and which are resizes of the user's, for every order in which the X server may report them.

#include "tools/velqar-host/WindowSize.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using vhost::WindowSize;

struct Size {
    int w, h;
};

TEST(WindowSize, ConfigureEventsThatEchoRequestsAreNoResizesOfTheUsers) {
    // One step: the plug-in asks for a size, or a configure event reports one.
    struct Step {
        bool ask;
        Size size;
        bool userResize = false; // for an event: taken as the user's resize
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        Size final;
    };
    const Size a{700, 500}, b{800, 600}, c{900, 700}, other{710, 505};
    const Case cases[] = {
        {"two quick requests, both echoed in order",
         {{true, a}, {true, b}, {false, a, false}, {false, b, false}, {false, c, true}},
         c},
        {"the older request is answered by the newer one's echo",
         {{true, a}, {true, b}, {false, b, false}, {false, a, true}},
         a},
        {"the window manager gives another size: the request is forgotten, the user may then take it",
         {{true, a}, {false, other, true}, {false, a, true}},
         a},
        {"the window manager refuses: it reports the size unchanged",
         {{true, a}, {false, Size{640, 480}, true}, {false, a, true}},
         a},
        {"the user resizes between the server's handling of two requests",
         {{true, a}, {true, b}, {false, a, false}, {false, c, true}, {false, b, true}},
         b},
        {"the user resizes before the server handles the requests",
         {{true, a}, {true, b}, {false, c, true}, {false, a, true}, {false, b, true}},
         b},
        {"a size asked for again after another is echoed again",
         {{true, a},
          {true, b},
          {true, a},
          {false, a, false},
          {false, b, false},
          {false, a, false},
          {false, a, false}},
         a},
        {"a request of the window's own size comes back as no event",
         {{true, Size{640, 480}}, {false, a, true}},
         a},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WindowSize size(640, 480);
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            const Step& s = c.steps[i];
            if (s.ask)
                size.Ask(s.size.w, s.size.h);
            else
                EXPECT_EQ(size.Configured(s.size.w, s.size.h), s.userResize) << "step " << i;
        }
        EXPECT_EQ(size.Width(), c.final.w);
        EXPECT_EQ(size.Height(), c.final.h);
        EXPECT_EQ(size.Waiting(), 0u);
    }
}

TEST(WindowSize, RequestsNoEventAnswersAreKeptToABound) {
    WindowSize size(640, 480);
    for (int i = 1; i <= 40; ++i) size.Ask(640 + i, 480);
    EXPECT_EQ(size.Waiting(), 16u);
    // The newest are the ones kept: their echoes are still no resizes of the user's.
    EXPECT_FALSE(size.Configured(640 + 40, 480));
    EXPECT_EQ(size.Waiting(), 0u);
}

} // namespace
