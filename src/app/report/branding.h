#pragma once
// Report letterheads ("Vorlagen"): the user's templates in "vorlagen.json" with their images in the
// folder "Vorlagen" of the configuration folder, the conversion to and from the company templates
// kept on the server, and the report head that a template and one report's own texts make.
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "platform/result.h"
#include "shared/json.h"
#include "shared/model_templates.h"

namespace veriroz_razad::branding {

using razad_platform::Result;
using razad_platform::Status;

// One letterhead.
struct Template {
    std::string name;
    std::string company;
    // Several lines: address, telephone, e-mail.
    std::string contact;
    // Colour of the page header band.
    std::array<std::uint8_t, 3> accent{15, 23, 42};
    // Bare file name of the logo in the templates folder.
    std::optional<std::string> logo;
    std::string footer;
    // A closing page with signature is wanted.
    bool signature = false;
    // Empty: the signer the caller supplies (the project's inspector).
    std::string signer;
    std::string place;
    std::optional<std::string> signature_image;

    bool operator==(const Template&) const = default;

    static Template make(std::string name);  // every other field at its default
    static Template from_shared(const razad_shared::model::SharedTemplate& shared);
    razad_shared::model::SharedTemplate to_shared() const;

    static constexpr std::string_view json_name = "Template";
    template <class R = Template>
    static constexpr auto json_fields() {
        using namespace razad_shared::json;
        return std::tuple{field("name", &R::name, required),
                          field("company", &R::company),
                          field("contact", &R::contact),
                          field("accent", &R::accent),
                          field("logo", &R::logo),
                          field("footer", &R::footer),
                          field("signature", &R::signature),
                          field("signer", &R::signer),
                          field("place", &R::place),
                          field("signature_image", &R::signature_image)};
    }
};

// The name a template is shared under: its name without every leading "Firma: ".
std::string_view shared_name(std::string_view name);

// The whole file. In memory the list is never empty.
struct Templates {
    std::vector<Template> list;
    // Name of the active template; the first template of that name wins.
    std::optional<std::string> active;

    bool operator==(const Templates&) const = default;

    // The stored templates; one template "Standard" when the file is missing or unreadable.
    static Templates load();
    Status save() const;
    std::string free_name() const;
    std::size_t active_index() const;

    static constexpr std::string_view json_name = "Templates";
    template <class R = Templates>
    static constexpr auto json_fields() {
        using namespace razad_shared::json;
        return std::tuple{field("list", &R::list), field("active", &R::active)};
    }
};

// The templates folder: the configuration folder and "Vorlagen"; not created here.
std::optional<std::filesystem::path> dir();
// The bytes of a bare file name in the templates folder; none for anything else.
std::optional<std::string> read_image(const std::optional<std::string>& name);
// Stores a picture as "{kind}-{8 hex digits}.png" in the templates folder; the stored file name or
// a German message.
Result<std::string> import_image(const std::filesystem::path& path, std::string_view kind);
Result<std::string> import_image_bytes(std::string_view bytes, std::string_view kind);
// Word wrapping for the closing page: lines of at most `max` characters.
std::vector<std::string> wrap(std::string_view text, std::size_t max);

// Everything the report needs of the letterhead, as owned values.
struct ReportHead {
    std::string company;
    std::string contact;
    std::string footer;
    std::string order_number;
    std::string remark;
    std::string signer;
    std::string place;
    std::optional<std::string> logo;
    std::optional<std::string> signature_image;
    bool signature = false;
    // Leave out the measuring-point table pages.
    bool skip_tables = false;
    std::array<std::uint8_t, 3> accent{15, 23, 42};

    bool operator==(const ReportHead&) const = default;

    static ReportHead from_template(const Template& t, std::string_view fallback_signer, std::string_view order_number,
                                    std::string_view remark);
    // The contact block's lines.
    std::vector<std::string_view> contact_lines() const;
};

}  // namespace veriroz_razad::branding
