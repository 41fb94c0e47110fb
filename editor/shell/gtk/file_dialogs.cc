#include "editor/shell/gtk/file_dialogs.hh"

namespace uvak::shell {

namespace {

struct Pending {
    GtkFileChooserNative* dialog;
    bool save;
    ReplyFn reply;
};

std::optional<std::string> check_options(const Json& options, bool save)
{
    auto is = [&](const char* key, bool (Json::*test)() const, bool required) {
        auto found = options.find(key);
        if (found == options.end() || found->is_null())
            return !required;
        return ((*found).*test)();
    };
    if (!is("title", &Json::is_string, true))
        return "invalid args `title`: expected a string";
    if (!is("directory", &Json::is_string, false))
        return "invalid args `directory`: expected a string";
    if (save && !is("name", &Json::is_string, false))
        return "invalid args `name`: expected a string";
    if (!save && !is("multiple", &Json::is_boolean, false))
        return "invalid args `multiple`: expected a boolean";
    auto filters = options.find("filters");
    if (filters == options.end() || filters->is_null())
        return std::nullopt;
    if (!filters->is_array())
        return "invalid args `filters`: expected a sequence";
    for (const auto& filter : *filters) {
        auto name = filter.is_object() ? filter.find("name") : filter.end();
        auto extensions = filter.is_object() ? filter.find("extensions") : filter.end();
        if (!filter.is_object() || name == filter.end() || !name->is_string() || extensions == filter.end()
            || !extensions->is_array())
            return "invalid args `filters`: each filter needs a name and a list of extensions";
        for (const auto& extension : *extensions)
            if (!extension.is_string())
                return "invalid args `filters`: extensions must be strings";
    }
    return std::nullopt;
}

void add_filters(GtkFileChooser* chooser, const Json& options)
{
    auto filters = options.find("filters");
    if (filters == options.end() || !filters->is_array())
        return;
    for (const auto& spec : *filters) {
        GtkFileFilter* filter = gtk_file_filter_new();
        gtk_file_filter_set_name(filter, spec["name"].get_ref<const std::string&>().c_str());
        for (const auto& extension : spec["extensions"]) {
            const auto& ext = extension.get_ref<const std::string&>();
            gtk_file_filter_add_pattern(filter, ext == "*" ? "*" : ("*." + ext).c_str());
        }
        gtk_file_chooser_add_filter(chooser, filter);
    }
}

void on_response(GtkNativeDialog* dialog, gint response, Pending* pending)
{
    auto* chooser = GTK_FILE_CHOOSER(dialog);
    Json result = pending->save ? Json() : Json::array();
    if (response == GTK_RESPONSE_ACCEPT) {
        GSList* names = gtk_file_chooser_get_filenames(chooser);
        for (GSList* l = names; l; l = l->next) {
            auto* name = static_cast<char*>(l->data);
            if (pending->save)
                result = name;
            else
                result.push_back(name);
            g_free(name);
        }
        g_slist_free(names);
    }
    auto reply = std::move(pending->reply);
    g_object_unref(pending->dialog);
    delete pending;
    reply(Reply::success(std::move(result)));
}

void show(Window& window, const Json& options, bool save, ReplyFn reply)
{
    if (!options.is_object()) {
        reply(Reply::error("invalid args: expected a map"));
        return;
    }
    if (auto refusal = check_options(options, save)) {
        reply(Reply::error(*refusal));
        return;
    }
    auto title = options["title"].get<std::string>();
    GtkFileChooserNative* dialog = gtk_file_chooser_native_new(title.c_str(), GTK_WINDOW(window.window),
        save ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN, save ? "_Enregistrer" : "_Ouvrir", "_Annuler");
    auto* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
    if (auto directory = options.find("directory"); directory != options.end() && directory->is_string())
        gtk_file_chooser_set_current_folder(chooser, directory->get_ref<const std::string&>().c_str());
    if (save) {
        gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
        if (auto name = options.find("name"); name != options.end() && name->is_string())
            gtk_file_chooser_set_current_name(chooser, name->get_ref<const std::string&>().c_str());
    } else {
        auto multiple = options.find("multiple");
        gtk_file_chooser_set_select_multiple(chooser, multiple != options.end() && multiple->is_boolean() && multiple->get<bool>());
    }
    add_filters(chooser, options);
    auto* pending = new Pending{dialog, save, std::move(reply)};
    g_signal_connect(dialog, "response", G_CALLBACK(on_response), pending);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

} // namespace

void open_dialog(Window& window, const Json& options, ReplyFn reply)
{
    show(window, options, false, std::move(reply));
}

void save_dialog(Window& window, const Json& options, ReplyFn reply)
{
    show(window, options, true, std::move(reply));
}

} // namespace uvak::shell
