// The re-bindable shortcuts: their names, reading and writing them in the settings, and the window
// "Tastenkürzel" in which the user chooses them.
#include <GLFW/glfw3.h>

#include <algorithm>

#include "basis/settings.h"
#include "basis/theme.h"
#include "basis/widgets.h"
#include "planer/editor/lib.h"

namespace razad_planer {

namespace theme = razad_basis::theme;
namespace widgets = razad_basis::widgets;
using razad_basis::settings::Settings;
using theme::pt;

namespace {

// Maps each editor action to a key and lets the user change that mapping. kActions gives the
// defaults and the names used in the settings, and key_names translates between key codes and
// stored key names in both directions. load_keys lays the stored pairs over the defaults, and
// save_keys writes the full set back. In the window a click on a button sets rebinding, a later
// frame hands the pressed key to capture_key, and that stores the new bindings at once.
struct ActionInfo {
    std::string_view name, label;
    ImGuiKey key;
};
// The position in this table is the numeric value of the KeyAction, so the order must match that
// enum. The first column is what the settings store: if a name changes, bindings saved under the
// old one are ignored and the default applies.
constexpr std::array<ActionInfo, kKeyActions> kActions{{
    {"select", "Auswahl", GLFW_KEY_V},
    {"wall", "Wand", GLFW_KEY_W},
    {"point", "Messpunkt", GLFW_KEY_P},
    {"origin", "Messursprung", GLFW_KEY_U},
    {"note", "Notiz", GLFW_KEY_N},
    {"pan", "Schwenken", GLFW_KEY_H},
    {"crop", "PDF-Ausschnitt", GLFW_KEY_C},
    {"fit", "Einpassen", GLFW_KEY_F},
    {"zoom100", "Zoom 100 %", GLFW_KEY_1},
}};

// Keys the window system has no code for get codes above its own, so that a stored name reads
// back and is written again unchanged; they can never be pressed.
constexpr ImGuiKey kVirtual = 1000;

// The name is only a view, so it must point to text that lives as long as the program.
struct KeyName {
    std::string_view name;
    ImGuiKey key;
};

// Built on the first call and then kept. Both lookups below return the first match, so a second
// entry for the same key or name would never be found.
const std::vector<KeyName>& key_names() {
    static const std::vector<KeyName> names = [] {
        std::vector<KeyName> out;
        // Each view covers one character inside a string literal. It stays valid, but no
        // terminator follows the letter, so a std::string has to be made of it before it is used
        // as a C string.
        for (char c = 'A'; c <= 'Z'; ++c) out.push_back({std::string_view(&"ABCDEFGHIJKLMNOPQRSTUVWXYZ"[c - 'A'], 1),
                                                          GLFW_KEY_A + (c - 'A')});
        for (char c = '0'; c <= '9'; ++c) out.push_back({std::string_view(&"0123456789"[c - '0'], 1), GLFW_KEY_0 + (c - '0')});
        // Static, because the views in the list point into these strings after the lambda has
        // returned.
        static const std::array<std::string, 35> f = [] {
            std::array<std::string, 35> t;
            for (int i = 0; i < 35; ++i) t[static_cast<std::size_t>(i)] = "F" + std::to_string(i + 1);
            return t;
        }();
        // GLFW has codes for F1 to F25. F25 is i = 24 and still gets a real code, while F26 is i =
        // 25 and gets 1025.
        for (int i = 0; i < 35; ++i)
            out.push_back({f[static_cast<std::size_t>(i)], i < 25 ? GLFW_KEY_F1 + i : kVirtual + i});
        const KeyName named[] = {
            {"Down", GLFW_KEY_DOWN},          {"Left", GLFW_KEY_LEFT},
            {"Right", GLFW_KEY_RIGHT},        {"Up", GLFW_KEY_UP},
            {"Escape", GLFW_KEY_ESCAPE},      {"Tab", GLFW_KEY_TAB},
            {"Backspace", GLFW_KEY_BACKSPACE}, {"Enter", GLFW_KEY_ENTER},
            {"Space", GLFW_KEY_SPACE},        {"Insert", GLFW_KEY_INSERT},
            {"Delete", GLFW_KEY_DELETE},      {"Home", GLFW_KEY_HOME},
            {"End", GLFW_KEY_END},            {"PageUp", GLFW_KEY_PAGE_UP},
            {"PageDown", GLFW_KEY_PAGE_DOWN}, {"Copy", kVirtual + 40},
            {"Cut", kVirtual + 41},           {"Paste", kVirtual + 42},
            {"Colon", kVirtual + 43},         {"Comma", GLFW_KEY_COMMA},
            {"Backslash", GLFW_KEY_BACKSLASH}, {"Slash", GLFW_KEY_SLASH},
            {"Pipe", kVirtual + 44},          {"Questionmark", kVirtual + 45},
            {"OpenBracket", GLFW_KEY_LEFT_BRACKET}, {"CloseBracket", GLFW_KEY_RIGHT_BRACKET},
            {"Backtick", GLFW_KEY_GRAVE_ACCENT}, {"Minus", GLFW_KEY_MINUS},
            {"Period", GLFW_KEY_PERIOD},      {"Plus", GLFW_KEY_KP_ADD},
            {"Equals", GLFW_KEY_EQUAL},       {"Semicolon", GLFW_KEY_SEMICOLON},
            {"Quote", GLFW_KEY_APOSTROPHE},
        };
        out.insert(out.end(), std::begin(named), std::end(named));
        return out;
    }();
    return names;
}

}  // namespace

std::string_view key_action_name(KeyAction a) { return kActions[static_cast<std::size_t>(a)].name; }
std::string_view key_action_label(KeyAction a) { return kActions[static_cast<std::size_t>(a)].label; }
ImGuiKey default_key(KeyAction a) { return kActions[static_cast<std::size_t>(a)].key; }

KeyBindings default_keys() {
    KeyBindings keys{};
    for (std::size_t i = 0; i < kKeyActions; ++i) keys[i] = kActions[i].key;
    return keys;
}

// Returns an empty view for a code that is not in the list.
std::string_view key_name(ImGuiKey key) {
    for (const KeyName& k : key_names())
        if (k.key == key) return k.name;
    return {};
}

// The comparison is exact, including upper and lower case; an unknown name gives nullopt.
std::optional<ImGuiKey> key_from_name(std::string_view name) {
    for (const KeyName& k : key_names())
        if (k.name == name) return k.key;
    return std::nullopt;
}

// Starts from the defaults, so an action missing from the settings keeps its default key. The
// first pair for an action decides: if its key name is unknown, the default stays and later pairs
// for that action are not tried.
KeyBindings load_keys(const Settings& settings) {
    KeyBindings keys = default_keys();
    if (!settings.keys) return keys;
    for (std::size_t i = 0; i < kKeyActions; ++i)
        for (const auto& pair : *settings.keys)
            if (pair[0] == kActions[i].name) {
                if (auto key = key_from_name(pair[1])) keys[i] = *key;
                break;
            }
    return keys;
}

// Writes every action, also those still on their default key, and replaces the stored list as a
// whole.
void save_keys(const KeyBindings& keys) {
    std::vector<std::array<std::string, 2>> pairs;
    for (std::size_t i = 0; i < kKeyActions; ++i)
        pairs.push_back({std::string(kActions[i].name), std::string(key_name(keys[i]))});
    Settings::update([&](Settings& s) { s.keys = std::move(pairs); });
}

// Ends the waiting in each case, also for Escape, which therefore cannot be bound to an action
// here.
void FloorPlanEditor::capture_key(ImGuiKey key) {
    if (!rebinding) return;
    const auto r = static_cast<std::size_t>(*rebinding);
    rebinding.reset();
    if (key == GLFW_KEY_ESCAPE) return;
    for (std::size_t j = 0; j < kKeyActions; ++j)
        if (j != r && keys[j] == key) {
            // The action that held the key gets the old key of the one being changed, so no key is
            // lost or used twice by this step. With select on V and wall on W, giving V to wall
            // moves select to W. This has to happen before keys[r] is overwritten.
            keys[j] = keys[r];
            break;
        }
    keys[r] = key;
    save_keys(keys);
}

void FloorPlanEditor::reset_keys() {
    keys = default_keys();
    save_keys(keys);
}

void FloorPlanEditor::keys_window() {
    if (!keys_open) return;
    const ImGuiIO& io = ImGui::GetIO();
    // Runs before the table is drawn, so the button shows the new key in the same frame. Key
    // presses with a modifier held are left alone, and codes from kVirtual up are not passed to
    // ImGui, since they stand for no real key.
    if (rebinding && !io.KeyCtrl && !io.KeyShift && !io.KeyAlt && !io.KeySuper)
        for (const KeyName& k : key_names())
            if (k.key < kVirtual && ImGui::IsKeyPressed(k.key, false)) {
                capture_key(k.key);
                break;
            }
    bool open = true;
    if (ImGui::Begin("Tastenkürzel", &open,
                     ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_AlwaysAutoResize |
                         ImGuiWindowFlags_NoSavedSettings)) {
        widgets::window_shadow();
        ImGui::TextUnformatted("Taste anklicken und die neue Taste drücken (Esc bricht ab). Gilt nur für dich.");
        ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, {pt(8), pt(3)});
        if (ImGui::BeginTable("keys", 2)) {
            for (std::size_t i = 0; i < kKeyActions; ++i) {
                const auto action = static_cast<KeyAction>(i);
                ImGui::TableNextColumn();
                ImGui::AlignTextToFramePadding();
                ImGui::TextUnformatted(kActions[i].label.data(), kActions[i].label.data() + kActions[i].label.size());
                ImGui::TableNextColumn();
                // The row number goes into the widget ID, so that buttons with equal labels stay
                // separate.
                ImGui::PushID(static_cast<int>(i));
                std::string label = rebinding == action ? "Taste drücken …" : std::string(key_name(keys[i]));
                if (widgets::button(label.c_str())) rebinding = action;
                ImGui::PopID();
            }
            ImGui::EndTable();
        }
        ImGui::PopStyleVar();
        ImGui::Separator();
        ImGui::TextUnformatted(
            "Fest: Strg+Z/Y Zurück/Vor, Strg+S Speichern, Entf Löschen, Enter bestätigen, Esc abbrechen");
        if (widgets::button("Standard wiederherstellen")) reset_keys();
    }
    // ImGui wants End after each Begin, even when Begin returned false, so this stands outside the
    // condition.
    ImGui::End();
    // Closing also drops a pending choice; otherwise the window would still wait for a key when it
    // is opened again.
    if (!open) {
        keys_open = false;
        rebinding.reset();
    }
}

}  // namespace razad_planer
