/*
 * Checks the administration limits of a `Settings` record and hands back one German message for
 * the first rule broken, or nothing when all hold. The two project day counts are tested on their
 * own first, because 0 is allowed beside their range and they depend on each other; the remaining
 * limits run through a table.
 */
#include "shared/model_settings.h"

namespace razad_shared::model {

namespace {

constexpr bool within(std::uint32_t v, std::uint32_t lo, std::uint32_t hi) { return v >= lo && v <= hi; }

// Project day counts: 0 (off) or a week to ten years.
constexpr bool project_days(std::uint32_t v) { return v == 0 || within(v, 7, 3650); }

std::string days_message(std::string_view label) { return std::string(label) + ": 0 (aus) oder 7 bis 3650 Tage"; }

}  // namespace

std::optional<std::string> Settings::validate() const {
    if (!project_days(anonymize_after_days)) return days_message("Anonymisieren nach");
    if (!project_days(delete_after_days)) return days_message("Löschen nach");
    // Runs after both counts passed alone, and only when neither is 0. Equal counts fail: 30 and
    // 30 is refused, 30 and 31 passes.
    if (anonymize_after_days != 0 && delete_after_days != 0 && delete_after_days <= anonymize_after_days)
        return "Löschen muss später als Anonymisieren erfolgen";
    struct Range {
        std::uint32_t value, lo, hi;
        const char* message;
    };
    // Table order decides which message wins when several limits are broken; both bounds are
    // inclusive.
    const Range ranges[] = {
        {audit_retention_days, 30, 3650, "Audit-Aufbewahrung: 30 bis 3650 Tage"},
        {audit_max_entries, 1000, 1000000, "Audit-Höchstzahl: 1000 bis 1000000"},
        {session_idle_minutes, 5, 1440, "Inaktivität: 5 bis 1440 Minuten"},
        {session_max_hours, 1, 168, "Längste Sitzung: 1 bis 168 Stunden"},
        {min_password_length, 8, 64, "Mindestlänge Passwort: 8 bis 64 Zeichen"},
        {abuse_mode, 0, 2, "Auffällige Nutzung: 0 (aus), 1 (warnen) oder 2 (sperren)"},
        {abuse_max_per_minute, 30, 10000, "Grenzwert auffällige Nutzung: 30 bis 10000 Anfragen pro Minute"},
        {abuse_lock_minutes, 5, 10080, "Sperrdauer: 5 bis 10080 Minuten"},
    };
    for (const Range& r : ranges)
        if (!within(r.value, r.lo, r.hi)) return std::string(r.message);
    return std::nullopt;
}

}  // namespace razad_shared::model
