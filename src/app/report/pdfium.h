/*
 * Gives the program what it needs to call PDFium through function pointers, without the library's
 * own headers. The handle types are opaque, the records mirror the library's memory layout, and
 * the enums hold the argument and result values that the calls exchange. One macro list names the
 * functions, and its expansion builds the table of pointers, so a signature stands in a single
 * place. Neither compiler nor linker compares these declarations with the loaded library: a wrong
 * field order, width or parameter type shows itself at run time as corrupted arguments.
 */
#pragma once
// The C interface of the PDF library PDFium, as far as the program uses it: its handle types and
// records, and every function with its documented signature. The library is loaded at run time
// (report/pdf.h); nothing here is linked.
#include <cstdint>

namespace veriroz_razad::pdfium {

extern "C" {

using FPDF_BOOL = int;
using FPDF_DWORD = unsigned long;
using FPDF_WCHAR = unsigned short;
using FPDF_BYTESTRING = const char*;
using FPDF_WIDESTRING = const FPDF_WCHAR*;

// The handle types stay incomplete, so code can pass such pointers on but cannot look inside or
// delete them. Having a separate struct for each kind lets the compiler reject a page where a
// document is expected. The matching release calls are in the function list: FPDF_CloseDocument,
// FPDF_ClosePage, FPDFBitmap_Destroy, FPDFText_ClosePage and FPDFFont_Close.
struct fpdf_document_t__;
struct fpdf_page_t__;
// Ownership depends on the origin of the object. One read from a page or form belongs to that
// page; a newly created one belongs to the caller until FPDFPage_InsertObject hands it to a page.
// FPDFPageObj_Destroy is for objects that were not handed over.
struct fpdf_pageobject_t__;
// A segment belongs to its path object and has no release call. Its handle type points to const,
// as segments are read and not changed through it.
struct fpdf_pathsegment_t;
struct fpdf_bitmap_t__;
// Built by FPDFText_LoadPage from a loaded page, and to be closed before that page is.
struct fpdf_textpage_t__;
struct fpdf_font_t__;
// Lives from FPDFDOC_InitFormFillEnvironment to FPDFDOC_ExitFormFillEnvironment. The
// FPDF_FORMFILLINFO given at the start must stay valid for that whole time, because the library
// keeps the pointer.
struct fpdf_form_handle_t__;
using FPDF_DOCUMENT = fpdf_document_t__*;
using FPDF_PAGE = fpdf_page_t__*;
using FPDF_PAGEOBJECT = fpdf_pageobject_t__*;
using FPDF_PATHSEGMENT = const fpdf_pathsegment_t*;
using FPDF_BITMAP = fpdf_bitmap_t__*;
using FPDF_TEXTPAGE = fpdf_textpage_t__*;
using FPDF_FONT = fpdf_font_t__*;
using FPDF_FORMHANDLE = fpdf_form_handle_t__*;

// Maps (x, y) to (a x + c y + e, b x + d y + f). For example {2, 0, 0, 3, 10, 20} takes (1, 1) to
// (12, 23). The fields are single floats, as the library writes them through a pointer to this
// record.
struct FS_MATRIX {
    float a, b, c, d, e, f;
};

// In page coordinates y grows upwards, so top is the larger of the two y values. The order here
// differs from the four pointers of FPDFPageObj_GetBounds, which are left, bottom, right, top.
struct FS_RECTF {
    float left, top, right, bottom;
};

// Reading a document block by block.
struct FPDF_FILEACCESS {
    // The length in bytes. unsigned long has 32 bits on Windows and 64 on 64-bit Linux, so on
    // Windows a length of 4 GiB or more does not fit.
    unsigned long m_FileLen;
    // Copies `size` bytes from byte offset `position` into `buffer`; nonzero means success, zero
    // an error. The library fetches blocks when it needs them, also after loading, so the data
    // source must stay open until the document is closed.
    int (*m_GetBlock)(void* param, unsigned long position, unsigned char* buffer, unsigned long size);
    // Handed back unchanged as the first argument of m_GetBlock. It carries the reader's state,
    // since a plain C function pointer cannot capture any.
    void* m_Param;
};

// Writing a document.
struct FPDF_FILEWRITE {
    // Must be 1, the version of the interface that consists of these two members.
    int version;
    // Receives consecutive pieces of the saved file; returning zero reports a failed write. There
    // is no separate state pointer: `self` is this very record, so a writer that needs state keeps
    // it in an object built around the record and gets back to it from `self`.
    int (*WriteBlock)(FPDF_FILEWRITE* self, const void* data, unsigned long size);
};

// Eight 16-bit fields, 16 bytes in all. FFI_GetLocalTime returns the record by value, so its size
// and field order are part of the calling interface.
struct FPDF_SYSTEMTIME {
    unsigned short wYear, wMonth, wDayOfWeek, wDay, wHour, wMinute, wSecond, wMilliseconds;
};

// The form-fill environment's callbacks (version 1: none of the XFA members is read). Every
// callback the program leaves empty is optional.
struct FPDF_FORMFILLINFO {
    // To be set before FPDFDOC_InitFormFillEnvironment is called: a record that is merely zeroed
    // carries version 0, for which the library gives no handle.
    int version;
    void (*Release)(FPDF_FORMFILLINFO*);
    // The four doubles are left, top, right and bottom of the area in page coordinates, here and
    // in the next callback.
    void (*FFI_Invalidate)(FPDF_FORMFILLINFO*, FPDF_PAGE, double, double, double, double);
    void (*FFI_OutputSelectedRect)(FPDF_FORMFILLINFO*, FPDF_PAGE, double, double, double, double);
    void (*FFI_SetCursor)(FPDF_FORMFILLINFO*, int);
    // Takes the interval in milliseconds and the function to call when it has passed. The returned
    // number identifies the timer: it is the argument of that function and what FFI_KillTimer
    // later receives.
    int (*FFI_SetTimer)(FPDF_FORMFILLINFO*, int, void (*)(int));
    void (*FFI_KillTimer)(FPDF_FORMFILLINFO*, int);
    FPDF_SYSTEMTIME (*FFI_GetLocalTime)(FPDF_FORMFILLINFO*);
    void (*FFI_OnChange)(FPDF_FORMFILLINFO*);
    // The last argument is the page index, counted from 0.
    FPDF_PAGE (*FFI_GetPage)(FPDF_FORMFILLINFO*, FPDF_DOCUMENT, int);
    FPDF_PAGE (*FFI_GetCurrentPage)(FPDF_FORMFILLINFO*, FPDF_DOCUMENT);
    int (*FFI_GetRotation)(FPDF_FORMFILLINFO*, FPDF_PAGE);
    void (*FFI_ExecuteNamedAction)(FPDF_FORMFILLINFO*, FPDF_BYTESTRING);
    void (*FFI_SetTextFieldFocus)(FPDF_FORMFILLINFO*, FPDF_WIDESTRING, FPDF_DWORD, FPDF_BOOL);
    void (*FFI_DoURIAction)(FPDF_FORMFILLINFO*, FPDF_BYTESTRING);
    void (*FFI_DoGoToAction)(FPDF_FORMFILLINFO*, int, int, float*, int);
    // Null keeps the document's JavaScript from running, in library builds that support it at all.
    void* m_pJsPlatform;
    // The tail belongs to the later interface version. It follows the members that version 1 uses,
    // so its size does not move their offsets.
    FPDF_BOOL xfa_disabled;
    void* xfa_callbacks[16];
};

}  // extern "C"

// Error codes of FPDF_GetLastError.
enum : unsigned long {
    // The code describes the most recent failure, so FPDF_GetLastError has to be asked right after
    // the failed call, before another library call can replace it. The underlying type equals that
    // function's result type, so the two compare without conversion.
    FPDF_ERR_SUCCESS = 0,
    FPDF_ERR_UNKNOWN = 1,
    FPDF_ERR_FILE = 2,
    FPDF_ERR_FORMAT = 3,
    // Covers both cases, a password that is missing and one that is wrong.
    FPDF_ERR_PASSWORD = 4,
    FPDF_ERR_SECURITY = 5,
    FPDF_ERR_PAGE = 6,
};

// Page object types.
enum : int { FPDF_PAGEOBJ_TEXT = 1, FPDF_PAGEOBJ_PATH = 2, FPDF_PAGEOBJ_FORM = 5 };
// Path segment types.
enum : int { FPDF_SEGMENT_LINETO = 0, FPDF_SEGMENT_BEZIERTO = 1, FPDF_SEGMENT_MOVETO = 2 };
// Fill modes.
enum : int { FPDF_FILLMODE_NONE = 0, FPDF_FILLMODE_ALTERNATE = 1, FPDF_FILLMODE_WINDING = 2 };
// Bitmap formats and render flags.
enum : int { FPDFBitmap_BGRA = 4 };
// Bits to be joined with |: both together give 0x11. FPDF_ANNOT draws the annotations too;
// FPDF_REVERSE_BYTE_ORDER writes the channels as RGBA instead of BGRA.
enum : int { FPDF_ANNOT = 0x01, FPDF_REVERSE_BYTE_ORDER = 0x10 };
// What FPDF_GetFormType gives for a document without a form.
enum : int { FORMTYPE_NONE = 0 };
// Font types of FPDFText_LoadFont.
enum : int { FPDF_FONT_TYPE1 = 1, FPDF_FONT_TRUETYPE = 2 };

// Every function the program calls, as X(name, result type, parameter list).
#define RAZAD_PDFIUM_FUNCTIONS(X)                                                                              \
    /* library */                                                                                              \
    X(FPDF_InitLibrary, void, ())                                                                              \
    X(FPDF_DestroyLibrary, void, ())                                                                           \
    X(FPDF_GetLastError, unsigned long, ())                                                                    \
    /* documents */                                                                                            \
    X(FPDF_LoadCustomDocument, FPDF_DOCUMENT, (FPDF_FILEACCESS*, FPDF_BYTESTRING))                             \
    X(FPDF_CreateNewDocument, FPDF_DOCUMENT, ())                                                               \
    X(FPDF_GetPageCount, int, (FPDF_DOCUMENT))                                                                 \
    X(FPDF_GetFormType, int, (FPDF_DOCUMENT))                                                                  \
    X(FPDFDOC_InitFormFillEnvironment, FPDF_FORMHANDLE, (FPDF_DOCUMENT, FPDF_FORMFILLINFO*))                   \
    X(FPDFDOC_ExitFormFillEnvironment, void, (FPDF_FORMHANDLE))                                                \
    X(FPDF_SaveAsCopy, FPDF_BOOL, (FPDF_DOCUMENT, FPDF_FILEWRITE*, FPDF_DWORD))                                \
    X(FPDF_CloseDocument, void, (FPDF_DOCUMENT))                                                               \
    /* pages */                                                                                                \
    X(FPDF_LoadPage, FPDF_PAGE, (FPDF_DOCUMENT, int))                                                          \
    X(FPDF_ClosePage, void, (FPDF_PAGE))                                                                       \
    X(FPDF_GetPageWidthF, float, (FPDF_PAGE))                                                                  \
    X(FPDF_GetPageHeightF, float, (FPDF_PAGE))                                                                 \
    X(FPDFPage_GetRotation, int, (FPDF_PAGE))                                                                  \
    X(FPDF_GetPageBoundingBox, FPDF_BOOL, (FPDF_PAGE, FS_RECTF*))                                              \
    X(FPDFPage_New, FPDF_PAGE, (FPDF_DOCUMENT, int, double, double))                                           \
    X(FPDFPage_GenerateContent, FPDF_BOOL, (FPDF_PAGE))                                                        \
    /* rendering a page to a bitmap */                                                                         \
    X(FPDFBitmap_CreateEx, FPDF_BITMAP, (int, int, int, void*, int))                                           \
    X(FPDFBitmap_FillRect, void, (FPDF_BITMAP, int, int, int, int, FPDF_DWORD))                                \
    X(FPDF_RenderPageBitmap, void, (FPDF_BITMAP, FPDF_PAGE, int, int, int, int, int, int))                     \
    X(FPDF_FFLDraw, void, (FPDF_FORMHANDLE, FPDF_BITMAP, FPDF_PAGE, int, int, int, int, int, int))             \
    X(FPDFBitmap_GetBuffer, void*, (FPDF_BITMAP))                                                              \
    X(FPDFBitmap_GetStride, int, (FPDF_BITMAP))                                                                \
    X(FPDFBitmap_GetWidth, int, (FPDF_BITMAP))                                                                 \
    X(FPDFBitmap_GetHeight, int, (FPDF_BITMAP))                                                                \
    X(FPDFBitmap_GetFormat, int, (FPDF_BITMAP))                                                                \
    X(FPDFBitmap_Destroy, void, (FPDF_BITMAP))                                                                 \
    /* reading page objects */                                                                                 \
    X(FPDFPage_CountObjects, int, (FPDF_PAGE))                                                                 \
    X(FPDFPage_GetObject, FPDF_PAGEOBJECT, (FPDF_PAGE, int))                                                   \
    X(FPDFPageObj_GetType, int, (FPDF_PAGEOBJECT))                                                             \
    X(FPDFPageObj_GetMatrix, FPDF_BOOL, (FPDF_PAGEOBJECT, FS_MATRIX*))                                         \
    X(FPDFPageObj_GetBounds, FPDF_BOOL, (FPDF_PAGEOBJECT, float*, float*, float*, float*))                     \
    X(FPDFPageObj_GetStrokeWidth, FPDF_BOOL, (FPDF_PAGEOBJECT, float*))                                        \
    X(FPDFPageObj_GetStrokeColor, FPDF_BOOL,                                                                   \
      (FPDF_PAGEOBJECT, unsigned int*, unsigned int*, unsigned int*, unsigned int*))                           \
    X(FPDFPageObj_GetFillColor, FPDF_BOOL,                                                                     \
      (FPDF_PAGEOBJECT, unsigned int*, unsigned int*, unsigned int*, unsigned int*))                           \
    X(FPDFPath_GetDrawMode, FPDF_BOOL, (FPDF_PAGEOBJECT, int*, FPDF_BOOL*))                                    \
    X(FPDFPath_GetPathSegment, FPDF_PATHSEGMENT, (FPDF_PAGEOBJECT, int))                                       \
    X(FPDFPathSegment_GetPoint, FPDF_BOOL, (FPDF_PATHSEGMENT, float*, float*))                                 \
    X(FPDFPathSegment_GetType, int, (FPDF_PATHSEGMENT))                                                        \
    X(FPDFPathSegment_GetClose, FPDF_BOOL, (FPDF_PATHSEGMENT))                                                 \
    X(FPDFFormObj_CountObjects, int, (FPDF_PAGEOBJECT))                                                        \
    X(FPDFFormObj_GetObject, FPDF_PAGEOBJECT, (FPDF_PAGEOBJECT, unsigned long))                                \
    X(FPDFText_LoadPage, FPDF_TEXTPAGE, (FPDF_PAGE))                                                           \
    X(FPDFText_ClosePage, void, (FPDF_TEXTPAGE))                                                               \
    X(FPDFText_CountChars, int, (FPDF_TEXTPAGE))                                                               \
    X(FPDFText_GetUnicode, unsigned int, (FPDF_TEXTPAGE, int))                                                 \
    X(FPDFText_GetTextObject, FPDF_PAGEOBJECT, (FPDF_TEXTPAGE, int))                                           \
    X(FPDFText_GetCharOrigin, FPDF_BOOL, (FPDF_TEXTPAGE, int, double*, double*))                               \
    X(FPDFTextObj_GetText, unsigned long, (FPDF_PAGEOBJECT, FPDF_TEXTPAGE, FPDF_WCHAR*, unsigned long))        \
    /* creating page content */                                                                                \
    X(FPDFPageObj_CreateNewPath, FPDF_PAGEOBJECT, (float, float))                                              \
    X(FPDFPath_MoveTo, FPDF_BOOL, (FPDF_PAGEOBJECT, float, float))                                             \
    X(FPDFPath_LineTo, FPDF_BOOL, (FPDF_PAGEOBJECT, float, float))                                             \
    X(FPDFPath_BezierTo, FPDF_BOOL, (FPDF_PAGEOBJECT, float, float, float, float, float, float))               \
    X(FPDFPath_Close, FPDF_BOOL, (FPDF_PAGEOBJECT))                                                            \
    X(FPDFPath_SetDrawMode, FPDF_BOOL, (FPDF_PAGEOBJECT, int, FPDF_BOOL))                                      \
    X(FPDFPageObj_SetFillColor, FPDF_BOOL, (FPDF_PAGEOBJECT, unsigned int, unsigned int, unsigned int, unsigned int))   \
    X(FPDFPageObj_SetStrokeColor, FPDF_BOOL, (FPDF_PAGEOBJECT, unsigned int, unsigned int, unsigned int, unsigned int)) \
    X(FPDFPageObj_SetStrokeWidth, FPDF_BOOL, (FPDF_PAGEOBJECT, float))                                         \
    X(FPDFPageObj_CreateTextObj, FPDF_PAGEOBJECT, (FPDF_DOCUMENT, FPDF_FONT, float))                           \
    X(FPDFText_SetText, FPDF_BOOL, (FPDF_PAGEOBJECT, FPDF_WIDESTRING))                                         \
    X(FPDFText_LoadFont, FPDF_FONT, (FPDF_DOCUMENT, const std::uint8_t*, std::uint32_t, int, FPDF_BOOL))       \
    X(FPDFFont_Close, void, (FPDF_FONT))                                                                       \
    X(FPDFPageObj_Transform, void, (FPDF_PAGEOBJECT, double, double, double, double, double, double))          \
    X(FPDFPageObj_NewImageObj, FPDF_PAGEOBJECT, (FPDF_DOCUMENT))                                               \
    X(FPDFImageObj_SetBitmap, FPDF_BOOL, (FPDF_PAGE*, int, FPDF_PAGEOBJECT, FPDF_BITMAP))                      \
    X(FPDFImageObj_LoadJpegFileInline, FPDF_BOOL, (FPDF_PAGE*, int, FPDF_PAGEOBJECT, FPDF_FILEACCESS*))        \
    X(FPDFPage_InsertObject, void, (FPDF_PAGE, FPDF_PAGEOBJECT))                                               \
    X(FPDFPageObj_Destroy, void, (FPDF_PAGEOBJECT))

// The table of the library's functions, each looked up by its exported name.
struct Functions {
// Turns one list entry into one member: X(FPDF_GetPageCount, int, (FPDF_DOCUMENT)) becomes
// int(*FPDF_GetPageCount)(FPDF_DOCUMENT) = nullptr. The parameter list travels in its own
// parentheses, so that its commas do not split the macro's arguments.
#define RAZAD_PDFIUM_MEMBER(name, result, params) result(*name) params = nullptr;
    // The pointers are null until they are filled in, and calling one before that is undefined. A
    // further function needs one new entry in the list. Its name must be spelled exactly as the
    // library exports it, since the member name doubles as the name to look up.
    RAZAD_PDFIUM_FUNCTIONS(RAZAD_PDFIUM_MEMBER)
#undef RAZAD_PDFIUM_MEMBER
};

}  // namespace veriroz_razad::pdfium
