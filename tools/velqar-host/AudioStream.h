#pragma once
// Audio files through libsndfile a block at a time, as planar doubles. PCM
// samples are exact in both directions; samples an integer format cannot hold
// are clipped and counted.

#include <memory>
#include <string>
#include <vector>

struct sf_private_tag;

namespace vhost {

class OutputFile;

/// Planar samples: one vector per channel, each at least as long as the block.
using PlanarBuffer = std::vector<std::vector<double>>;

class AudioReader {
public:
    AudioReader();
    ~AudioReader();
    AudioReader(const AudioReader&) = delete;
    AudioReader& operator=(const AudioReader&) = delete;

    /// Opens a file and checks its header against its size. False with a one-line reason in error
    /// when the file is missing, unreadable, not audio, or its data ends before its header says.
    bool Open(const std::string& path, std::string& error);

    int SampleRate() const { return mRate; }
    int Format() const { return mFormat; }
    int Channels() const { return mChannels; }
    long long Frames() const { return mFrames; }
    /// The block size of a WAVE file in IMA or MS ADPCM (its frames come in whole blocks), else 0.
    int AdpcmBlockAlign() const { return mAdpcmBlockAlign; }

    /// Reads up to frames frames into channels[c][0..]; returns how many came (0 at the end).
    int Read(PlanarBuffer& channels, int frames);
    /// Whether every frame the file holds was read; when not, error names what is missing.
    bool ReadAll(std::string& error) const;

private:
    struct Closer {
        void operator()(sf_private_tag* f) const;
    };
    std::unique_ptr<sf_private_tag, Closer> mFile;
    std::string mPath;
    int mRate = 0, mFormat = 0, mChannels = 0, mBits = 0, mAdpcmBlockAlign = 0;
    long long mFrames = 0, mDone = 0;
    std::vector<double> mInterleaved;
    std::vector<int> mInts;
};

class AudioWriter {
public:
    AudioWriter();
    ~AudioWriter();
    AudioWriter(const AudioWriter&) = delete;
    AudioWriter& operator=(const AudioWriter&) = delete;

    /// Starts writing into file's temporary file. False with a one-line reason in error.
    /// adpcmBlockAlign, when not 0, is the block size an IMA or MS ADPCM WAVE file is written
    /// with (as far as libsndfile can), so that frames in whole blocks of the input stay whole
    /// blocks and the output keeps the input's frame count.
    bool Open(OutputFile& file, int sampleRate, int channels, int format, std::string& error,
              int adpcmBlockAlign = 0);
    /// Writes frames frames from channels[c][offset..]. False with the system's reason in error.
    bool Write(const PlanarBuffer& channels, std::size_t offset, int frames, std::string& error);
    /// Finishes the file (header sizes). False with the system's reason in error.
    bool Close(std::string& error);

    /// Whether the format stores integers, so that samples beyond full scale are clipped.
    bool ClipsSamples() const { return mClips; }
    long long Clipped() const { return mClipped; }
    /// The largest magnitude among the samples given (finite or not).
    double Peak() const { return mPeak; }

    /// The one-line note "clipped N samples, peak +X.X dBFS".
    std::string ClippingNote() const;

    struct Io; ///< the descriptor libsndfile writes through, and the first system error

private:
    struct Closer {
        void operator()(sf_private_tag* f) const;
    };
    std::unique_ptr<Io> mIo;
    std::unique_ptr<sf_private_tag, Closer> mFile;
    OutputFile* mOutput = nullptr;
    int mChannels = 0, mBits = 0;
    int mRate = 0, mStandInRate = 0;
    bool mClips = false;
    long long mClipped = 0;
    double mPeak = 0.0;
    std::vector<double> mInterleaved;
    std::vector<int> mInts;

    std::string FailureText() const;
};

/// Bits of a PCM encoding, 0 for the others.
int PcmBits(int format);

} // namespace vhost
