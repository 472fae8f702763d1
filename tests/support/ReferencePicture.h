// Pictures compared with the reference pictures kept in the tree. Small differences of anti-aliasing are
// tolerated; a moved or missing element is not. Set VELQAR_UPDATE_SNAPSHOTS=1 to write new references
// (then look at them before committing).
#pragma once

#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace velqar_test {

/// Owns a cairo surface.
struct CairoPicture {
    cairo_surface_t* s;
    explicit CairoPicture(cairo_surface_t* surface) : s(surface) {}
    ~CairoPicture() { cairo_surface_destroy(s); }
    CairoPicture(const CairoPicture&) = delete;
    CairoPicture& operator=(const CairoPicture&) = delete;
};

inline bool UpdatingReferencePictures() {
    const char* update = std::getenv("VELQAR_UPDATE_SNAPSHOTS");
    return update && std::string(update) == "1";
}

/// Same size, and at most one pixel in 500 with a channel more than 24 apart.
inline ::testing::AssertionResult PicturesMatch(cairo_surface_t* actual, cairo_surface_t* expected) {
    cairo_surface_flush(actual);
    const int w = cairo_image_surface_get_width(actual), h = cairo_image_surface_get_height(actual);
    if (cairo_image_surface_get_width(expected) != w || cairo_image_surface_get_height(expected) != h)
        return ::testing::AssertionFailure() << "the picture is " << w << " x " << h << ", the reference "
                                             << cairo_image_surface_get_width(expected) << " x "
                                             << cairo_image_surface_get_height(expected);
    const unsigned char* a = cairo_image_surface_get_data(actual);
    const unsigned char* e = cairo_image_surface_get_data(expected);
    const int sa = cairo_image_surface_get_stride(actual), se = cairo_image_surface_get_stride(expected);
    int differing = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 4; ++c)
                if (std::abs(int(a[y * sa + 4 * x + c]) - int(e[y * se + 4 * x + c])) > 24) {
                    ++differing;
                    break;
                }
    if (differing > w * h / 500) return ::testing::AssertionFailure() << differing << " pixels differ";
    return ::testing::AssertionSuccess();
}

/// Compares the picture with the reference PNG, or writes the reference when updating (the test is
/// then skipped).
inline void CompareWithReferencePicture(cairo_surface_t* actual, const std::filesystem::path& ref) {
    cairo_surface_flush(actual);
    if (UpdatingReferencePictures()) {
        std::filesystem::create_directories(ref.parent_path());
        ASSERT_EQ(cairo_surface_write_to_png(actual, ref.c_str()), CAIRO_STATUS_SUCCESS);
        GTEST_SKIP() << "reference written: " << ref;
    }
    ASSERT_TRUE(std::filesystem::exists(ref)) << "no reference picture; run with VELQAR_UPDATE_SNAPSHOTS=1";
    CairoPicture expected(cairo_image_surface_create_from_png(ref.c_str()));
    ASSERT_EQ(cairo_surface_status(expected.s), CAIRO_STATUS_SUCCESS) << ref;
    EXPECT_TRUE(PicturesMatch(actual, expected.s)) << "compared with " << ref;
}

} // namespace velqar_test
