// The IM_ interface of the imaging engine: numbered image buffers decoded in the background
// and painted into Qt painters. Paths and texts are zero-terminated UTF-8. Functions that
// answer a status answer 0 for success and a negative number for bad arguments; the size and
// status queries answer 0 for buffers that are not defined (or not opened yet).
//
// Buffer status bits: 1 defined, 2 opened (header known), 4 decoded, 8 error, 16 decoding.
// Pages count from 0.
#pragma once

class QPainter;
class QRect;
class QWidget;

// Counted: every user calls IM_Init(0) once when it starts and IM_DeInit() when it ends; when
// the last user ends, every buffer is released.
int IM_Init(int reserved);
void IM_DeInit();

// A buffer number that no other buffer uses; never 0 to 7.
int IM_GetUniqueBuf();

// Defines the buffer as the file (or "http://" / "https://" address) and starts decoding it in
// the background; an empty path releases the buffer. Defining a buffer again cancels its
// previous decode.
int IM_DefineImage(int buffer, const char* path);
int IM_DefineImageEx(int buffer, const char* path, int reserved, int page, int reserved2);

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

// Paints the buffer into `dc`, fitted and aligned inside a box by `flags` (1 top, 2 bottom,
// 4 left, 8 right, none centred; 16 stretch, 64 grow, neither shrink), clipped to `clip`. The
// box's corner is `target`'s corner; its size is `size`'s when that is not empty, else
// `target`'s. Stretching into the image's own size copies the pixels one to one; transparent
// pixels leave what lies under them. Answers 0, or -1 when the buffer has no picture yet.
int IM_PaintDC(QPainter* dc, int buffer, const QRect& target, const QRect& size,
               const QRect& clip, int flags);
