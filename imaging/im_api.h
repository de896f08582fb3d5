// The IM_ interface of the imaging engine: numbered image buffers decoded in the background
// and painted into Qt painters. Paths and texts are zero-terminated UTF-8. Functions that
// answer a status answer 0 for success and a negative number for bad arguments; the size and
// status queries answer 0 for buffers that are not defined (or not opened yet). Pages count
// from 0.
//
// Everything a window needs of the engine is named here: windows include this header (and the
// image view control's), never the engine's or the views' own.
#pragma once

#include <functional>

// Bits of IM_BufStatus.
enum IM_StatusBit : int {
    IM_STATUS_DEFINED = 1,
    IM_STATUS_OPENED = 2,  // the header is known: sizes, colours, pages
    IM_STATUS_DECODED = 4,
    IM_STATUS_ERROR = 8,
    IM_STATUS_DECODING = 16,
};

// Flags of IM_SetViewOptions, and of IM_PaintDC's placement (the first six).
enum IM_ViewOption : int {
    IM_VIEW_TOP = 1,
    IM_VIEW_BOTTOM = 2,
    IM_VIEW_LEFT = 4,
    IM_VIEW_RIGHT = 8,
    IM_VIEW_STRETCH = 16,
    IM_VIEW_GROW = 64,
    IM_VIEW_PROGRESSIVE = 128,
    IM_VIEW_DITHER = 256,
    IM_VIEW_FAST_DITHER = 512,
    IM_VIEW_ANTI_ALIAS = 1024,
    IM_VIEW_SCROLLBARS = 2048,
};

class QPainter;
class QRect;
class QWidget;

// Counted: every user calls IM_Init(0) once when it starts and IM_DeInit() when it ends; when
// the last user ends, every buffer is released.
int IM_Init(int reserved);
void IM_DeInit();

// A buffer number that no other buffer uses; never 0 to 7.
int IM_GetUniqueBuf();

// Defines the buffer as the file (or web address) and starts decoding it in the background; an
// empty path releases the buffer. Defining a buffer again cancels its previous decode.
int IM_DefineImage(int buffer, const char* path);
int IM_DefineImageEx(int buffer, const char* path, int reserved, int page, int reserved2);

// True (1) for names that are downloaded rather than read from a file: "HTTP://" or "HTTPS://"
// in any letter case.
int IM_IsWebAddress(const char* name);

// Opens without decoding: sizes and the page count are known on return (for a web address they
// follow once the download is done). A buffer already defined with this path and page keeps
// decoding.
int IM_Open(int buffer, const char* path);
int IM_OpenEx(int buffer, const char* path, int reserved, int page, int reserved2);

// Images carried in the program's Qt resources, at ":/images/<type>/<name>". Name and type are
// numbers (1024) or strings ("#1024" means the number 1024). IM_DefineImageRes decodes in the
// background, IM_LoadRes before it returns. `module` is accepted for the caller's convenience
// and not used: the program has one set of resources.
int IM_DefineImageRes(int buffer, void* module, const char* name, const char* type);
int IM_DefineImageRes(int buffer, void* module, int name, int type);
int IM_LoadRes(int buffer, void* module, const char* name, const char* type);
int IM_LoadRes(int buffer, void* module, int name, int type);

int IM_BufStatus(int buffer);
// The failure code of the buffer, 0 while it has none.
int IM_RetCode(int buffer);
// The text of a failure code into `text` (at most size - 1 bytes and a zero); answers the
// text's length, or 0 when the code has no text. Asked right after IM_RetCode for a buffer,
// with the code that call answered, the text is that buffer's own account of its failure
// ("truncated at row 812 of 2200"); otherwise the code's general text.
int IM_GetMessage(int code, char* text, int size);
// The buffer's file name into `text` (cut to size - 1 bytes and a zero); answers the name's
// whole length in bytes, so a caller can ask again with room enough.
int IM_GetFilename(int buffer, char* text, int size);

int IM_SizeX(int buffer);
int IM_SizeY(int buffer);
int IM_Colors(int buffer);
int IM_Pages(int buffer);
int IM_AspectX(int buffer);
int IM_AspectY(int buffer);
int IM_SetAspect(int buffer, int aspectX, int aspectY);
// The width the image has at `height`, and the height at `width`, its aspect kept.
int IM_GetWidth(int buffer, int height);
int IM_GetHeight(int buffer, int width);

// Kinds of input after which decoding pauses briefly: 1 keys, 2 mouse moves, 4 mouse buttons,
// 8 posted, 16 timers, 32 paints, 64 sent messages.
int IM_SetSuspendMask(int mask);

// The memory all decoded pictures may take together, in MiB; 0 gives the default, half of the
// machine's physical memory. A picture that needs more than is left fails with its size named,
// and the pictures held keep theirs. Answers -1 for a negative size.
int IM_SetPictureMemory(int mebibytes);

// Pictures that would take more than this many MiB at their file's own depth are held as tiles
// decoded on demand at the scale shown (JPEG and TIFF); 0 gives the default, 256. Buffers keep
// their size, status and painting as for any picture. Answers -1 for a negative size.
int IM_SetTileLimit(int mebibytes);

// Paints the buffer into `dc`, fitted and aligned inside a box by `flags` (1 top, 2 bottom,
// 4 left, 8 right, none centred; 16 stretch, 64 grow, neither shrink), clipped to `clip`. The
// box's corner is `target`'s corner; its size is `size`'s when that is not empty, else
// `target`'s. Stretching into the image's own size copies the pixels one to one; transparent
// pixels leave what lies under them. Answers 0, or -1 when the buffer has no picture yet.
int IM_PaintDC(QPainter* dc, int buffer, const QRect& target, const QRect& size, const QRect& clip,
               int flags);

// --- Views ----------------------------------------------------------------------------------
// A view is named by its widget. The engine installs itself on the widget (an event filter and
// child scroll bars) and paints it; the view goes when the widget goes.

// Defines (or redefines) the view on `window` showing `buffer`. `owner` is the window that
// answers for the view's palette; the flags and the rest are accepted and not used.
int IM_DefineView(QWidget* window, QWidget* owner, int buffer, unsigned flags, int, int, int, int);
// Ends the view on `window` now rather than with the widget: a control being destroyed lets its
// view go before it releases the view's buffer. Answers -1 when the widget has no view.
int IM_DeleteView(QWidget* window);
int IM_SetViewBuffer(QWidget* view, int buffer);
// 1 top, 2 bottom, 4 left, 8 right (none centred); 16 stretch, 64 grow (neither shrink: these
// change the scale mode only while it is shrink, grow or stretch); 128 progressive display,
// 256 dithering, 512 fast (ordered) dithering, 1024 anti-aliasing, 2048 scroll bars.
int IM_SetViewOptions(QWidget* view, int flags);
// 1..5000 percent; 0 shrink, -1 grow, -2 stretch, -3 fit width, -4 fit height.
int IM_SetViewScale(QWidget* view, int scale);
// 0 none, 1 right (a quarter turn clockwise), 2 upside down, 3 left.
int IM_RotateView(QWidget* view, int quarterTurns, int reserved);
// Axis 0 horizontal or 64 vertical, plus 1 on or 0 off.
int IM_MirrorView(QWidget* view, int axisAndState);
int IM_SetViewPos(QWidget* view, int x, int y);
int IM_GetViewPosX(QWidget* view);
int IM_GetViewPosY(QWidget* view);
// The picture's size as shown (zoomed, aspect kept, rotated).
int IM_GetLogWidth(QWidget* view);
int IM_GetLogHeight(QWidget* view);
// The rectangle the picture covers in the widget (it may reach beyond the widget when
// scrolled); answers -1 when there is no picture to place yet.
int IM_GetViewRect(QWidget* view, QRect* drawn);
// Paints the part `area` of the view (widget coordinates; 0, 0, 32767, 32767 for all of it) into
// `dc`, whose origin is the widget's corner.
int IM_Paint(QWidget* view, QPainter* dc, const QRect& area);
// The handle of the palette the view shows with on a display of 8 bits or fewer (never 0
// for a defined view).
int IM_GetPalette(QWidget* view);
// The colours of a palette handle into `colours` (0xFFRRGGBB); answers how many it has.
int IM_GetPaletteColors(int palette, unsigned* colours, int size);
// Views inside `window` follow the common palette of `paletteWindow`, optimized for all their
// pictures; 0 gives them their own palettes again.
int IM_SetPalWindow(QWidget* window, QWidget* paletteWindow);
// Called on the user-interface thread each time a view has painted the first picture (or part
// of one) of its buffer's current definition, with the view's widget: for measurements of how
// soon a picture shows. An empty function removes it.
void IM_SetFirstPictureHook(std::function<void(QWidget* view)> hook);
// Where views learn the display's colour depth (bits per pixel), on the user-interface thread:
// at 8 bits or fewer they dither to a palette. The program installs its screen's; without a
// provider, the primary screen's depth counts.
void IM_SetScreenDepthProvider(std::function<int()> provider);
