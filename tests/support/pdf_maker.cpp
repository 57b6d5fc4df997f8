/*
 * Builds small PDF files as strings in memory, from a page description to the finished bytes.
 * pdf_bytes collects numbered objects in a Writer, reserving ids where an object must be referred
 * to before its body is known, and Writer::finish joins the bodies while recording where each one
 * starts. Those offsets feed the cross-reference table from pdf_tail, so text may not be inserted
 * between objects without being counted. The helpers at the top write numbers and streams and
 * compute the password entries. Nothing is compressed, so the content streams stay readable in the
 * output.
 */
#include "support/pdf_maker.h"

#include <openssl/evp.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "support/support.h"

namespace razad_test {

namespace {

// A PDF number: no exponent, so very large and very small values are written out in full, as
// real numbers (a large integer would not be read as one).
std::string num(double v) {
    char buf[400];
    // Keeps six significant digits and switches to an exponent from a million up or below 0.0001:
    // 595 gives "595", but 1000000 gives "1e+06", which goes on to the fixed notation below.
    std::snprintf(buf, sizeof buf, "%g", v);
    if (!std::strchr(buf, 'e')) return buf;
    // One decimal is enough to mark a large value as real: 1000000 becomes "1000000.0". The
    // largest double needs 312 characters this way, which fits the buffer.
    std::snprintf(buf, sizeof buf, "%.*f", std::abs(v) >= 1 ? 1 : 60, v);
    // Trailing zeros are then cut, but one digit stays after the point, so a value too small for
    // 60 decimals ends as "0.0".
    std::string out = buf;
    while (out.back() == '0' && out[out.size() - 2] != '.') out.pop_back();
    return out;
}

// The length counts the data alone, not the line break before endstream: "q Q" gives /Length 3.
// Callers pass only the other dictionary entries.
std::string stream(const std::string& dict_entries, const std::string& data) {
    return "<< " + dict_entries + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

std::string hex(const std::string& bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    // The unsigned type matters: a byte from 0x80 up in a signed char would give a negative index
    // into the digits.
    for (unsigned char c : bytes) {
        out.push_back(kDigits[c >> 4]);
        out.push_back(kDigits[c & 15]);
    }
    return out;
}

std::string md5(const std::string& data) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_Digest(data.data(), data.size(), digest, &n, EVP_md5(), nullptr);
    return std::string(reinterpret_cast<const char*>(digest), n);
}

// The same call encrypts and decrypts, since the key stream is only XORed onto the data. The key
// must not be empty, because its length is used as a divisor.
std::string rc4(const std::string& key, const std::string& data) {
    unsigned char s[256];
    for (int i = 0; i < 256; ++i) s[i] = static_cast<unsigned char>(i);
    for (int i = 0, j = 0; i < 256; ++i) {
        j = (j + s[i] + static_cast<unsigned char>(key[i % key.size()])) & 255;
        std::swap(s[i], s[j]);
    }
    std::string out = data;
    for (std::size_t k = 0, i = 0, j = 0; k < out.size(); ++k) {
        i = (i + 1) & 255;
        j = (j + s[i]) & 255;
        std::swap(s[i], s[j]);
        out[k] = static_cast<char>(out[k] ^ s[(s[i] + s[j]) & 255]);
    }
    return out;
}

// The explicit length is needed because the bytes contain zeros; without it the string would end
// at the first one, after nine bytes.
const std::string kPad(
    "\x28\xBF\x4E\x5E\x4E\x75\x8A\x41\x64\x00\x4E\x56\xFF\xFA\x01\x08\x2E\x2E\x00\xB6\xD0\x68\x3E\x80\x2F\x0C\xA9\xFE"
    "\x64\x53\x69\x7A",
    32);

// Always 32 bytes: an eight-letter password is followed by the first 24 padding bytes, and one
// longer than 32 is cut.
std::string padded(const std::string& password) { return (password + kPad).substr(0, 32); }

// Object ids start at 1, so object n is kept at index n - 1. An id from reserve can be used in
// references at once, but set must fill it before finish, or the object is written with an empty
// body.
class Writer {
public:
    int reserve() {
        objects_.emplace_back();
        return static_cast<int>(objects_.size());
    }
    void set(int id, std::string body) { objects_[static_cast<std::size_t>(id - 1)] = std::move(body); }
    int add(std::string body) {
        const int id = reserve();
        set(id, std::move(body));
        return id;
    }
    std::string finish(int root, const std::string& trailer_extra) const {
        std::string out(kPdfHead);
        std::vector<std::size_t> offsets;
        for (std::size_t i = 0; i < objects_.size(); ++i) {
            // Taken before the object is appended, so it is the position of its "n 0 obj" line,
            // with the file header counted in.
            offsets.push_back(out.size());
            out += pdf_object(static_cast<int>(i + 1), objects_[i]);
        }
        return out + pdf_tail(offsets, out.size(), root, trailer_extra);
    }

private:
    std::vector<std::string> objects_;
};

std::string ref(int id) { return std::to_string(id) + " 0 R"; }

}  // namespace

std::string pdf_object(int id, const std::string& body) { return std::to_string(id) + " 0 obj\n" + body + "\nendobj\n"; }

std::string pdf_tail(const std::vector<std::size_t>& offsets, std::size_t xref, int root, const std::string& trailer_extra) {
    // The count is one more than the objects given, because entry 0 is the head of the free list.
    std::string out = "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n";
    for (std::size_t off : offsets) {
        char line[24];
        // Entries must be exactly 20 bytes, as readers find them by multiplication: ten digits,
        // five digits, the letter, two separating spaces, and a space and line feed at the end. An
        // offset may therefore have at most ten digits.
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", off);
        out += line;
    }
    return out + "trailer\n<< /Size " + std::to_string(offsets.size() + 1) + " /Root " + std::to_string(root) +
           " 0 R " + trailer_extra + " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
}

PdfPageSpec pdf_page(std::string content, double width, double height, int rotate) {
    PdfPageSpec page;
    page.content = std::move(content);
    page.width = width;
    page.height = height;
    page.rotate = rotate;
    return page;
}

std::string pdf_bytes(const PdfSpec& spec) {
    Writer w;
    // Both ids are reserved first, as pages name their parent while the page list is known only
    // after the loop. They are always 1 and 2.
    const int catalog = w.reserve();
    const int pages = w.reserve();
    int font = 0;
    if (spec.font_program.empty()) {
        font = w.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    } else {
        const int program = w.add(stream("/Length1 " + std::to_string(spec.font_program.size()), spec.font_program));
        const int descriptor = w.add("<< /Type /FontDescriptor /FontName /Embedded /Flags 32 /FontBBox [-1021 -463 1793 1232] "
                                     "/ItalicAngle 0 /Ascent 928 /Descent -236 /CapHeight 700 /StemV 80 /FontFile2 " +
                                     ref(program) + " >>");
        std::string widths;
        // One width for each of the 95 codes from 32 to 126, matching FirstChar and LastChar; the
        // fixed 600 does not come from the font program.
        for (int c = 32; c <= 126; ++c) widths += "600 ";
        font = w.add("<< /Type /Font /Subtype /TrueType /BaseFont /Embedded /FirstChar 32 /LastChar 126 /Widths [" + widths +
                     "] /Encoding /WinAnsiEncoding /FontDescriptor " + ref(descriptor) + " >>");
    }
    std::vector<int> kids, fields;
    for (const PdfPageSpec& p : spec.pages) {
        // The forms from the last to the first, each knowing the next.
        int next = 0;
        std::vector<int> forms(p.forms.size());
        // Testing before decrementing lets the unsigned index stop after 0. With three forms and
        // the built-in font, the first page's forms 2, 1 and 0 become objects 4, 5 and 6.
        for (std::size_t k = p.forms.size(); k-- > 0;) {
            const PdfForm& f = p.forms[k];
            std::string resources;
            if (f.own_resources) {
                resources = "/Resources << /Font << /F1 " + ref(font) + " >>";
                // The last form of the chain has no successor, so next is still 0 and no entry is
                // written.
                if (next) resources += " /XObject << /X" + std::to_string(k + 1) + " " + ref(next) + " >>";
                resources += " >>";
            }
            std::string matrix = "/Matrix [";
            for (double v : f.matrix) matrix += num(v) + " ";
            matrix += "]";
            forms[k] = next = w.add(stream("/Type /XObject /Subtype /Form /BBox [-10000 -10000 10000 10000] " + matrix +
                                               " " + resources,
                                           f.content));
        }
        const int content = w.add(stream("", p.content));
        // Reserved before the body exists because the form field's /P entry refers back to its
        // page.
        const int page = w.reserve();
        std::string resources = "<< /Font << /F1 " + ref(font) + " >>";
        if (!forms.empty()) {
            resources += " /XObject <<";
            for (std::size_t k = 0; k < forms.size(); ++k) resources += " /X" + std::to_string(k) + " " + ref(forms[k]);
            resources += " >>";
        }
        resources += " >>";
        std::string annots;
        if (p.text_field) {
            // The 200 by 40 box has the size of the field's rectangle, so the appearance is shown
            // unscaled.
            const int appearance = w.add(stream("/Type /XObject /Subtype /Form /BBox [0 0 200 40]",
                                                "0.1 0.2 0.6 rg 0 0 200 40 re f BT /F1 14 Tf 1 g 8 14 Td (Muster AG) Tj ET"));
            const int field = w.add("<< /Type /Annot /Subtype /Widget /FT /Tx /T (firma) /V (Muster AG) /F 4 "
                                    "/Rect [100 600 300 640] /P " + ref(page) + " /DA (/F1 14 Tf 0 g) /AP << /N " +
                                    ref(appearance) + " >> >>");
            fields.push_back(field);
            annots = " /Annots [" + ref(field) + "]";
        }
        std::string crop;
        if (p.crop) crop = " /CropBox [" + num((*p.crop)[0]) + " " + num((*p.crop)[1]) + " " + num((*p.crop)[2]) + " " +
                           num((*p.crop)[3]) + "]";
        w.set(page, "<< /Type /Page /Parent " + ref(pages) + " /MediaBox [0 0 " + num(p.width) + " " +
                        num(p.height) + "]" + crop + " /Rotate " + std::to_string(p.rotate) + " /Resources " +
                        resources + " /Contents " + ref(content) + annots + " >>");
        kids.push_back(page);
    }
    std::string kid_list;
    for (int k : kids) kid_list += ref(k) + " ";
    w.set(pages, "<< /Type /Pages /Kids [" + kid_list + "] /Count " + std::to_string(kids.size()) + " >>");
    std::string acro;
    if (!fields.empty()) {
        std::string list;
        for (int f : fields) list += ref(f) + " ";
        acro = " /AcroForm << /Fields [" + list + "] /DA (/F1 12 Tf 0 g) /DR << /Font << /F1 " + ref(font) + " >> >> >>";
    }
    w.set(catalog, "<< /Type /Catalog /Pages " + ref(pages) + acro + " >>");

    // These bytes go into the key as well as the trailer; if the two differed, a reader would
    // derive another key from the right password.
    const std::string id = "0123456789abcdef";
    std::string trailer = "/ID [<" + hex(id) + "> <" + hex(id) + ">]";
    // Tests whether a password is present, so an empty one also adds the /Encrypt entry.
    if (spec.user_password) {
        // Standard security handler, revision 2: owner entry from the owner password, key from the
        // user password, user entry = the padding encrypted with the key.
        const std::string owner_key = md5(padded("besitzer")).substr(0, 5);
        const std::string o = rc4(owner_key, padded(*spec.user_password));
        const std::int32_t permissions = -44;
        std::string p(4, '\0');
        // Lowest byte first, as the key derivation expects: -44 is 0xFFFFFFD4 and gives D4 FF FF
        // FF.
        for (int i = 0; i < 4; ++i) p[i] = static_cast<char>((static_cast<std::uint32_t>(permissions) >> (8 * i)) & 0xFF);
        // The order of the four parts is fixed by the standard, and five bytes make the 40 bits
        // stated in /Length.
        const std::string key = md5(padded(*spec.user_password) + o + p + id).substr(0, 5);
        const std::string u = rc4(key, kPad);
        // Added last, so a password leaves the ids of the other objects unchanged. /P must be the
        // same number that went into the key.
        const int encrypt = w.add("<< /Filter /Standard /V 1 /R 2 /Length 40 /P " + std::to_string(permissions) +
                                  " /O <" + hex(o) + "> /U <" + hex(u) + "> >>");
        trailer += " /Encrypt " + ref(encrypt);
    }
    return w.finish(catalog, trailer);
}

std::string write_pdf(const std::string& path, const PdfSpec& spec) {
    write_text(path, pdf_bytes(spec));
    return path;
}

}  // namespace razad_test
