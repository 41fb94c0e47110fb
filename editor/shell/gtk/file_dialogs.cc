/*
 * Shows GTK's native file chooser for opening or saving and answers the page asynchronously.
 * open_dialog and save_dialog both go through show, which sets up the chooser and returns at once;
 * on_response later collects the chosen paths, frees what show allocated and sends the reply.
 * filters_arg checks the page's filters beforehand, because add_filters reads their names and
 * extensions without checking them again.
 */
#include "editor/shell/gtk/file_dialogs.hh"

#include "editor/backend/textio/path_text.hh"

namespace uvak::shell {

namespace {

// What on_response needs once show has returned. It holds the reference
// gtk_file_chooser_native_new gave, which keeps the dialog alive until the user answers.
struct Pending {
    GtkFileChooserNative* dialog;
    bool save;
    ReplyFn reply;
};

void add_filters(GtkFileChooser* chooser, const Json& filters)
{
    if (!filters.is_array())
        return;
    for (const auto& spec : filters) {
        GtkFileFilter* filter = gtk_file_filter_new();
        gtk_file_filter_set_name(filter, spec["name"].get_ref<const std::string&>().c_str());
        for (const auto& extension : spec["extensions"]) {
            const auto& ext = extension.get_ref<const std::string&>();
            // "txt" becomes the pattern "*.txt", while "*" stays as it is: "*.*" would hide names
            // without a dot.
            gtk_file_filter_add_pattern(filter, ext == "*" ? "*" : ("*." + ext).c_str());
        }
        gtk_file_chooser_add_filter(chooser, filter);
    }
}

void on_response(GtkNativeDialog* dialog, gint response, Pending* pending)
{
    auto* chooser = GTK_FILE_CHOOSER(dialog);
    // This is the whole answer when the user cancels: null for save, an empty list for open.
    Json result = pending->save ? Json() : Json::array();
    if (response == GTK_RESPONSE_ACCEPT) {
        GSList* names = gtk_file_chooser_get_filenames(chooser);
        for (GSList* l = names; l; l = l->next) {
            auto* name = static_cast<char*>(l->data);
            if (pending->save)
                result = textio::path_text(name);
            else
                result.push_back(textio::path_text(name));
            g_free(name);
        }
        g_slist_free(names);
    }
    // The reply is moved out first because it lives in the struct deleted below; it is then called
    // with the dialog and its state already gone.
    auto reply = std::move(pending->reply);
    g_object_unref(pending->dialog);
    delete pending;
    reply(Reply::success(std::move(result)));
}

void show(Window& window, const FileDialog& options, bool save, ReplyFn reply)
{
    GtkFileChooserNative* dialog = gtk_file_chooser_native_new(options.title.c_str(), GTK_WINDOW(window.window),
        save ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN, save ? "_Enregistrer" : "_Ouvrir",
        "_Annuler");
    auto* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
    if (options.directory)
        gtk_file_chooser_set_current_folder(chooser, textio::path_bytes(*options.directory).c_str());
    if (save) {
        gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
        if (options.name) {
            // A proposed name is typed-in text for GTK, which cannot hold bytes that are not UTF-8: such a
            // name is proposed by selecting the file itself.
            const std::string name = textio::path_bytes(*options.name);
            if (name != *options.name && options.directory)
                gtk_file_chooser_set_filename(chooser, (textio::path_bytes(*options.directory) + "/" + name).c_str());
            else
                gtk_file_chooser_set_current_name(chooser, options.name->c_str());
        }
    } else {
        gtk_file_chooser_set_select_multiple(chooser, options.multiple);
    }
    add_filters(chooser, options.filters);
    // Owned by the signal handler from here on: on_response deletes it, so one response must end
    // the dialog's use.
    auto* pending = new Pending{dialog, save, std::move(reply)};
    g_signal_connect(dialog, "response", G_CALLBACK(on_response), pending);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

} // namespace

ArgSpec filters_arg(std::string_view key)
{
    auto spec = sequence_arg(key);
    spec.optional = true;
    // The sequence check is captured before being replaced, and runs first, so that the loop below
    // sees only what it accepted.
    spec.check = [is_sequence = spec.check](Json& filters) -> base::Failure {
        if (auto mismatch = is_sequence(filters))
            return mismatch;
        for (const auto& filter : filters) {
            // An entry that is not an object gets end() for both lookups, and the test below
            // refuses it before either iterator is read.
            auto name = filter.is_object() ? filter.find("name") : filter.end();
            auto extensions = filter.is_object() ? filter.find("extensions") : filter.end();
            if (!filter.is_object() || name == filter.end() || !name->is_string() || extensions == filter.end() ||
                !extensions->is_array())
                return base::Failure("each filter needs a name and a list of extensions");
            for (const auto& extension : *extensions)
                if (!extension.is_string())
                    return base::Failure("extensions must be strings");
        }
        return base::Failure::none();
    };
    return spec;
}

void open_dialog(Window& window, const FileDialog& dialog, ReplyFn reply)
{
    show(window, dialog, false, std::move(reply));
}

void save_dialog(Window& window, const FileDialog& dialog, ReplyFn reply)
{
    show(window, dialog, true, std::move(reply));
}

} // namespace uvak::shell
