// Bitmaps: decoded pictures with their frame layout and the scale they were drawn for.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace iplug::igraphics {

// Decoded pixels, premultiplied, one 32-bit word per pixel in native byte order (0xAARRGGBB).
struct BitmapData {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
};

class IBitmap {
public:
    IBitmap() = default;
    IBitmap(std::shared_ptr<const BitmapData> data, int nFrames, bool framesAreHorizontal, int scale,
            std::string name)
        : mData(std::move(data)), mN(nFrames < 1 ? 1 : nFrames), mFramesAreHorizontal(framesAreHorizontal),
          mScale(scale < 1 ? 1 : scale), mName(std::move(name)) {}

    bool IsValid() const { return mData != nullptr; }
    // Pixel size of the whole picture.
    int W() const { return mData ? mData->width : 0; }
    int H() const { return mData ? mData->height : 0; }
    int N() const { return mN; }
    bool GetFramesAreHorizontal() const { return mFramesAreHorizontal; }
    int GetScale() const { return mScale; }
    // Frame size in design pixels: the pixel size of one frame divided by the scale (integer division).
    int FW() const { return (mFramesAreHorizontal ? W() / mN : W()) / mScale; }
    int FH() const { return (mFramesAreHorizontal ? H() : H() / mN) / mScale; }
    const std::string& GetName() const { return mName; }
    const BitmapData* GetData() const { return mData.get(); }
    const std::shared_ptr<const BitmapData>& GetSharedData() const { return mData; }
    bool operator==(const IBitmap& o) const {
        return mData == o.mData && mN == o.mN && mFramesAreHorizontal == o.mFramesAreHorizontal;
    }

private:
    std::shared_ptr<const BitmapData> mData;
    int mN = 1;
    bool mFramesAreHorizontal = false;
    int mScale = 1;
    std::string mName;
};

} // namespace iplug::igraphics
