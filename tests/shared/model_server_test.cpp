// Server bodies: each family reads the server's answers by its keys, defaults and strict kinds,
// and writes every body in its exact compact form.
#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "shared/json.h"
#include "shared/json_read.h"
#include "shared/json_value.h"
#include "shared/model_access.h"
#include "shared/model_audit.h"
#include "shared/model_settings.h"
#include "shared/model_share.h"
#include "shared/model_status.h"
#include "shared/model_templates.h"
#include "shared/model_users.h"

namespace json = razad_shared::json;
using namespace razad_shared::model;

namespace {

// Reads a T from the text and writes it back compact; a failed read gives "error: " and the
// reader's text.
template <class T>
std::string reread(std::string_view text) {
    // T must be named by the caller. The table rows do so by storing reread<T> as a function
    // pointer.
    auto r = json::from_text<T>(text);
    // Success and failure end in one string, so a row can state either outcome in the same column.
    // r is only dereferenced after ok().
    return r.ok() ? json::compact(*r) : "error: " + r.error();
}

// One row of a table: which record type reads the text, the text itself, and the result. The type
// sits only in the function pointer, so rows for different records share one array.
struct Case {
    // An instantiation such as reread<UserPublic>; the pointer must be set, since check() calls it
    // without a test.
    std::string (*reread)(std::string_view);
    // An owning string, because many rows build their text from pieces and the temporary would be
    // gone before check() runs.
    std::string text;
    // "=": written back exactly as given.
    std::string expected;
};

// Runs the rows in order. EXPECT_EQ does not stop, so one run reports each failing row, and the
// input text is printed to tell them apart.
void check(std::span<const Case> cases) {
    for (const Case& c : cases) EXPECT_EQ(c.reread(c.text), c.expected == "=" ? c.text : c.expected) << c.text;
}

// Changes the first match only and returns a copy, so one base text can serve many rows. Where a
// fragment occurs several times, the first place counts, and a row that needs the second place
// calls this twice.
std::string replaced(std::string text, std::string_view from, std::string_view to) {
    auto at = text.find(from);
    // A fragment that is not found fails the test. Otherwise the row would quietly run on the
    // unchanged text after someone edits the base.
    EXPECT_NE(at, std::string::npos) << from;
    // EXPECT_NE does not leave the function, and std::string::replace throws on npos, so the
    // position is tested again.
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

}  // namespace

// Covers what a login brings back and what user administration sends. Answers go through read and
// write in the table; request bodies are only written. The rows separate three situations that are
// easy to mix up: a key that is absent, a key that is null, and a key with a value of the wrong
// kind.
TEST(ServerRecords, UsersLoginAndTwoFactor) {
    // The form in which min_user is written back: the four absent keys appear with their defaults,
    // false, false, null and an empty list.
    const std::string anna =
        R"({"id":"u1","username":"anna","display_name":"Anna","role":"technician","totp_enabled":false,)"
        R"("is_admin":false,"group_id":null,"group_ids":[]})";
    // Holds just the four fields without a default. It has a single closing brace, so replacing
    // "}" appends a key, and "Anna" with a capital occurs only in display_name, so replacing it
    // leaves username alone.
    const std::string min_user = R"({"id":"u1","username":"anna","display_name":"Anna","role":"technician"})";
    // Unknown keys are skipped, key order is free, and a role may also come as an object with a
    // null value, but its spelling is case-sensitive. In the array form trailing defaults may be
    // left off: four elements pass, three fail, and the message names the full count of 8, not the
    // least that is accepted. A default covers an absent key, not null: group_id takes null
    // because it is optional, group_ids and is_admin refuse it. password_min_length is 12 when
    // absent, yet a given 0 stays 0; 4294967296 is one above the largest u32.
    const Case cases[] = {
        {reread<UserPublic>, min_user, anna},
        {reread<UserPublic>, R"({"role":{"technician":null},"group_id":null,"display_name":"Anna","new":{"a":[1,{}]},)"
                             R"("username":"anna","id":"u1"})", anna},
        {reread<UserPublic>, R"({"id":"u1","username":"a\"b\\c\u0001\ttäst","display_name":"","role":"admin",)"
                             R"("totp_enabled":true,"is_admin":true,"group_id":"g1","group_ids":["g1","g2"]})", "="},
        {reread<UserPublic>, R"(["u1","anna","Anna","technician"])", anna},
        {reread<UserPublic>, R"(["u1","anna","Anna"])", "error: invalid length 3, expected struct UserPublic with 8 elements"},
        {reread<UserPublic>, R"("u1")", "error: invalid type: string \"u1\", expected struct UserPublic"},
        {reread<UserPublic>, R"({"id":"u1","username":"anna","role":"viewer"})", "error: missing field `display_name`"},
        {reread<UserPublic>, replaced(min_user, "\"technician\"", "\"Viewer\""),
         "error: unknown variant `Viewer`, expected one of `admin`, `technician`, `viewer`"},
        {reread<UserPublic>, replaced(min_user, "}", ",\"group_ids\":null}"), "error: invalid type: null, expected a sequence"},
        {reread<UserPublic>, replaced(min_user, "}", ",\"is_admin\":null}"), "error: invalid type: null, expected a boolean"},
        {reread<UserPublic>, replaced(min_user, "\"Anna\"", "null"), "error: invalid type: null, expected a string"},
        {reread<std::vector<UserPublic>>, "[]", "="},
        {reread<std::vector<UserPublic>>, "[" + min_user + R"(,{"id":"u2","display_name":"B","role":"viewer"}])",
         "error: missing field `username`"},

        {reread<UserName>, R"({"id":"u1","username":"anna","display_name":"Anna"})", "="},
        {reread<UserName>, R"({"username":"anna","display_name":"Anna"})", "error: missing field `id`"},
        {reread<UserName>, R"(["u1","anna"])", "error: invalid length 2, expected struct UserName with 3 elements"},
        {reread<LockedUser>, R"({"user_id":"u1","username":"anna","until":"2025-03-01T10:00:00"})", "="},
        {reread<LockedUser>, R"({"user_id":"u1","username":"anna"})", "error: missing field `until`"},

        {reread<LoginResponse>, R"({"token":"t","user":)" + min_user + "}",
         R"({"token":"t","user":)" + anna +
             R"(,"server_version":"","client_download_url":null,"password_min_length":12,"api_version":0,)"
             R"("client_release":"","capture_protection_required":false})"},
        {reread<LoginResponse>, R"({"token":"t","user":)" + anna +
                                    R"(,"server_version":"1.4.2","client_download_url":"https://x/dl","password_min_length":0,)"
                                    R"("api_version":24,"client_release":"0.9.0","capture_protection_required":true})", "="},
        {reread<LoginResponse>, R"({"token":"t","user":{"id":"u1","username":"anna","display_name":"Anna"}})",
         "error: missing field `role`"},
        {reread<LoginResponse>, R"({"user":)" + min_user + "}", "error: missing field `token`"},
        {reread<LoginResponse>, R"({"token":"t","token":"u","user":)" + min_user + "}", "error: duplicate field `token`"},
        {reread<LoginResponse>, R"({"token":"t","user":)" + min_user + R"(,"password_min_length":-1})",
         "error: invalid value: integer `-1`, expected u32"},
        {reread<LoginResponse>, R"({"token":"t","user":)" + min_user + R"(,"password_min_length":4294967296})",
         "error: invalid value: integer `4294967296`, expected u32"},
        {reread<LoginResponse>, R"({"token":"t","user":)" + min_user + R"(,"password_min_length":12.5})",
         "error: invalid type: floating point `12.5`, expected u32"},

        {reread<TotpSetupResponse>, R"({"secret":"JBSWY3DP","otpauth_uri":"otpauth://totp/x","issuer":"s"})",
         R"({"secret":"JBSWY3DP","otpauth_uri":"otpauth://totp/x"})"},
        {reread<TotpSetupResponse>, R"({"secret":"JBSWY3DP"})", "error: missing field `otpauth_uri`"},
        {reread<TotpSetupResponse>, R"({"secret":null,"otpauth_uri":"o"})", "error: invalid type: null, expected a string"},
        {reread<TotpEnabledResponse>, R"({"recovery_codes":[]})", "="},
        {reread<TotpEnabledResponse>, R"({"recovery_codes":["a1","b2"],"more":1})", R"({"recovery_codes":["a1","b2"]})"},
        {reread<TotpEnabledResponse>, R"({})", "error: missing field `recovery_codes`"},
        {reread<TotpEnabledResponse>, R"({"recovery_codes":null})", "error: invalid type: null, expected a sequence"},
        {reread<TotpEnabledResponse>, R"([])", "error: invalid length 0, expected struct TotpEnabledResponse with 1 element"},
    };
    // The array converts to a span without a copy and stays alive in this scope for the whole
    // call.
    check(cases);

    // Request bodies: every key, null and empty arrays included.
    const std::pair<std::string, const char*> bodies[] = {
        {json::compact(LoginRequest{"anna", "pw", std::nullopt}), R"({"username":"anna","password":"pw","totp_code":null})"},
        {json::compact(LoginRequest{"anna", "pw", "123456"}), R"({"username":"anna","password":"pw","totp_code":"123456"})"},
        {json::compact(CreateUserRequest{"bea", "geheim", "Bea", Role::Viewer, false, std::nullopt, {}}),
         R"({"username":"bea","password":"geheim","display_name":"Bea","role":"viewer","is_admin":false,"group_id":null,"group_ids":[]})"},
        {json::compact(UpdateUserRequest{"Bea", Role::Technician, true, "g1", {"g1"}}),
         R"({"display_name":"Bea","role":"technician","is_admin":true,"group_id":"g1","group_ids":["g1"]})"},
        {json::compact(ChangePasswordRequest{"alt", "neu"}), R"({"current_password":"alt","new_password":"neu"})"},
        {json::compact(ResetPasswordRequest{"neu"}), R"({"new_password":"neu"})"},
        {json::compact(TotpCodeRequest{"123456"}), R"({"code":"123456"})"},
        {json::compact(TotpDisableRequest{" p\"w\n", "123456"}), R"({"password":" p\"w\n","code":"123456"})"},
    };
    // Compares finished texts. An unset totp_code or group_id goes out as null here, unlike
    // GroupInput and ReceiverReport in the tests below, which leave an unset key out. Key order is
    // part of the comparison.
    for (const auto& [written, expected] : bodies) EXPECT_EQ(written, expected);
}

// Covers two shapes of the same rights. An entry for a user or group fills absent rights with
// defaults, while the caller's own rights in MyAccess must state level, export, share and web. A
// change to one set of defaults should not be carried over to the other.
TEST(ServerRecords, ProjectAccessAndGroups) {
    // The end of an entry, closing brace included, to be put after the level and a comma. By
    // default export and web are allowed, share is not, and both limits are null.
    const std::string entry_defaults =
        R"("export":true,"share":false,"web":true,"share_max_days":null,"share_max_opens":null})";
    // Left open on purpose: a row adds its own limits and the closing brace, or the brace alone.
    const std::string rights = R"({"level":"manage","export":true,"share":false,"web":true)";
    // The short array differs by type. UserAccess takes ["u1","edit"] and fills the other five of
    // its 7 elements. MyAccess refuses four elements, although the object form with the same four
    // keys passes: an optional limit may be absent as a key, but in an array it must be written,
    // if only as null. A limit of 0 is kept and stays distinct from null, and 4294967295, the
    // largest u32, still fits. When level and export are both absent, the error names level, the
    // first one. One bad entry in groups fails the whole list.
    const Case cases[] = {
        {reread<UserAccess>, R"({"user_id":"u1","level":"view"})", R"({"user_id":"u1","level":"view",)" + entry_defaults},
        {reread<UserAccess>, R"(["u1","edit"])", R"({"user_id":"u1","level":"edit",)" + entry_defaults},
        {reread<UserAccess>, R"(["u1"])", "error: invalid length 1, expected struct UserAccess with 7 elements"},
        {reread<UserAccess>, R"({"level":"view"})", "error: missing field `user_id`"},
        {reread<UserAccess>, R"({"user_id":"u1","level":"edit","export":false,"share":true,"web":false,"share_max_days":0,)"
                             R"("share_max_opens":4294967295})", "="},
        {reread<ProjectAccess>, R"({"group_id":"g1","level":{"edit":null}})", R"({"group_id":"g1","level":"edit",)" + entry_defaults},
        {reread<ProjectAccess>, R"({"group_id":"g1","level":"Manage"})",
         "error: unknown variant `Manage`, expected one of `view`, `edit`, `manage`"},
        {reread<ProjectAccessList>, "{}", R"({"web_hidden":false,"groups":[],"users":[]})"},
        {reread<ProjectAccessList>, R"({"web_hidden":true,"groups":[{"group_id":"g1","level":"view",)" + entry_defaults +
                                        R"(],"users":[{"user_id":"u1","level":"manage",)" + entry_defaults + "]}", "="},
        {reread<ProjectAccessList>, R"({"groups":[{"group_id":"g1","level":"view"},{"level":"edit"}]})",
         "error: missing field `group_id`"},
        {reread<ProjectAccessList>, R"({"users":[],"users":[]})", "error: duplicate field `users`"},

        {reread<MyAccess>, rights + "}", rights + R"(,"share_max_days":null,"share_max_opens":null})"},
        {reread<MyAccess>, rights + R"(,"share_max_days":365,"share_max_opens":null})", "="},
        {reread<MyAccess>, rights + R"(,"share_max_days":null,"share_max_opens":0,"future":[{"x":null}]})",
         rights + R"(,"share_max_days":null,"share_max_opens":0})"},
        {reread<MyAccess>, rights + R"(,"share_max_days":-1})", "error: invalid value: integer `-1`, expected u32"},
        {reread<MyAccess>, rights + R"(,"share_max_days":4294967296})",
         "error: invalid value: integer `4294967296`, expected u32"},
        {reread<MyAccess>, rights + R"(,"share_max_days":1.5})", "error: invalid type: floating point `1.5`, expected u32"},
        {reread<MyAccess>, R"({"level":"edit","export":true,"share":true})", "error: missing field `web`"},
        {reread<MyAccess>, R"({"share":true,"web":true})", "error: missing field `level`"},
        {reread<MyAccess>, R"({"level":"edit","export":null,"share":true,"web":true})",
         "error: invalid type: null, expected a boolean"},
        {reread<MyAccess>, R"(["edit",true,false,true,7,null])",
         R"({"level":"edit","export":true,"share":false,"web":true,"share_max_days":7,"share_max_opens":null})"},
        {reread<MyAccess>, R"(["edit",true,false,true])", "error: invalid length 4, expected struct MyAccess with 6 elements"},
        {reread<std::optional<MyAccess>>, "null", "null"},

        {reread<UserGroup>, R"({"id":"g1","name":"Technik"})", R"({"id":"g1","name":"Technik","members":0,"abuse_exempt":false})"},
        {reread<UserGroup>, R"({"id":"g1","name":"Technik","members":3,"abuse_exempt":true})", "="},
        {reread<UserGroup>, R"({"id":"g1"})", "error: missing field `name`"},
        {reread<UserGroup>, R"({"name":"x"})", "error: missing field `id`"},
        {reread<UserGroup>, R"(["g1"])", "error: invalid length 1, expected struct UserGroup with 4 elements"},
        {reread<std::vector<UserGroup>>, R"([{"id":"g1","name":"A"},{"id":"g2","name":"B","members":-2}])",
         "error: invalid value: integer `-2`, expected u32"},
    };
    // The rows above only show what is read back; the checks below cover the body that is sent and
    // the value tree.
    check(cases);

    // An unset abuse_exempt leaves the key out altogether instead of writing null.
    EXPECT_EQ(json::compact(GroupInput{"Technik", std::nullopt}), R"({"name":"Technik"})");
    EXPECT_EQ(json::compact(GroupInput{"Technik", true}), R"({"name":"Technik","abuse_exempt":true})");
    // false is a set value and must be written. If it were dropped like an unset one, a request to
    // switch the exemption off would look the same as one that doesn't mention it.
    EXPECT_EQ(json::compact(GroupInput{"Technik", false}), R"({"name":"Technik","abuse_exempt":false})");
    // The value tree of the caller's rights holds the same keys.
    EXPECT_EQ(json::compact(json::to_value(MyAccess{AccessLevel::View, false, true, false, 3, std::nullopt})),
              R"({"export":false,"level":"view","share":true,"share_max_days":3,"share_max_opens":null,"web":false})");
}

// Covers share links, pairing scans and the small reports. The rows with nested records matter
// most here, since an error inside a scanned device comes out with the same wording as one in the
// scan around it.
TEST(ServerRecords, SharesPairingAndReports) {
    // A complete scan with its keys in written order, so it comes back unchanged. That lets the
    // list rows put it in front of a second element and vary only that one.
    const std::string scan9 = R"({"id":9,"device":{"id":"0511A2B3","product":"Taster","eep":"F6-02-01","label":"Flur",)"
                              R"("source":"nfc","has_key":true},"created_at":"2025-03-01T10:00:00Z"})";
    // expires_at is plain text, so "morgen" passes. PairingCreated is written in its own key
    // order, not that of the input. Numbers are strict in one direction: 5.0 is refused for the
    // i64 id although it is whole, while 2 is accepted for db_per_m and written as 2.0. In the row
    // whose device has only an eep, the missing `id` is the device's, since the scan has its own.
    // device has no default and refuses null. ScannedDevice accepts an array of one element, so
    // its optional fields may be left off there, unlike the limits of MyAccess.
    const Case cases[] = {
        {reread<ShareCreated>, R"({"token":"abc","expires_at":"morgen"})", "="},
        {reread<ShareCreated>, R"({"token":"abc"})", "error: missing field `expires_at`"},
        {reread<ShareCreated>, R"(["abc"])", "error: invalid length 1, expected struct ShareCreated with 2 elements"},
        {reread<PairingCreated>, R"({"expires_at":"","token":"p1","x":{}})", R"({"token":"p1","expires_at":""})"},
        {reread<PairingCreated>, R"({"token":"p1"})", "error: missing field `expires_at`"},
        {reread<ScannedDevice>, R"({"id":"0511A2B3"})",
         R"({"id":"0511A2B3","product":null,"eep":null,"label":null,"source":"","has_key":false})"},
        {reread<ScannedDevice>, R"(["0511A2B3"])",
         R"({"id":"0511A2B3","product":null,"eep":null,"label":null,"source":"","has_key":false})"},
        {reread<std::vector<PairScan>>, "[]", "="},
        {reread<std::vector<PairScan>>, "[" + scan9 + R"(,{"id":5,"device":{"id":"X"},"created_at":""}])",
         "[" + scan9 + R"(,{"id":5,"device":{"id":"X","product":null,"eep":null,"label":null,"source":"","has_key":false},"created_at":""}])"},
        {reread<std::vector<PairScan>>, "[" + scan9 + R"(,{"id":5.0,"device":{"id":"X"},"created_at":""}])",
         "error: invalid type: floating point `5.0`, expected i64"},
        {reread<PairScan>, R"({"id":5,"device":{"eep":"A5-02-05"},"created_at":""})", "error: missing field `id`"},
        {reread<PairScan>, R"({"id":5,"created_at":""})", "error: missing field `device`"},
        {reread<PairScan>, R"({"id":5,"device":null,"created_at":""})", "error: invalid type: null, expected struct ScannedDevice"},
        {reread<SlopeDefault>, "{}", R"({"db_per_m":null,"floors":0,"samples":0})"},
        {reread<SlopeDefault>, R"({"db_per_m":2,"floors":3,"samples":40})", R"({"db_per_m":2.0,"floors":3,"samples":40})"},
        {reread<SlopeDefault>, R"({"db_per_m":0.35,"db_per_m":0.4})", "error: duplicate field `db_per_m`"},
    };
    check(cases);

    // 3 * 24 gives the 72 in ttl_hours. An unset max_opens is written as null, whereas an unset
    // receiver name drops its key, so the two kinds of optional must not be given one common rule.
    const std::pair<std::string, const char*> bodies[] = {
        {json::compact(CreateShareRequest{3 * 24, std::nullopt}), R"({"ttl_hours":72,"max_opens":null})"},
        {json::compact(CreateShareRequest{24, 100000}), R"({"ttl_hours":24,"max_opens":100000})"},
        {json::compact(SlopeReport{"eg", 0.85, 12}), R"({"floor_id":"eg","db_per_m":0.85,"samples":12})"},
        {json::compact(ReceiverReport{false, std::nullopt}), R"({"connected":false})"},
        {json::compact(ReceiverReport{true, "ZOD300"}), R"({"connected":true,"name":"ZOD300"})"},
    };
    // The left side was written when the array was built, so this loop only compares, and a
    // difference in key order or number form fails it.
    for (const auto& [written, expected] : bodies) EXPECT_EQ(written, expected);
}

// Covers log entries, the result of checking the log, and the counts of a retention run. These
// records have hardly any defaults: apart from broken_at and head_hash, an absent field is an
// error.
TEST(ServerRecords, AuditLogAndRetention) {
    // The negative id shows that the field is signed. The keys are in written order, so the entry
    // can be expected back unchanged.
    const std::string entry = R"({"id":-4,"created_at":"2025-03-01T10:00:00Z","event":"login","severity":"warning",)"
                              R"("actor":"anna","detail":"3 Versuche"})";
    // The second list row cuts detail from its second entry only, which shows that one incomplete
    // entry fails the whole list. checked is unsigned and refuses -1, while broken_at is signed
    // and keeps -7. broken_at and head_hash may be absent as keys and are then written as null,
    // but the array form needs all five elements: three are refused, and five with a final null
    // pass. In the RetentionReport row the largest u64, 18446744073709551615, is read without
    // complaint; the error there comes from the key after it, which is absent.
    const Case cases[] = {
        {reread<std::vector<AuditEntry>>, "[]", "="},
        {reread<std::vector<AuditEntry>>, "[" + entry + "," + entry + "]", "="},
        {reread<std::vector<AuditEntry>>, "[" + entry + "," + replaced(entry, R"(,"detail":"3 Versuche")", "") + "]",
         "error: missing field `detail`"},
        {reread<AuditEntry>, replaced(entry, R"("anna")", "null"), "error: invalid type: null, expected a string"},
        {reread<AuditEntry>, R"([1,"t","e","s","a"])", "error: invalid length 5, expected struct AuditEntry with 6 elements"},
        {reread<AuditVerifyResult>, R"({"ok":true,"checked":120,"legacy":3})",
         R"({"ok":true,"checked":120,"legacy":3,"broken_at":null,"head_hash":null})"},
        {reread<AuditVerifyResult>, R"({"ok":true,"checked":120,"legacy":3,"broken_at":null,"head_hash":null})", "="},
        {reread<AuditVerifyResult>, R"({"ok":false,"checked":120,"legacy":0,"broken_at":-7,"head_hash":"9f2c"})", "="},
        {reread<AuditVerifyResult>, R"({"ok":true,"checked":120})", "error: missing field `legacy`"},
        {reread<AuditVerifyResult>, R"({"ok":true,"checked":-1,"legacy":0})", "error: invalid value: integer `-1`, expected u64"},
        {reread<AuditVerifyResult>, R"([false,5,0,2,null])",
         R"({"ok":false,"checked":5,"legacy":0,"broken_at":2,"head_hash":null})"},
        {reread<AuditVerifyResult>, R"([true,5,0])", "error: invalid length 3, expected struct AuditVerifyResult with 5 elements"},
        {reread<RetentionReport>, R"({"projects_anonymized":0,"projects_deleted":0,"audit_entries_pruned":0,)"
                                  R"("share_links_purged":0,"sessions_purged":0})", "="},
        {reread<RetentionReport>, R"({"projects_anonymized":1,"projects_deleted":2,"audit_entries_pruned":3,)"
                                  R"("share_links_purged":18446744073709551615})", "error: missing field `sessions_purged`"},
        {reread<RetentionReport>, R"([1,2,3,4])", "error: invalid length 4, expected struct RetentionReport with 5 elements"},
    };
    // The order of the rows carries no meaning; each one reads its own text and shares nothing
    // with the others.
    check(cases);
}

// Covers reading only. The reader checks the kind of a value and whether it fits its integer type;
// whether the number makes sense as a setting is left to validate(), which the next test covers.
TEST(ServerRecords, AdministrationSettingsRead) {
    // The one expected text for three sources: an empty object, an empty array and a
    // default-constructed Settings. A changed default therefore has to be changed here too.
    const std::string defaults =
        R"({"anonymize_after_days":0,"delete_after_days":0,"audit_retention_days":365,"audit_max_entries":20000,)"
        R"("session_idle_minutes":120,"session_max_hours":12,"require_totp_for_admins":true,"min_password_length":12,)"
        R"("show_web_app_link":false,"capture_protection_required":false,"abuse_mode":1,"abuse_max_per_minute":300,)"
        R"("abuse_lock_minutes":60})";
    // Reads without an error, although validate() would refuse it: 0 days of audit retention, for
    // example, lies outside the 30 to 3650 named in its message. Zeros and false must come back as
    // given and not turn into defaults.
    const std::string all_off =
        R"({"anonymize_after_days":0,"delete_after_days":0,"audit_retention_days":0,"audit_max_entries":0,)"
        R"("session_idle_minutes":0,"session_max_hours":0,"require_totp_for_admins":false,"min_password_length":0,)"
        R"("show_web_app_link":false,"capture_protection_required":false,"abuse_mode":0,"abuse_max_per_minute":0,)"
        R"("abuse_lock_minutes":0})";
    // The array [30,60] fills the first two fields and leaves the rest at their defaults. Its
    // expected text comes from two replacements: the first turns anonymize_after_days from 0 into
    // 30, so the same pattern then finds delete_after_days and sets it to 60. 256 is the first
    // value too large for the u8 abuse_mode, and 4294967296 the first too large for a u32. Since
    // an absent field has a default, null is still refused.
    const Case cases[] = {
        {reread<Settings>, "{}", defaults},
        {reread<Settings>, "[]", defaults},
        {reread<Settings>, all_off, "="},
        {reread<Settings>, "[30,60]", replaced(replaced(defaults, "s\":0,", "s\":30,"), "s\":0,", "s\":60,")},
        {reread<Settings>, R"({"abuse_mode":256})", "error: invalid value: integer `256`, expected u8"},
        {reread<Settings>, R"({"abuse_mode":-1})", "error: invalid value: integer `-1`, expected u8"},
        {reread<Settings>, R"({"session_max_hours":null})", "error: invalid type: null, expected u32"},
        {reread<Settings>, R"({"audit_max_entries":4294967296})", "error: invalid value: integer `4294967296`, expected u32"},
        {reread<Settings>, R"({"require_totp_for_admins":"ja"})", "error: invalid type: string \"ja\", expected a boolean"},
    };
    check(cases);
    // Ties the defaults of the reader to those of the struct: if only one side changes, either
    // this line or the first row fails.
    EXPECT_EQ(json::compact(Settings{}), defaults);
}

// Pins the limits, their German messages and the order in which the rules speak. The limits are
// tested on both sides where it counts: 7 and 3650 days pass, 6 and 3651 fail. The order matters
// because only one message is given, so moving a rule changes what the user sees when several are
// broken.
TEST(ServerRecords, AdministrationSettingsRulesInOrder) {
    using Edit = void (*)(Settings&);
    // Rows with two edits test how rules interact. With anonymising after 30 days, deleting after
    // 30 or 29 is refused and 31 passes; a 0 on either side switches that comparison off. Deleting
    // after 5 days breaks both the range and the order, and the range message wins. Audit
    // retention of 3651 together with a lock of 4 minutes reports the audit rule, which comes
    // first.
    const struct {
        // A plain function pointer, so the lambdas in the rows must not capture anything.
        Edit edit;
        const char* message;  // empty: passes
    } cases[] = {
        {[](Settings&) {}, ""},
        {[](Settings& s) { s.anonymize_after_days = 7; }, ""},
        {[](Settings& s) { s.anonymize_after_days = 3650; }, ""},
        {[](Settings& s) { s.anonymize_after_days = 6; }, "Anonymisieren nach: 0 (aus) oder 7 bis 3650 Tage"},
        {[](Settings& s) { s.anonymize_after_days = 3651; }, "Anonymisieren nach: 0 (aus) oder 7 bis 3650 Tage"},
        {[](Settings& s) { s.delete_after_days = 6; }, "Löschen nach: 0 (aus) oder 7 bis 3650 Tage"},
        {[](Settings& s) { s.anonymize_after_days = 30, s.delete_after_days = 30; },
         "Löschen muss später als Anonymisieren erfolgen"},
        {[](Settings& s) { s.anonymize_after_days = 30, s.delete_after_days = 29; },
         "Löschen muss später als Anonymisieren erfolgen"},
        {[](Settings& s) { s.anonymize_after_days = 30, s.delete_after_days = 31; }, ""},
        {[](Settings& s) { s.anonymize_after_days = 0, s.delete_after_days = 30; }, ""},
        {[](Settings& s) { s.anonymize_after_days = 30, s.delete_after_days = 0; }, ""},
        {[](Settings& s) { s.anonymize_after_days = 30, s.delete_after_days = 5; }, "Löschen nach: 0 (aus) oder 7 bis 3650 Tage"},
        {[](Settings& s) { s.audit_retention_days = 29; }, "Audit-Aufbewahrung: 30 bis 3650 Tage"},
        {[](Settings& s) { s.audit_retention_days = 3651, s.abuse_lock_minutes = 4; }, "Audit-Aufbewahrung: 30 bis 3650 Tage"},
        {[](Settings& s) { s.audit_max_entries = 1000000; }, ""},
        {[](Settings& s) { s.audit_max_entries = 1000001; }, "Audit-Höchstzahl: 1000 bis 1000000"},
        {[](Settings& s) { s.audit_max_entries = 999; }, "Audit-Höchstzahl: 1000 bis 1000000"},
        {[](Settings& s) { s.session_idle_minutes = 4; }, "Inaktivität: 5 bis 1440 Minuten"},
        {[](Settings& s) { s.session_idle_minutes = 1441; }, "Inaktivität: 5 bis 1440 Minuten"},
        {[](Settings& s) { s.session_max_hours = 0; }, "Längste Sitzung: 1 bis 168 Stunden"},
        {[](Settings& s) { s.session_max_hours = 169; }, "Längste Sitzung: 1 bis 168 Stunden"},
        {[](Settings& s) { s.min_password_length = 64; }, ""},
        {[](Settings& s) { s.min_password_length = 65; }, "Mindestlänge Passwort: 8 bis 64 Zeichen"},
        {[](Settings& s) { s.min_password_length = 7; }, "Mindestlänge Passwort: 8 bis 64 Zeichen"},
        {[](Settings& s) { s.abuse_mode = 0; }, ""},
        {[](Settings& s) { s.abuse_mode = 2; }, ""},
        {[](Settings& s) { s.abuse_mode = 3; }, "Auffällige Nutzung: 0 (aus), 1 (warnen) oder 2 (sperren)"},
        {[](Settings& s) { s.abuse_max_per_minute = 29; }, "Grenzwert auffällige Nutzung: 30 bis 10000 Anfragen pro Minute"},
        {[](Settings& s) { s.abuse_max_per_minute = 10001; },
         "Grenzwert auffällige Nutzung: 30 bis 10000 Anfragen pro Minute"},
        {[](Settings& s) { s.abuse_lock_minutes = 10080; }, ""},
        {[](Settings& s) { s.abuse_lock_minutes = 10081; }, "Sperrdauer: 5 bis 10080 Minuten"},
        {[](Settings& s) { s.abuse_lock_minutes = 4, s.require_totp_for_admins = false; }, "Sperrdauer: 5 bis 10080 Minuten"},
        // Every rule broken: the first one speaks.
        {[](Settings& s) { s = json::from_text<Settings>("[1,1,0,0,0,0,false,0,false,false,9,0,0]").value(); },
         "Anonymisieren nach: 0 (aus) oder 7 bis 3650 Tage"},
    };
    for (const auto& c : cases) {
        // Fresh defaults for each row, so an edit can't leak into the next one. The first row,
        // which edits nothing, shows that the defaults themselves pass.
        Settings s;
        c.edit(s);
        // No message from validate() becomes the empty text, which is how the rows mark a pass. On
        // a failure the complete settings are printed, since a row has no name.
        EXPECT_EQ(s.validate().value_or(""), c.message) << json::compact(s);
    }
}

// Covers the report templates shared through the server. Only name is required. logo is the odd
// one out among the other fields: it accepts null, and it disappears from the written text when
// unset.
TEST(ServerRecords, SharedTemplates) {
    // The written form of a template that has just a name. There is no logo key, while the empty
    // texts, the default accent and signature are written out.
    const std::string muster = R"({"name":"Muster","company":"","contact":"","accent":[15,23,42],"footer":"","signature":false,"place":""})";
    // Shows where logo is written when it is set: between accent and footer. Inside the raw string
    // the \n is a backslash and an n, the JSON escape for a line break, and it must be written
    // back as that escape.
    const std::string full = R"({"name":"Muster","company":"Muster AG","contact":"Hauptstrasse 1\n8000 Zürich",)"
                             R"("accent":[0,128,255],"logo":"iVBORw0KGgo=","footer":"Seite","signature":true,"place":"Bern"})";
    // A null logo and an unknown key both lead to the same text as the bare name. accent needs
    // exactly three numbers from 0 to 255: 256 and -1 are out of range, while 1.5 is already the
    // wrong kind, which gives a different message. Two numbers are refused instead of being filled
    // up. An array with the name alone passes, an empty one fails because name has no default. In
    // the last row the first template is fine, yet the null company in the second fails the list.
    const Case cases[] = {
        {reread<SharedTemplate>, R"({"name":"Muster"})", muster},
        {reread<SharedTemplate>, R"({"name":"Muster","logo":null,"signer":"Anna"})", muster},
        {reread<SharedTemplate>, full, "="},
        {reread<SharedTemplate>, R"(["Muster"])", muster},
        {reread<SharedTemplate>, "{}", "error: missing field `name`"},
        {reread<SharedTemplate>, "[]", "error: invalid length 0, expected struct SharedTemplate with 8 elements"},
        {reread<SharedTemplate>, R"({"name":"M","accent":[256,0,0]})", "error: invalid value: integer `256`, expected u8"},
        {reread<SharedTemplate>, R"({"name":"M","accent":[-1,0,0]})", "error: invalid value: integer `-1`, expected u8"},
        {reread<SharedTemplate>, R"({"name":"M","accent":[1.5,0,0]})", "error: invalid type: floating point `1.5`, expected u8"},
        {reread<SharedTemplate>, R"({"name":"M","accent":[1,2]})", "error: invalid length 2, expected an array of length 3"},
        {reread<SharedTemplate>, R"({"name":"M","accent":null})", "error: invalid type: null, expected an array"},
        {reread<std::vector<SharedTemplate>>, "[" + full + "," + muster + "]", "="},
        {reread<std::vector<SharedTemplate>>, "[" + full + R"(,{"name":"B","company":null}])",
         "error: invalid type: null, expected a string"},
    };
    check(cases);
}

// Covers the answer that tells a client which versions the server runs and offers. Everything
// except version has a default, so an answer with fewer keys still reads; these defaults are what
// the client then sees.
TEST(ServerRecords, ServerStatus) {
    // Two rows take their expected text from reread of a shorter input instead of spelling it out.
    // They show that the array form and unknown nested keys make no difference, but they rely on
    // the first row, which states the defaults in full. Absent addresses and checksums become
    // empty text, and null is refused for them. api_version must be a whole number that is not
    // negative: -1 fails on its range, 2.5 on its kind.
    const Case cases[] = {
        {reread<ServerStatus>, R"({"version":"1.4.2"})",
         R"({"version":"1.4.2","updating":false,"update_to":"","api_version":0,"client_release":"","client_setup_url":"",)"
         R"("client_setup_sha256":"","client_portable_url":"","client_portable_sha256":"","server_update_available":""})"},
        {reread<ServerStatus>, R"(["1.4.2"])", reread<ServerStatus>(R"({"version":"1.4.2"})")},
        {reread<ServerStatus>, R"({"version":"1.4.2","updating":true,"update_to":"1.5.0","api_version":24,)"
                               R"("client_release":"0.9.0","client_setup_url":"https://x/s.exe","client_setup_sha256":"ab",)"
                               R"("client_portable_url":"https://x/p.exe","client_portable_sha256":"cd","server_update_available":"1.5.0"})",
         "="},
        {reread<ServerStatus>, R"({"nested":{"a":[1,{"b":null}]},"version":"1"})", reread<ServerStatus>(R"({"version":"1"})")},
        {reread<ServerStatus>, "{}", "error: missing field `version`"},
        {reread<ServerStatus>, "[]", "error: invalid length 0, expected struct ServerStatus with 10 elements"},
        {reread<ServerStatus>, R"({"version":"1","client_setup_url":null})", "error: invalid type: null, expected a string"},
        {reread<ServerStatus>, R"({"version":"1","api_version":-1})", "error: invalid value: integer `-1`, expected u32"},
        {reread<ServerStatus>, R"({"version":"1","api_version":2.5})", "error: invalid type: floating point `2.5`, expected u32"},
    };
    check(cases);
}

// Covers the largest record, with lists, a fixed array and nested records. Most fields are
// required. service_mem_limit, update and energy may be absent, and once energy is given, its own
// fields are required in turn. The rows change one place in a common base text, so the fragments
// they replace must stay in it word for word.
TEST(ServerRecords, SystemOverviewAndUpdateStatus) {
    // Leaves out service_mem_limit, update and energy and gives some fractions as whole numbers,
    // so that base_written has something to add and to convert. The disk has more available than
    // total, 150 of 100, which shows that reading does not compare the two.
    const std::string base =
        R"({"hostname":"srv","os":"Debian 12","kernel":"6.1.0","cpu_model":"Xeon","uptime_secs":86400,"load":[0.5,1,2],)"
        R"("cpu_total":12.5,"cpu_cores":[10,15.25],"cpu_history":[],"mem_total":8000,"mem_available":3000,"swap_total":0,)"
        R"("swap_free":0,"mem_history":[40],"service_mem":null,"disks":[{"label":"root","path":"/","total":100,"available":150}],)"
        R"("db_bytes":1,"plans_bytes":2,"plans_files":3,"users":4,"projects":5,"active_sessions":6,"server_version":"1.4.2",)"
        R"("sample_interval_secs":10})";
    // Used alone as the result of reading an empty UpdateStatus, and as a part of base_written.
    const std::string update_default =
        R"({"enabled":false,"requested":false,"schedule":"","state":"","installed":"","available":"","checked_at":"","message":""})";
    // What an absent energy becomes. It is also the fragment that a row below swaps for real data
    // in the expected text.
    const std::string energy_default = R"({"hours":[],"days":[],"week":[],"week_label":"","months":[],"year":0,"years":[]})";
    // The result of reading base: 1 and 2 in load become 1.0 and 2.0, 10 in cpu_cores becomes
    // 10.0, service_mem_limit appears as null, and the default update and energy are appended at
    // the end.
    const std::string base_written =
        R"({"hostname":"srv","os":"Debian 12","kernel":"6.1.0","cpu_model":"Xeon","uptime_secs":86400,"load":[0.5,1.0,2.0],)"
        R"("cpu_total":12.5,"cpu_cores":[10.0,15.25],"cpu_history":[],"mem_total":8000,"mem_available":3000,"swap_total":0,)"
        R"("swap_free":0,"mem_history":[40.0],"service_mem":null,"service_mem_limit":null,)"
        R"("disks":[{"label":"root","path":"/","total":100,"available":150}],)"
        R"("db_bytes":1,"plans_bytes":2,"plans_files":3,"users":4,"projects":5,"active_sessions":6,"server_version":"1.4.2",)"
        R"("sample_interval_secs":10,"update":)" + update_default + R"(,"energy":)" + energy_default + "}";
    // Already in written form, so it must come back unchanged. The key hours occurs twice with
    // different meanings: as the list at the top and as a number in each bucket. The year is the
    // smallest 32-bit signed integer, which must still fit.
    const std::string energy =
        R"({"hours":[{"label":"10","avg_cpu":null,"hours":1.0}],"days":[{"label":"Mo","avg_cpu":12.5,"hours":24.0}],"week":[],)"
        R"("week_label":"KW 9","months":[],"year":-2147483648,"years":[]})";
    // The last key together with the closing brace. Rows that append keys replace it by the same
    // text without its final character, followed by the new keys and a new brace.
    const std::string tail = R"("sample_interval_secs":10})";
    // With hostname and os both cut, the error names the first. A service_mem of 0 stays 0 and is
    // not taken for null. load needs exactly three numbers; two and four both fail. update may be
    // an empty object but not null, while an energy without years fails, having no defaults
    // inside. In the row that cuts "hours":1.0 the missing `hours` belongs to the first bucket, as
    // the list of that name is still there. EnergyBucket shows the optional rule again: avg_cpu
    // may be absent as a key but needs its place in an array. [true] sets enabled only, the first
    // false in the text.
    const Case cases[] = {
        {reread<SystemOverview>, base, base_written},
        {reread<SystemOverview>, replaced(base, R"(,"sample_interval_secs":10)", ""), "error: missing field `sample_interval_secs`"},
        {reread<SystemOverview>, replaced(base, R"("hostname":"srv","os":"Debian 12",)", ""), "error: missing field `hostname`"},
        {reread<SystemOverview>, replaced(base, R"("service_mem":null,)", R"("service_mem":0,"service_mem_limit":0,)"),
         replaced(base_written, R"("service_mem":null,"service_mem_limit":null,)", R"("service_mem":0,"service_mem_limit":0,)")},
        {reread<SystemOverview>, replaced(base, "[0.5,1,2]", "[1,2]"), "error: invalid length 2, expected an array of length 3"},
        {reread<SystemOverview>, replaced(base, "[0.5,1,2]", "[1,2,3,4]"), "error: invalid length 4, expected an array of length 3"},
        {reread<SystemOverview>, replaced(base, tail, R"("sample_interval_secs":4294967296})"),
         "error: invalid value: integer `4294967296`, expected u32"},
        {reread<SystemOverview>, replaced(base, R"("total":100)", R"("total":-100)"), "error: invalid value: integer `-100`, expected u64"},
        {reread<SystemOverview>, replaced(base, tail, tail.substr(0, tail.size() - 1) + R"(,"update":null})"),
         "error: invalid type: null, expected struct UpdateStatus"},
        {reread<SystemOverview>, replaced(base, tail, tail.substr(0, tail.size() - 1) + R"(,"update":{},"energy":)" + energy + "}"),
         replaced(base_written, energy_default, energy)},
        {reread<SystemOverview>, replaced(base, tail, tail.substr(0, tail.size() - 1) + R"(,"energy":{"hours":[],"days":[],)"
                                                        R"("week":[],"week_label":"","months":[],"year":2025}})"),
         "error: missing field `years`"},
        {reread<SystemOverview>, replaced(base, tail, tail.substr(0, tail.size() - 1) + R"(,"energy":)" +
                                                        replaced(energy, R"(,"hours":1.0)", "") + "}"),
         "error: missing field `hours`"},
        {reread<SystemOverview>, replaced(base, R"("path":"/",)", R"("path":"/","smart":{"ok":[true]},)"), base_written},
        {reread<EnergyBucket>, R"(["Di",null,24])", R"({"label":"Di","avg_cpu":null,"hours":24.0})"},
        {reread<EnergyBucket>, R"({"hours":0.5,"label":"Di"})", R"({"label":"Di","avg_cpu":null,"hours":0.5})"},
        {reread<EnergyBucket>, R"({"label":"Di","avg_cpu":1,"hours":null})", "error: invalid type: null, expected f32"},
        {reread<EnergyBucket>, R"(["Di",null])", "error: invalid length 2, expected struct EnergyBucket with 3 elements"},
        {reread<DiskUsage>, R"(["root","/",1])", "error: invalid length 3, expected struct DiskUsage with 4 elements"},
        {reread<EnergyHistory>, "[[],[],[]]", "error: invalid length 3, expected struct EnergyHistory with 7 elements"},

        {reread<UpdateStatus>, "{}", update_default},
        {reread<UpdateStatus>, "[true]", replaced(update_default, "false", "true")},
        {reread<UpdateStatus>, R"({"enabled":true,"requested":true,"schedule":"nachts","state":"waiting","installed":"1.4.2",)"
                               R"("available":"1.5.0","checked_at":"2025-03-01T02:00:00Z","message":"Wartet"})", "="},
        {reread<UpdateStatus>, R"({"message":null})", "error: invalid type: null, expected a string"},
        {reread<UpdateStatus>, R"({"requested":null})", "error: invalid type: null, expected a boolean"},
    };
    // Covers the object form and the small nested records; the array form of the whole overview is
    // checked separately below because its text is built up step by step.
    check(cases);

    // Array form: the overview may end before `update` or `energy`, not before.
    std::string as_array = R"(["srv","Debian 12","6.1.0","Xeon",86400,[0.5,1,2],12.5,[10,15.25],[],8000,3000,0,0,[40],null,null,)"
                           R"([{"label":"root","path":"/","total":100,"available":150}],1,2,3,4,5,6,"1.4.2",10)";
    // as_array holds 25 of the 27 elements and no closing bracket, so each check can end it
    // differently. Both memory values of the service are written as null, since they can't be
    // skipped by position.
    EXPECT_EQ(reread<SystemOverview>(as_array + "]"), base_written);
    // With 26 elements update is read from its own object, where only state is given, and energy
    // still takes its default. The expected text therefore differs from base_written in that one
    // place.
    EXPECT_EQ(reread<SystemOverview>(as_array + R"(,{"state":"running"}])"),
              replaced(base_written, R"("state":"")", R"("state":"running")"));
    // Removes the sample interval, the 25th element. The fragment ",10" occurs only at the end,
    // because the 10 in the list of cores follows a bracket. The 24 elements left are too few, and
    // the message again names the full 27.
    EXPECT_EQ(reread<SystemOverview>(replaced(as_array, ",10", "") + "]"),
              "error: invalid length 24, expected struct SystemOverview with 27 elements");
}
