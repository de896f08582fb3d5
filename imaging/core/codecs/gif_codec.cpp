// GIF through giflib's record-level reader. Page n is the logical screen as an animation shows
// it after frame n: frames 0..n composited in order, each frame's graphic control block giving
// its transparent index and what happens to its area before the next frame.
//
// Choices where files are silent or broken:
// - Areas no frame covers, and areas a frame disposes "to background", are transparent.
// - A frame with no local table and a file with no global table: a grey ramp from black to
//   white, with as many entries as the screen descriptor's table-size field names.
// - A pixel value past the end of the frame's table is opaque black.
// - A logical screen of width or height 0 takes that extent from the first frame.
// - Frames are clipped to the screen.
// - Truncation after the frames a page needs is not that page's failure: page counting stops
//   there, and the pages before it decode.
// - GIF files joined end to end (a signature right after a trailer) are one file: the frames of
//   every part are pages, each page composited on its own part's screen from that part's frames.
// - Frames with LZW codes of a minimum size of 9 to 11 are decoded by our own decoder, as giflib
//   refuses them; their values past the table are opaque black like any other.
#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../codec_registry.h"
#include "codec_errors.h"
#include "gif_lzw.h"
#include "row_reporter.h"
#include "sequential_reader.h"
#include "standard_palettes.h"

namespace oxim {
namespace {

constexpr int kNoTransparency = -1;
constexpr int kGraphicControlLabel = 0xF9;
constexpr int kPlainTextLabel = 0x01;
constexpr size_t kScreenDescriptorBytes = 13;  // signature and logical screen descriptor
constexpr size_t kImageDescriptorBytes = 9;    // after the 0x2C introducer
constexpr int kRowsBetweenPolls = 16;
constexpr size_t kSignatureBytes = 6;
// Frame values index tables of up to 256 entries; wider values all stand for "past the table".
constexpr int kPastAnyTable = 256;

bool isGifSignature(const uint8_t* p) {
    return std::memcmp(p, "GIF87a", kSignatureBytes) == 0 ||
           std::memcmp(p, "GIF89a", kSignatureBytes) == 0;
}

bool leavesPixels(int disposal) {
    return disposal != 2 && disposal != 3;
}

// giflib asks for 1 to 255 bytes at a time; a system call for each would dominate a walk over a
// long animation, so its reads come from the reader's buffer.
int readForGiflib(GifFileType* gif, GifByteType* out, int count) {
    if (count <= 0) return 0;
    return static_cast<int>(
        static_cast<SequentialReader*>(gif->UserData)->read(out, static_cast<size_t>(count)));
}

struct GifCloser {
    void operator()(GifFileType* gif) const {
        int ignored = 0;
        DGifCloseFile(gif, &ignored);
    }
};

// The first 13 bytes, parsed here rather than through giflib because giflib drops the table
// size when the global-table flag is off, and because the checks give plainer messages.
struct ScreenDescriptor {
    int width = 0;
    int height = 0;
    bool hasGlobalTable = false;
    int tableBits = 1;  // 1..8: the table has 2^tableBits entries
    uint8_t aspectByte = 0;
};

DecodeError readScreenDescriptor(ByteSource& source, uint64_t start, ScreenDescriptor& screen) {
    uint8_t head[kScreenDescriptorBytes] = {};
    const int64_t n = readFully(source, start, head, sizeof head);
    if (n < 0) return readFailed();
    if (n < int64_t(kSignatureBytes) || !isGifSignature(head)) return notFormat("GIF");
    if (n < static_cast<int64_t>(kScreenDescriptorBytes))
        return makeError(ErrorCode::Truncated, "truncated in the screen descriptor (" +
                                                   std::to_string(n) + " of 13 bytes)");
    screen.width = head[6] | (head[7] << 8);
    screen.height = head[8] | (head[9] << 8);
    screen.hasGlobalTable = (head[10] & 0x80) != 0;
    screen.tableBits = (head[10] & 0x07) + 1;
    screen.aspectByte = head[12];
    if (screen.hasGlobalTable) {
        const uint64_t tableStart = start + kScreenDescriptorBytes;
        const uint64_t tableEnd = tableStart + (uint64_t(3) << screen.tableBits);
        if (source.size() < tableEnd)
            return makeError(ErrorCode::Truncated,
                             "truncated in the global colour table (" +
                                 std::to_string(source.size() - tableStart) + " of " +
                                 std::to_string(tableEnd - tableStart) + " bytes)");
    }
    return {};
}

struct FrameInfo {
    int number = 0;          // 0 for the first frame in the file
    int screenStart = 0;     // the number of the first frame on this frame's screen
    bool wideCodes = false;  // a minimum code size above 8: values may pass 255
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool interlaced = false;
    int disposal = 0;
    int transparent = kNoTransparency;
    int colorCount = 0;                  // entries in the table the frame uses
    std::array<uint32_t, 256> colors{};  // 0xFFRRGGBB
};

void fillColors(const ColorMapObject& map, FrameInfo& frame) {
    frame.colorCount = std::clamp(map.ColorCount, 0, 256);
    for (int i = 0; i < frame.colorCount; ++i) {
        const GifColorType& c = map.Colors[i];
        frame.colors[i] = opaqueColour(c.Red, c.Green, c.Blue);
    }
}

void fillGreyRamp(int count, FrameInfo& frame) {
    const std::vector<uint32_t> ramp = greyRamp(count);
    frame.colorCount = static_cast<int>(ramp.size());
    std::copy(ramp.begin(), ramp.end(), frame.colors.begin());
}

// The values of one row of a frame: 8 bits each from giflib, 16 from our own wide decoder.
struct FrameRow {
    explicit FrameRow(const FrameInfo& frame)
        : narrow(frame.wideCodes ? 0 : size_t(std::max(frame.width, 1))),
          wide(frame.wideCodes ? size_t(std::max(frame.width, 1)) : 0) {}
    std::vector<uint8_t> narrow;
    std::vector<uint16_t> wide;
};

int giflibErrorFor(WideLzwDecoder::Status status) {
    switch (status) {
        case WideLzwDecoder::Status::Defect:
            return D_GIF_ERR_IMAGE_DEFECT;
        case WideLzwDecoder::Status::EarlyEnd:
            return D_GIF_ERR_EOF_TOO_SOON;
        default:
            return D_GIF_ERR_READ_FAILED;
    }
}

// The file's records, frame by frame, with the pixel rows of the current frame on demand.
class GifStream {
  public:
    enum class Next { Frame, Trailer, Broken };

    explicit GifStream(ByteSource& source) : source_(source), input_(source) {}

    DecodeError open() {
        if (DecodeError error = readScreenDescriptor(source_, 0, screen_)) return error;
        int code = 0;
        gif_.reset(DGifOpen(&input_, readForGiflib, &code));
        if (!gif_) return libraryError(code, "in the screen descriptor");
        return {};
    }

    const ScreenDescriptor& screen() const { return screen_; }

    // Reads records up to the next image descriptor and describes that frame. On Broken,
    // `why` says what went wrong and `inDescriptor` whether it was inside the descriptor (or
    // local table) of the frame that would have come next.
    Next nextFrame(FrameInfo& frame, DecodeError& why, bool& inDescriptor) {
        inDescriptor = false;
        int disposal = 0;
        int transparent = kNoTransparency;
        for (;;) {
            GifRecordType type = UNDEFINED_RECORD_TYPE;
            if (DGifGetRecordType(gif_.get(), &type) == GIF_ERROR) {
                why = libraryError(gif_->Error, "between blocks " + afterFrames());
                return Next::Broken;
            }
            if (type == TERMINATE_RECORD_TYPE) {
                const Joined joined = openJoinedScreen(why);
                if (joined == Joined::No) return Next::Trailer;
                if (joined == Joined::Broken) return Next::Broken;
                disposal = 0;
                transparent = kNoTransparency;
                continue;
            }
            if (type == EXTENSION_RECORD_TYPE) {
                if (!readExtension(disposal, transparent)) {
                    why = libraryError(gif_->Error, "in an extension block " + afterFrames());
                    return Next::Broken;
                }
                continue;
            }
            const uint64_t descriptorStart = input_.offset();
            wide_.reset();
            if (DGifGetImageDesc(gif_.get()) == GIF_ERROR && !startWideFrame(descriptorStart)) {
                inDescriptor = true;
                why = libraryError(gif_->Error, "in the " + descriptorPart(descriptorStart) +
                                                    " of frame " + std::to_string(frames_ + 1));
                return Next::Broken;
            }
            forgetSavedImages();
            describeFrame(frame, disposal, transparent);
            ++frames_;
            return Next::Frame;
        }
    }

    // Moves past the rest of the current frame's LZW data without decoding it.
    DecodeError skipPixels(const FrameInfo& frame) {
        if (wide_) {
            const WideLzwDecoder::Status status = wide_->skipRest();
            if (status == WideLzwDecoder::Status::Ok) return {};
            return libraryError(giflibErrorFor(status), dataPlace(frame));
        }
        int codeSize = 0;
        GifByteType* block = nullptr;
        if (DGifGetCode(gif_.get(), &codeSize, &block) == GIF_ERROR)
            return libraryError(gif_->Error, dataPlace(frame));
        while (block != nullptr) {
            if (DGifGetCodeNext(gif_.get(), &block) == GIF_ERROR)
                return libraryError(gif_->Error, dataPlace(frame));
        }
        return {};
    }

    // Decodes the next row of the current frame into `values`.
    DecodeError readRow(const FrameInfo& frame, int row, int pass, FrameRow& values) {
        int code = 0;
        if (wide_) {
            const WideLzwDecoder::Status status = wide_->read(values.wide.data(), frame.width);
            if (status == WideLzwDecoder::Status::Ok) return {};
            code = giflibErrorFor(status);
        } else {
            if (DGifGetLine(gif_.get(), values.narrow.data(), frame.width) == GIF_OK) return {};
            code = gif_->Error;
        }
        std::string place = "at row " + std::to_string(row) + " of " +
                            std::to_string(frame.height) + " of frame " +
                            std::to_string(frame.number + 1);
        if (frame.interlaced) place += " (interlace pass " + std::to_string(pass + 1) + " of 4)";
        return libraryError(code, place);
    }

  private:
    enum class Joined { No, Yes, Broken };

    // A GIF signature right after the trailer begins another file's screen, whose frames follow.
    Joined openJoinedScreen(DecodeError& why) {
        const uint64_t start = input_.offset();
        uint8_t signature[kSignatureBytes] = {};
        if (readFully(source_, start, signature, sizeof signature) != int64_t(sizeof signature) ||
            !isGifSignature(signature))
            return Joined::No;
        ScreenDescriptor screen;
        if (DecodeError error = readScreenDescriptor(source_, start, screen)) {
            why = error;
            why.text += " of the file joined " + afterFrames();
            return Joined::Broken;
        }
        int code = 0;
        GifFileType* next = DGifOpen(&input_, readForGiflib, &code);
        if (next == nullptr) {
            why =
                libraryError(code, "in the screen descriptor of the file joined " + afterFrames());
            return Joined::Broken;
        }
        gif_.reset(next);
        screen_ = screen;
        screenStart_ = frames_;
        return Joined::Yes;
    }

    // giflib reads the LZW code size with the image descriptor and refuses one above 8 with a
    // read error, though no read failed. When that is what happened, and the size is one other
    // decoders accept, the frame's data is left to our own decoder.
    bool startWideFrame(uint64_t descriptorStart) {
        if (gif_->Error != D_GIF_ERR_READ_FAILED || input_.ended() || input_.failed()) return false;
        const ColorMapObject* local = gif_->Image.ColorMap;
        const uint64_t tableBytes = local != nullptr ? uint64_t(3) * local->ColorCount : 0;
        const uint64_t codeSizeAt = descriptorStart + kImageDescriptorBytes + tableBytes;
        uint8_t codeSize = 0;
        if (input_.offset() != codeSizeAt + 1 ||
            readFully(source_, codeSizeAt, &codeSize, 1) != 1 ||
            !WideLzwDecoder::acceptsCodeSize(codeSize))
            return false;
        const uint64_t pixels = uint64_t(gif_->Image.Width) * uint64_t(gif_->Image.Height);
        wide_ = std::make_unique<WideLzwDecoder>(input_, codeSize, pixels);
        return true;
    }

    bool readExtension(int& disposal, int& transparent) {
        int label = 0;
        GifByteType* block = nullptr;
        if (DGifGetExtension(gif_.get(), &label, &block) == GIF_ERROR) return false;
        if (label == kGraphicControlLabel && block != nullptr) {
            GraphicsControlBlock control{};
            if (DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK) {
                disposal = control.DisposalMode;
                transparent = control.TransparentColor;
            }
        } else if (label == kPlainTextLabel) {
            // A control block ahead of a text block belongs to that text, which is not drawn.
            disposal = 0;
            transparent = kNoTransparency;
        }
        while (block != nullptr) {
            if (DGifGetExtensionNext(gif_.get(), &block) == GIF_ERROR) return false;
        }
        return true;
    }

    // giflib keeps a record of every descriptor it has read; a page walk needs none of them,
    // and dropping them keeps a file of many frames at constant memory.
    void forgetSavedImages() {
        GifFreeSavedImages(gif_.get());
        gif_->SavedImages = nullptr;
        gif_->ImageCount = 0;
    }

    void describeFrame(FrameInfo& frame, int disposal, int transparent) const {
        const GifImageDesc& image = gif_->Image;
        frame.number = frames_;
        frame.screenStart = screenStart_;
        frame.wideCodes = wide_ != nullptr;
        frame.left = image.Left;
        frame.top = image.Top;
        frame.width = image.Width;
        frame.height = image.Height;
        frame.interlaced = image.Interlace;
        frame.disposal = disposal;
        frame.transparent = transparent;
        if (image.ColorMap != nullptr)
            fillColors(*image.ColorMap, frame);
        else if (gif_->SColorMap != nullptr)
            fillColors(*gif_->SColorMap, frame);
        else
            fillGreyRamp(1 << screen_.tableBits, frame);
    }

    std::string afterFrames() const {
        return frames_ == 0 ? std::string("before the first image")
                            : "after frame " + std::to_string(frames_);
    }

    std::string dataPlace(const FrameInfo& frame) const {
        return "in the LZW data of frame " + std::to_string(frame.number + 1);
    }

    // Which part of an image descriptor the data ended in, from where the descriptor began.
    std::string descriptorPart(uint64_t start) {
        const uint64_t end = source_.size();
        if (end < start + kImageDescriptorBytes) return "image descriptor";
        uint8_t flags = 0;
        if (readFully(source_, start + kImageDescriptorBytes - 1, &flags, 1) != 1)
            return "image descriptor";
        const uint64_t tableBytes = (flags & 0x80) ? uint64_t(3) << ((flags & 0x07) + 1) : 0;
        if (end < start + kImageDescriptorBytes + tableBytes) return "local colour table";
        return "LZW code size";
    }

    DecodeError libraryError(int code, const std::string& place) const {
        if (input_.failed()) return readFailed(place);
        if (code == D_GIF_ERR_NOT_GIF_FILE) return notFormat("GIF");
        if (code == D_GIF_ERR_NOT_ENOUGH_MEM)
            return makeError(ErrorCode::OutOfMemory, "not enough memory " + place);
        if (input_.ended()) return makeError(ErrorCode::Truncated, "truncated " + place);
        // giflib reports a code size it refuses as a failed read; those above 11 remain here.
        if (code == D_GIF_ERR_READ_FAILED)
            return makeError(ErrorCode::Corrupt, "invalid LZW code size " + place);
        const char* text = GifErrorString(code);
        return makeError(ErrorCode::Corrupt, "corrupt GIF data " + place + ": " +
                                                 (text != nullptr ? text : "unknown giflib error"));
    }

    ByteSource& source_;
    SequentialReader input_;
    ScreenDescriptor screen_;
    std::unique_ptr<GifFileType, GifCloser> gif_;
    std::unique_ptr<WideLzwDecoder> wide_;  // the current frame's decoder when giflib refuses it
    int frames_ = 0;                        // image descriptors read so far
    int screenStart_ = 0;                   // the number of the first frame on the current screen
};

// Palette and value mapping of a page shown as Indexed8.
struct IndexedLayout {
    std::vector<uint32_t> palette;
    std::array<uint8_t, kPastAnyTable + 1> lut{};  // frame value -> palette index
    int fill = -1;  // index for the screen outside the frame, -1 if none needed
};

// What decode will do for one page, settled from the records alone (no pixel data).
struct PagePlan {
    int width = 0;
    int height = 0;
    FrameInfo frame;  // the page's own frame
    PixelFormat format = PixelFormat::Rgba32;
    IndexedLayout layout;  // for an Indexed8 page
    int pages = 0;         // every frame when counted, else the frames up to the page's
    uint8_t aspectByte = 0;
};

// Lays out the frame's table with an opaque black entry for values past the table and a
// transparent entry where one is needed; false when the table leaves no room for it.
bool layoutIndexed(const FrameInfo& frame, bool needsFill, IndexedLayout& out) {
    const int count = frame.colorCount;
    const int transparent = frame.transparent;
    out.palette.assign(frame.colors.begin(), frame.colors.begin() + count);
    int clear = -1;
    if (transparent >= 0 && transparent < count) {
        out.palette[transparent] &= 0x00FFFFFFu;
        clear = transparent;
    }
    int black = 0;
    if (count < 256) {
        black = count;
        out.palette.push_back(0xFF000000u);
    }
    if (clear < 0 && (needsFill || transparent >= 0)) {
        if (out.palette.size() >= 256) return false;
        clear = static_cast<int>(out.palette.size());
        out.palette.push_back(0);
    }
    for (int v = 0; v <= kPastAnyTable; ++v)
        out.lut[v] = static_cast<uint8_t>(v == transparent ? clear : v < count ? v : black);
    out.fill = needsFill ? clear : -1;
    return true;
}

bool coversScreen(const FrameInfo& frame, int width, int height) {
    return frame.left == 0 && frame.top == 0 && frame.width >= width && frame.height >= height;
}

// Walks the records up to page `page` (and on to the end when `countPages`), skipping all
// pixel data, and settles the page's size, format and frame.
DecodeError planPage(ByteSource& source, int page, bool countPages, PagePlan& plan) {
    if (page < 0) return noSuchPage(page);
    GifStream stream(source);
    if (DecodeError error = stream.open()) return error;

    int frames = 0;
    // No earlier frame of the page's screen leaves pixels under the page's frame.
    bool beneathEmpty = true;
    FrameInfo frame;
    FrameInfo first;  // the first frame of the page's screen
    ScreenDescriptor screen;
    DecodeError why;
    bool inDescriptor = false;
    GifStream::Next next = GifStream::Next::Frame;
    while ((next = stream.nextFrame(frame, why, inDescriptor)) == GifStream::Next::Frame) {
        ++frames;
        if (frame.number <= page && frame.number == frame.screenStart) {
            first = frame;
            screen = stream.screen();
            beneathEmpty = true;
        }
        if (frame.number < page) beneathEmpty = beneathEmpty && !leavesPixels(frame.disposal);
        if (frame.number == page) plan.frame = frame;
        if (frame.number >= page && !countPages) break;
        if (DecodeError error = stream.skipPixels(frame)) {
            why = error;
            next = GifStream::Next::Broken;
            break;
        }
    }

    if (frames <= page) {
        if (next == GifStream::Next::Broken && (frames == 0 || inDescriptor)) return why;
        if (frames == 0) return makeError(ErrorCode::Corrupt, "the GIF file holds no image");
        DecodeError missing = noSuchPage(page, frames);
        if (next == GifStream::Next::Broken) missing.text += " (" + why.text + ")";
        return missing;
    }
    plan.pages = frames;

    plan.aspectByte = screen.aspectByte;
    plan.width = screen.width != 0 ? screen.width : first.left + first.width;
    plan.height = screen.height != 0 ? screen.height : first.top + first.height;
    if (plan.width <= 0 || plan.height <= 0) return invalidImageSize(plan.width, plan.height);
    const bool covers = coversScreen(plan.frame, plan.width, plan.height);
    const bool alone = beneathEmpty || (covers && plan.frame.transparent < 0);
    // Wide values past a full table need a black entry that such a table has no room for.
    const bool blackFits = !plan.frame.wideCodes || plan.frame.colorCount < 256;
    plan.format = alone && blackFits && layoutIndexed(plan.frame, !covers, plan.layout)
                      ? PixelFormat::Indexed8
                      : PixelFormat::Rgba32;
    return {};
}

// Where a frame's rows land on the page: clipping, value mapping and row replication.
class FramePainter {
  public:
    FramePainter(Raster& raster, const FrameInfo& frame) : raster_(raster), frame_(frame) {
        x0_ = std::min(frame.left, raster.width());
        x1_ = std::min(frame.left + frame.width, raster.width());
        visibleRows_ = x1_ > x0_ ? std::clamp(raster.height() - frame.top, 0, frame.height) : 0;
        bytesPerPixel_ = raster.format() == PixelFormat::Rgba32 ? 4 : 1;
    }

    void useIndexed(const std::array<uint8_t, kPastAnyTable + 1>& lut) { lut8_ = lut; }

    // Rgba32: `copyTransparent` writes transparent values as transparent pixels instead of
    // leaving what lies beneath.
    void useRgba(bool copyTransparent) {
        copyTransparent_ = copyTransparent;
        for (int v = 0; v <= kPastAnyTable; ++v) {
            const uint32_t argb = v == frame_.transparent ? 0u
                                  : v < frame_.colorCount ? frame_.colors[v]
                                                          : 0xFF000000u;
            lut32_[v] = {uint8_t(argb >> 16), uint8_t(argb >> 8), uint8_t(argb),
                         uint8_t(argb >> 24)};
        }
    }

    int visibleRows() const { return visibleRows_; }

    void paintRow(int frameRow, const FrameRow& values) {
        if (values.wide.empty())
            paintValues(frameRow, values.narrow.data());
        else
            paintValues(frameRow, values.wide.data());
    }

    // Shows a row of an early interlace pass over the rows below it that later passes fill.
    void replicate(int frameRow, int span) {
        const int last = std::min(frameRow + span, visibleRows_);
        const size_t offset = size_t(x0_) * bytesPerPixel_;
        const size_t bytes = size_t(x1_ - x0_) * bytesPerPixel_;
        const uint8_t* from = raster_.row(frame_.top + frameRow) + offset;
        for (int r = frameRow + 1; r < last; ++r)
            std::memcpy(raster_.row(frame_.top + r) + offset, from, bytes);
    }

    void clear() {
        const size_t offset = size_t(x0_) * bytesPerPixel_;
        const size_t bytes = size_t(x1_ - x0_) * bytesPerPixel_;
        for (int r = 0; r < visibleRows_; ++r)
            std::memset(raster_.row(frame_.top + r) + offset, 0, bytes);
    }

    // True when every pixel under the frame is transparent (Rgba32).
    bool areaIsClear() const {
        for (int r = 0; r < visibleRows_; ++r) {
            const uint8_t* p = raster_.row(frame_.top + r);
            for (int x = x0_; x < x1_; ++x)
                if (p[4 * x + 3] != 0) return false;
        }
        return true;
    }

  private:
    template <typename Value>
    void paintValues(int frameRow, const Value* values) {
        auto entry = [&](int x) {
            return std::min<unsigned>(values[x - frame_.left], unsigned(kPastAnyTable));
        };
        uint8_t* out = raster_.row(frame_.top + frameRow);
        if (bytesPerPixel_ == 1) {
            for (int x = x0_; x < x1_; ++x) out[x] = lut8_[entry(x)];
            return;
        }
        for (int x = x0_; x < x1_; ++x) {
            const auto& rgba = lut32_[entry(x)];
            if (rgba[3] != 0 || copyTransparent_) std::memcpy(out + 4 * x, rgba.data(), 4);
        }
    }

    Raster& raster_;
    const FrameInfo& frame_;
    int x0_ = 0;
    int x1_ = 0;
    int visibleRows_ = 0;
    int bytesPerPixel_ = 1;
    bool copyTransparent_ = false;
    std::array<uint8_t, kPastAnyTable + 1> lut8_{};
    std::array<std::array<uint8_t, 4>, kPastAnyTable + 1> lut32_{};
};

struct InterlacePass {
    int start;
    int step;
    int span;  // rows a decoded row stands for until later passes arrive
};
constexpr InterlacePass kInterlacePasses[4] = {{0, 8, 8}, {4, 8, 4}, {2, 4, 2}, {1, 2, 1}};
constexpr InterlacePass kSequential = {0, 1, 1};

// Told of each row as it lands, and of each pass as it ends, in order; answers false to cancel.
class RowListener {
  public:
    virtual ~RowListener() = default;
    virtual bool rowDone(int frameRow, int span) = 0;
    virtual bool passDone() = 0;
};

// The page's own frame: its rows are final (for their pass) as they land, and at the end of a
// pass so is the rest of the page.
class PageProgress final : public RowListener {
  public:
    PageProgress(PageSink& sink, const FrameInfo& frame, int visibleRows, int height)
        : rows_(sink, height, RowReporter::Order::TopDown, 1),
          top_(frame.top),
          visibleRows_(visibleRows) {}
    bool rowDone(int frameRow, int span) override {
        return rows_.rowsDone(top_ + std::min(frameRow + span, visibleRows_));
    }
    bool passDone() override { return rows_.passDone(); }

  private:
    RowReporter rows_;
    int top_;
    int visibleRows_;
};

// An earlier frame: nothing is final yet, but the sink is asked now and then whether to go on.
class CancelPoll final : public RowListener {
  public:
    explicit CancelPoll(PageSink& sink)
        : rows_(sink, 0, RowReporter::Order::TopDown, kRowsBetweenPolls) {}
    bool rowDone(int, int) override { return rows_.poll(); }
    bool passDone() override { return true; }

  private:
    RowReporter rows_;
};

// Decodes the frame's rows in file order until its last visible row, painting each. A page's
// own frame stops there; an earlier frame skips the rest of its data to reach the next one.
DecodeError paintFrame(GifStream& stream, const FrameInfo& frame, FramePainter& painter,
                       bool replicate, bool finalFrame, RowListener& listener) {
    const int visibleRows = painter.visibleRows();
    const int passCount = frame.interlaced ? 4 : 1;
    FrameRow values(frame);
    int rowsRead = 0;
    int visibleDone = 0;
    int pass = 0;
    for (; pass < passCount && visibleDone < visibleRows; ++pass) {
        const InterlacePass& order = frame.interlaced ? kInterlacePasses[pass] : kSequential;
        for (int row = order.start; row < frame.height && visibleDone < visibleRows;
             row += order.step) {
            if (DecodeError error = stream.readRow(frame, row, pass, values)) return error;
            ++rowsRead;
            if (row >= visibleRows) continue;
            painter.paintRow(row, values);
            if (replicate) painter.replicate(row, order.span);
            ++visibleDone;
            if (!listener.rowDone(row, replicate ? order.span : 1)) return cancelled();
        }
        if (!listener.passDone()) return cancelled();
    }
    for (; pass < passCount; ++pass)
        if (!listener.passDone()) return cancelled();
    const bool dataLeft = frame.width == 0 || frame.height == 0 || rowsRead < frame.height;
    if (!finalFrame && dataLeft) return stream.skipPixels(frame);
    return {};
}

// Composites the frames of the page's screen up to the page's own into `raster`.
DecodeError paintPage(ByteSource& source, int page, const PagePlan& plan, Raster& raster,
                      PageSink& sink) {
    GifStream stream(source);
    if (DecodeError error = stream.open()) return error;
    const bool indexed = plan.format == PixelFormat::Indexed8;
    const IndexedLayout* layout = indexed ? &plan.layout : nullptr;
    FrameInfo frame;
    DecodeError why;
    bool inDescriptor = false;
    for (int number = 0; number <= page; ++number) {
        if (stream.nextFrame(frame, why, inDescriptor) != GifStream::Next::Frame)
            return why ? why : makeError(ErrorCode::Corrupt, "the file changed while decoding");
        if (number < plan.frame.screenStart) {
            if (DecodeError error = stream.skipPixels(frame)) return error;
            continue;
        }
        FramePainter painter(raster, frame);
        if (number == page) {
            bool copyTransparent = true;
            if (indexed) {
                painter.useIndexed(layout->lut);
            } else {
                copyTransparent = frame.transparent < 0 || painter.areaIsClear();
                painter.useRgba(copyTransparent);
            }
            // Replicated rows would hide what later rows let show through, so they are only
            // drawn where a later row overwrites them exactly.
            PageProgress progress(sink, frame, painter.visibleRows(), raster.height());
            return paintFrame(stream, frame, painter, copyTransparent, true, progress);
        }
        // An earlier frame that is disposed before the page's frame only matters by the area
        // it clears; an Indexed8 page has nothing of earlier frames in it.
        if (indexed || !leavesPixels(frame.disposal)) {
            if (DecodeError error = stream.skipPixels(frame)) return error;
            if (!indexed && frame.disposal == 2) painter.clear();
            continue;
        }
        painter.useRgba(false);
        CancelPoll poll(sink);
        if (DecodeError error = paintFrame(stream, frame, painter, false, false, poll))
            return error;
    }
    return {};
}

class GifCodec final : public Codec {
  public:
    std::string_view name() const override { return "gif"; }

    bool recognises(std::span<const uint8_t> head) const override {
        return head.size() >= kSignatureBytes && isGifSignature(head.data());
    }

    DecodeError readInfo(ByteSource& source, int page, ImageInfo& info) const override {
        PagePlan plan;
        if (DecodeError error = planPage(source, page, true, plan)) return error;
        info.width = plan.width;
        info.height = plan.height;
        info.colors = plan.frame.colorCount;
        info.pages = plan.pages;
        // The aspect byte N says a pixel is (N + 15) / 64 as wide as it is tall.
        info.aspectX = plan.aspectByte != 0 ? 64 : 100;
        info.aspectY = plan.aspectByte != 0 ? plan.aspectByte + 15 : 100;
        info.format = plan.format;
        return {};
    }

    DecodeError decode(ByteSource& source, int page, PageSink& sink,
                       const DecodeOptions&) const override {
        PagePlan plan;
        if (DecodeError error = planPage(source, page, false, plan)) return error;
        DecodeError error;
        Raster* raster = sink.begin(plan.width, plan.height, plan.format, error);
        if (raster == nullptr) return error;
        if (plan.format == PixelFormat::Indexed8) {
            raster->palette = plan.layout.palette;
            // The raster comes zeroed and untouched: a clear colour of 0 needs no writing, and a
            // huge screen then costs only the rows its frames cover.
            if (plan.layout.fill > 0)
                for (int y = 0; y < raster->height(); ++y)
                    std::memset(raster->row(y), plan.layout.fill, size_t(raster->width()));
        }
        return paintPage(source, page, plan, *raster, sink);
    }
};

}  // namespace

const Codec& gifCodec() {
    // Never destroyed: decode workers may still use it while the program exits.
    static const GifCodec& codec = *new GifCodec;
    return codec;
}

}  // namespace oxim
