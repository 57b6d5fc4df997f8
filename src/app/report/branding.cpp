/*
 * Keeps the report templates and their pictures in one settings folder and prepares their texts
 * for a report. The templates form a single JSON file, while pictures lie beside it as PNG files
 * which a template refers to by bare file name. Imports are decoded, encoded anew and written by
 * store_image; read_image fetches the bytes back for sharing and for the report head. Loading
 * falls back to a default template on failure, whereas saving and importing return an error text.
 */
#include "app/report/branding.h"

#include <algorithm>
#include <system_error>

#include "basis/image.h"
#include "platform/dirs.h"
#include "platform/files.h"
#include "platform/uuid.h"
#include "shared/base64.h"
#include "shared/json_read.h"
#include "shared/text.h"

namespace veriroz_razad::branding {

namespace fs = std::filesystem;
namespace text = razad_shared::text;
namespace image = razad_basis::image;
using razad_platform::fail;
using razad_shared::model::SharedTemplate;

namespace {

constexpr std::string_view kFile = "vorlagen.json";
constexpr std::string_view kNoFolder = "Kein Ordner für Einstellungen gefunden.";
constexpr std::string_view kSharedPrefix = "Firma: ";
// Imported pictures are shrunk to fit this square.
constexpr std::uint32_t kImageBox = 1000;

// The lines of a text: split at line feeds, a carriage return before a line feed dropped, no line
// after a final line feed; an empty text has none.
template <class Fn>
void each_line(std::string_view all, Fn&& fn) {
    // "a\r\nb\n" gives "a" and "b", and a lone "\n" gives one empty line. A carriage return at the
    // very end, with no line feed after it, stays in the line.
    while (!all.empty()) {
        std::size_t end = all.find('\n');
        std::string_view line = all.substr(0, end);
        if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
        fn(line);
        if (end == std::string_view::npos) break;
        all.remove_prefix(end + 1);
    }
}

// Calls fn for every maximal run of characters that are not white space.
template <class Fn>
void each_word(std::string_view line, Fn&& fn) {
    std::size_t start = std::string_view::npos;
    for (std::size_t i = 0; i < line.size();) {
        // Bytes that are not valid UTF-8 count as part of a word, so damaged text is kept rather
        // than dropped.
        auto step = text::utf8_step(line, i);
        const bool space = step.valid && text::is_white_space(step.code);
        if (space && start != std::string_view::npos) {
            fn(line.substr(start, i - start));
            start = std::string_view::npos;
        } else if (!space && start == std::string_view::npos) {
            start = i;
        }
        i += step.length;
    }
    // A word that reaches the end of the line has no white space after it to close it in the loop.
    if (start != std::string_view::npos) fn(line.substr(start));
}

// Returns the bare file name, not the path: that is what a template stores and what read_image
// joins to the folder again.
Result<std::string> store_image(const image::RgbaImage& picture, std::string_view kind) {
    auto folder = dir();
    if (!folder) return fail(std::string(kNoFolder));
    std::error_code ec;
    fs::create_directories(*folder, ec);
    if (ec) return fail("Bild nicht speicherbar: " + razad_platform::errno_text(ec.value()));
    auto png = image::encode_png(picture);
    if (!png) return fail("Bild nicht speicherbar: " + png.error());
    // Part of a fresh UUID gives each import its own name, such as "logo-1a2b3c4d.png", so a new
    // picture does not replace one that another template still uses.
    std::string name = std::string(kind) + "-" + razad_platform::new_uuid_v4().substr(0, 8) + ".png";
    const std::string_view pieces[] = {*png};
    if (auto failed = razad_platform::replace_file(*folder / name, pieces))
        return fail("Bild nicht speicherbar: " + razad_platform::errno_text(failed->err));
    return name;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Templates

Template Template::make(std::string name) {
    Template t;
    t.name = std::move(name);
    return t;
}

// Repeated prefixes all go: "Firma: Firma: Nord" becomes "Nord". The result points into the
// argument, which must outlive it.
std::string_view shared_name(std::string_view name) {
    while (name.starts_with(kSharedPrefix)) name.remove_prefix(kSharedPrefix.size());
    return name;
}

// Has a side effect on disk: a shared logo is written as a new file on each call. A logo that
// can't be decoded or stored is left out and the template is still returned. The signer and the
// signature image keep their defaults.
Template Template::from_shared(const SharedTemplate& shared) {
    Template t = make(std::string(kSharedPrefix) + shared.name);
    t.company = shared.company;
    t.contact = shared.contact;
    t.accent = shared.accent;
    t.footer = shared.footer;
    t.signature = shared.signature;
    t.place = shared.place;
    if (shared.logo) {
        if (auto bytes = razad_shared::base64::decode(*shared.logo)) {
            if (auto stored = import_image_bytes(*bytes, "logo")) t.logo = std::move(stored).value();
        }
    }
    return t;
}

// The prefix is removed here because from_shared adds it, so names do not grow on each round trip.
// The logo travels as base64 of the file's bytes, and one that can't be read is omitted.
SharedTemplate Template::to_shared() const {
    SharedTemplate s;
    s.name = std::string(shared_name(name));
    s.company = company;
    s.contact = contact;
    s.accent = accent;
    if (auto bytes = read_image(logo)) s.logo = razad_shared::base64::encode(*bytes);
    s.footer = footer;
    s.signature = signature;
    s.place = place;
    return s;
}

// A missing folder, an unreadable file and malformed JSON all end in the same way, with one
// template named "Standard". The list returned is never empty, which active_index relies on when
// it falls back to 0.
Templates Templates::load() {
    Templates out;
    if (auto folder = dir()) {
        if (auto bytes = razad_platform::read_bytes(*folder / kFile)) {
            std::string_view body = *bytes;
            while (body.starts_with("\xEF\xBB\xBF")) body.remove_prefix(3);
            if (auto read = razad_shared::json::from_text<Templates>(body)) out = std::move(read).value();
        }
    }
    if (out.list.empty()) out.list.push_back(Template::make("Standard"));
    return out;
}

Status Templates::save() const {
    auto folder = dir();
    if (!folder) return fail(std::string(kNoFolder));
    const std::string body = razad_shared::json::pretty(*this);
    const std::string_view pieces[] = {body};
    if (auto failed = razad_platform::replace_file(*folder / kFile, pieces))
        return fail("Vorlagen nicht speicherbar: " + razad_platform::errno_text(failed->err));
    return {};
}

// Takes the first gap from 2 upwards: with "Vorlage 2" and "Vorlage 4" in the list the result is
// "Vorlage 3".
std::string Templates::free_name() const {
    for (std::size_t n = 2;; ++n) {
        std::string name = "Vorlage " + std::to_string(n);
        if (std::none_of(list.begin(), list.end(), [&](const Template& t) { return t.name == name; })) return name;
    }
}

// An active name that no longer matches a template counts like none. Among equal names the first
// wins.
std::size_t Templates::active_index() const {
    if (!active) return 0;
    auto it = std::find_if(list.begin(), list.end(), [&](const Template& t) { return t.name == *active; });
    return it == list.end() ? 0 : static_cast<std::size_t>(it - list.begin());
}

// ---------------------------------------------------------------------------------------------
// Pictures

std::optional<fs::path> dir() {
    // Only names the folder; store_image creates it when the first picture is written.
    auto config = razad_platform::config_dir();
    if (!config) return std::nullopt;
    return *config / "Vorlagen";
}

std::optional<std::string> read_image(const std::optional<std::string>& name) {
    // The name comes from stored data, so anything but a bare file name is turned away before it
    // is joined: a path in it could lead out of the folder.
    if (!name || !text::is_bare_file_name(*name)) return std::nullopt;
    auto folder = dir();
    if (!folder) return std::nullopt;
    auto bytes = razad_platform::read_bytes(*folder / *name);
    if (!bytes) return std::nullopt;
    return std::move(bytes).value();
}

Result<std::string> import_image(const fs::path& path, std::string_view kind) {
    // A file larger than any picture the decoder takes is not read whole: the decoder refuses the
    // first byte too many.
    auto bytes = razad_platform::read_regular_file(path, image::Caps{}.max_bytes + 1);
    if (!bytes) return fail("Bild nicht lesbar: " + bytes.error());
    auto picture = image::decode(*bytes);
    if (!picture) return std::move(picture).take_error();
    return store_image(image::fit_into(std::move(picture).value(), kImageBox, kImageBox), kind);
}

// Unlike import_image this keeps the decoded size, without fitting it into the square.
Result<std::string> import_image_bytes(std::string_view bytes, std::string_view kind) {
    auto picture = image::decode(bytes);
    if (!picture) return std::move(picture).take_error();
    return store_image(*picture, kind);
}

// ---------------------------------------------------------------------------------------------
// Texts

std::vector<std::string> wrap(std::string_view all, std::size_t max) {
    // Fills lines greedily and counts characters, not bytes. With max 10, "Halle Nord Ost" gives
    // "Halle Nord" (5 + 1 + 4 = 10 still fits) and "Ost". A word longer than max is not split but
    // gets a line of its own.
    std::vector<std::string> out;
    each_line(all, [&](std::string_view line) {
        std::string current;
        std::size_t chars = 0;
        each_word(line, [&](std::string_view word) {
            const std::size_t word_chars = text::char_count(word);
            if (!current.empty() && max < chars + word_chars + 1) {
                out.push_back(std::move(current));
                current.clear();
                chars = 0;
            } else if (!current.empty()) {
                current.push_back(' ');
                ++chars;
            }
            current.append(word);
            chars += word_chars;
        });
        // Runs for blank lines too, so an empty line in the text stays an empty line in the
        // result.
        out.push_back(std::move(current));
    });
    return out;
}

ReportHead ReportHead::from_template(const Template& t, std::string_view fallback_signer,
                                     std::string_view order_number, std::string_view remark) {
    ReportHead head;
    head.company = text::trim(t.company);
    head.contact = text::trim(t.contact);
    head.footer = text::trim(t.footer);
    head.order_number = text::trim(order_number);
    head.remark = text::trim(remark);
    std::string_view signer = text::trim(t.signer);
    // The fallback steps in also when the template's signer is only white space, as the test comes
    // after trimming.
    head.signer = signer.empty() ? text::trim(fallback_signer) : signer;
    head.place = text::trim(t.place);
    // A picture that can't be read leaves its field empty; the head is built all the same.
    head.logo = read_image(t.logo);
    head.signature_image = read_image(t.signature_image);
    head.signature = t.signature;
    head.skip_tables = false;
    head.accent = t.accent;
    return head;
}

// The views point into `contact`, so they hold only while this head lives and its contact text is
// unchanged. Unlike in wrap, blank lines are dropped.
std::vector<std::string_view> ReportHead::contact_lines() const {
    std::vector<std::string_view> out;
    each_line(contact, [&](std::string_view line) {
        line = text::trim(line);
        if (!line.empty()) out.push_back(line);
    });
    return out;
}

}  // namespace veriroz_razad::branding
