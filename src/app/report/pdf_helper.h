#pragma once
// The PDF helper: the program file started once more, as a process of its own, that loads and reads
// the pages of PDF files for the program within limits on its memory and time. The PDF library may
// parse a page without end (a form that draws itself, twice on every level): a page within the
// limits is read as it is, one beyond them fails, the helper is replaced, and the program goes on.
// The program itself never loads a page of a PDF file from outside.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string_view>

#include "app/report/pdf.h"
#include "platform/helper_process.h"

namespace veriroz_razad::pdf {

// The argument that starts the program as the helper, and the helper's limits.
inline constexpr std::string_view kHelperArgument = "--pdf-helper";
inline constexpr std::size_t kPageMemoryMb = 256;
inline constexpr int kPageSeconds = 60;

// The program file started as the helper: the program names its own file at its start, before it
// reads a page; otherwise (tests, tools) the program "razad" beside this one.
void set_helper_program(std::filesystem::path program);

// What the helper does with a file: render every page, or read the vector content of one.
enum class PageWork : std::uint8_t { Render, Vectors };

// Has the helper do `work` on `file` (on its page `page` where one page is read), with the library
// file of `bound` (the caller holds the binding: its lock keeps every other thread away from the
// helper). Each page value of the answer, which `page_message` starts, is handed to `take` (false:
// it is no page, or one too many). Fails with what failed in the helper, or with "PDF-Seite zu
// komplex: Seite {} …" when the helper ran out of memory or time, naming the page asked for, or the
// page after those rendered.
razad_platform::Status run_pages(const Bound& bound, PageWork work, const std::filesystem::path& file,
                                 std::uint64_t page, const std::function<bool(razad_platform::MessageReader&)>& take);

// The start of the helper's message with a page's value, which is put after it.
razad_platform::MessageWriter page_message();

// Whether the program was started as the helper; its whole work is `serve_helper` then.
bool started_as_helper(int argc, char** argv);
int serve_helper(int argc, char** argv);

}  // namespace veriroz_razad::pdf
