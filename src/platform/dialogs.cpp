/*
 * Shows GTK's file chooser as a modal dialog and hands back the path picked in it. The public
 * functions differ only in the action, the button label and what they pass along; `run` starts GTK
 * if needed, builds the chooser, waits for the answer, copies the path out and destroys the
 * widget. A cancelled dialog and a GTK that cannot start both give an empty result, so a caller
 * cannot tell them apart.
 */
#include "platform/dialogs.h"

#include <gtk/gtk.h>

#include <system_error>

namespace razad_platform {

namespace fs = std::filesystem;

namespace {

// The static keeps the outcome of the first call, so GTK is initialised once and a failed start is
// not tried again.
bool gtk_ready() {
    static const bool ready = [] {
        gtk_disable_setlocale();  // number formatting of the program must not follow the locale
        // Unlike gtk_init, this reports a missing display instead of ending the process.
        return gtk_init_check(nullptr, nullptr) != FALSE;
    }();
    return ready;
}

// Lets GTK finish pending work, so a closed dialog disappears from the screen at once.
void settle() {
    while (gtk_events_pending()) gtk_main_iteration();
}

// `suggested_name` may be null and counts only when saving. A `folder` that is missing, empty or
// no directory gives way to the home folder.
std::optional<fs::path> run(GtkFileChooserAction action, const std::string& title, const char* accept,
                            const std::vector<FileFilter>& filters, const std::string* suggested_name,
                            const std::optional<fs::path>& folder = std::nullopt) {
    if (!gtk_ready()) return std::nullopt;
    GtkWidget* dialog = gtk_file_chooser_dialog_new(title.c_str(), nullptr, action, "_Abbrechen",
                                                    GTK_RESPONSE_CANCEL, accept, GTK_RESPONSE_ACCEPT, nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    // Limits the choice to local files, for which the chooser can give a file name.
    gtk_file_chooser_set_local_only(chooser, TRUE);
    // With an error code `is_directory` does not throw; a folder that cannot be examined counts as
    // none.
    std::error_code ec;
    if (folder && !folder->empty() && fs::is_directory(*folder, ec))
        gtk_file_chooser_set_current_folder(chooser, folder->c_str());
    else
        gtk_file_chooser_set_current_folder(chooser, g_get_home_dir());
    for (const FileFilter& f : filters) {
        GtkFileFilter* filter = gtk_file_filter_new();
        gtk_file_filter_set_name(filter, f.name.c_str());
        for (const std::string& pattern : f.patterns) gtk_file_filter_add_pattern(filter, pattern.c_str());
        gtk_file_chooser_add_filter(chooser, filter);  // the chooser takes the filter
    }
    if (action == GTK_FILE_CHOOSER_ACTION_SAVE) {
        gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
        // Sets only the text of the name field, so the file need not exist yet.
        if (suggested_name) gtk_file_chooser_set_current_name(chooser, suggested_name->c_str());
    }
    // The dialog has no parent window to stay in front of, so the window manager is asked to keep
    // it on top.
    gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);

    std::optional<fs::path> chosen;
    if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
        // GTK allocates this string for the caller: it is copied into the path and then freed.
        if (gchar* name = gtk_file_chooser_get_filename(chooser)) {
            chosen = fs::path(name);
            g_free(name);
        }
    }
    // Comes after the file name is read, since the chooser goes with the dialog.
    gtk_widget_destroy(dialog);
    settle();
    return chosen;
}

}  // namespace

std::optional<fs::path> open_file_dialog(const std::string& title, const std::vector<FileFilter>& filters) {
    return run(GTK_FILE_CHOOSER_ACTION_OPEN, title, "_Öffnen", filters, nullptr);
}

std::optional<fs::path> open_file_dialog_in(const std::string& title, const std::vector<FileFilter>& filters,
                                            const std::optional<fs::path>& folder) {
    return run(GTK_FILE_CHOOSER_ACTION_OPEN, title, "_Öffnen", filters, nullptr, folder);
}

std::optional<fs::path> save_file_dialog(const std::string& title, const std::string& suggested_name,
                                         const std::vector<FileFilter>& filters) {
    return run(GTK_FILE_CHOOSER_ACTION_SAVE, title, "_Speichern", filters, &suggested_name);
}

std::optional<fs::path> choose_folder_dialog(const std::string& title) {
    return run(GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, title, "_Auswählen", {}, nullptr);
}

}  // namespace razad_platform
