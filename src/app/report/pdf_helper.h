#pragma once
// The PDF helper: the program file started once more, as a process of its own, that loads and reads
// the pages of PDF files for the program within limits on its memory and time. The PDF library may
// parse a page without end (a form that draws itself, twice on every level): a page within the
// limits is read as it is, one beyond them fails, the helper is replaced, and the program goes on.
// The program itself never loads a page of a PDF file from outside.
//
// A page is handed on only when it was done whole: the helper counts the allocations that fail in
// the PDF library (which would leave out a picture it cannot hold and draw the page all the same)
// and in the program's own work on the page pictures, and a page during which one failed is a
// failure for want of memory.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/report/pdf.h"
#include "platform/helper_process.h"

namespace veriroz_razad::pdf {

// The argument that starts the program as the helper, and the time it may take for a page.
inline constexpr std::string_view kHelperArgument = "--pdf-helper";
inline constexpr int kPageSeconds = 60;

// The memory the helper may map for a job beyond what it holds when the job comes: a sixteenth of
// the machine's memory (in whole quarters of a GiB), at least 1 GiB and at most 2 GiB. The largest plans take some 350 MB (an
// A1 colour scan at 600 dpi, a CAD sheet of 200,000 labels); a page that grows without end
// reaches the bound within seconds.
std::size_t page_memory();
// The helper's limits for a job: `page_memory` and `kPageSeconds`, unless set otherwise; other
// limits from the next job on, or these again (tests, benchmarks).
razad_platform::HelperLimits page_limits();
void set_page_limits(std::optional<razad_platform::HelperLimits> limits);

// The program file started as the helper: the program names its own file at its start, before it
// reads a page; otherwise (tests, tools) the program "razad" beside this one.
void set_helper_program(std::filesystem::path program);

// What the helper does with a file: render every page from one on, or read the vector content of one.
enum class PageWork : std::uint8_t { Render, Vectors };

// Has the helper do `work` on `file` from page `first` on (counted from 1): render that page and
// every one after it, or read that page's vector content, with the library file of `bound` (the
// caller holds the binding: its lock keeps every other thread away from the helper). Each page's
// value, put after `page_message`, is handed to `take` with its number (false: it is no page, or
// one too many). A page that fails does not end the rendering: the pages after it are rendered.
// A page (or the loading of the library or the file) at which the helper ended is tried once
// more on a new helper, and so is a page that ran out of memory after earlier pages of the job
// (which may have kept some of theirs); one that had all the memory it may take would run out
// again. The messages of what failed in the end, in
// order, each naming the page and why ("PDF-Seite zu komplex: Seite 3 liess sich nicht mit
// 4096 MB Speicher lesen"); none when every page was done.
std::vector<std::string> run_pages(const Bound& bound, PageWork work, const std::filesystem::path& file,
                                   std::uint64_t first,
                                   const std::function<bool(std::uint64_t number, razad_platform::MessageReader&)>& take);

// The helper's messages while it works on a file: the file is open and has `pages` pages (at most
// the pages it reads), the value of page `number` follows (put after the returned start).
void send_opened(razad_platform::HelperOut& out, std::uint64_t pages);
razad_platform::MessageWriter page_message(std::uint64_t number);
// The helper's check that a page was done whole: fails with "zu wenig Speicher" where an
// allocation failed since the count `failed` (razad_platform::failed_allocations()) was taken.
razad_platform::Status done_whole(std::uint64_t failed);

// Whether the program was started as the helper ("--pdf-helper" first); its whole work is
// `serve_helper` then, which refuses to start without exactly its memory limit after it.
bool started_as_helper(int argc, char** argv);
int serve_helper(int argc, char** argv);

}  // namespace veriroz_razad::pdf
