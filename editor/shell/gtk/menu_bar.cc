/*
 * Builds a window's menu bar from the page's JSON and changes it afterwards. set_menu and
 * set_submenu let a Builder make all the widgets first and touch the visible menu only if no error
 * came up, so a malformed description leaves the old one in place. window.items maps ids to
 * widgets it does not own, for set_submenu, set_checked and set_enabled to look up; entries
 * therefore have to go when their widgets do. Activating a command or check item sends its id to
 * the page, while editing items act on the webview directly.
 */
#include "editor/shell/gtk/menu_bar.hh"

#include <array>
#include <utility>
#include <vector>

#include "editor/shell/accelerator.hh"

namespace uvak::shell {

namespace {

// Object data under this key holds the page's id for an item; on_activate reads it to report the
// item and forget to drop it from window.items.
constexpr const char* id_key = "uvak-id";

// An item whose `type` matches a row takes its label, command and shortcut from here, not from the
// page. The command pointer is attached to the widget without a copy, so it must point to static
// text.
struct EditItem {
    std::string_view type;
    const char* label;
    const char* command;
    const char* accel; // shown only: the webview performs these keys itself
};

constexpr std::array<EditItem, 6> edit_items = {{
    {"cut", "Couper", WEBKIT_EDITING_COMMAND_CUT, "<Primary>x"},
    {"copy", "Copier", WEBKIT_EDITING_COMMAND_COPY, "<Primary>c"},
    {"paste", "Coller", WEBKIT_EDITING_COMMAND_PASTE, "<Primary>v"},
    {"select_all", "Tout sélectionner", WEBKIT_EDITING_COMMAND_SELECT_ALL, "<Primary>a"},
    {"undo", "Annuler", WEBKIT_EDITING_COMMAND_UNDO, "<Primary>z"},
    {"redo", "Rétablir", WEBKIT_EDITING_COMMAND_REDO, "<Primary><Shift>z"},
}};

// Sends the id alone: for a check item the page is not told the new state.
void on_activate(GtkMenuItem* item, Window* window)
{
    auto* id = static_cast<const char*>(g_object_get_data(G_OBJECT(item), id_key));
    if (id)
        window->emit("shell.menu", Json(id));
}

void on_edit(GtkMenuItem* item, Window* window)
{
    auto* command = static_cast<const char*>(g_object_get_data(G_OBJECT(item), "uvak-command"));
    webkit_web_view_execute_editing_command(window->view, command);
}

// Takes ownership of a built but unattached widget and destroys it.
void discard(GtkWidget* widget)
{
    // A new widget has only a floating reference. Sinking it gives us a real one, so the widget
    // survives its own destruction until the final unref frees it.
    g_object_ref_sink(widget);
    gtk_widget_destroy(widget);
    g_object_unref(widget);
}

// Turns JSON items into widgets, with fill and build calling each other for submenus. New
// shortcuts go into window_.accels, so the caller has to put the right group there beforehand.
// Nothing is entered in window.items: the caller copies `ids` over once `error` is known to be
// empty.
class Builder {
public:
    explicit Builder(Window& window) : window_(window) {}

    // Once set, it stops the loops at every level, and whatever was built has to be discarded by
    // the caller.
    std::optional<std::string> error;
    // In build order, a submenu before its own items. Copied into a map in that order, a repeated
    // id ends up at the last item carrying it.
    std::vector<std::pair<std::string, GtkWidget*>> ids;

    // Appends the built items to `menu`; stops at the first malformed item.
    void fill(GtkWidget* menu, const Json& items, const std::string& where)
    {
        // A missing list arrives here as null and is refused as well; an empty menu has to be
        // given as [].
        if (!items.is_array()) {
            fail("items of " + where + " must be a list");
            return;
        }
        for (std::size_t i = 0; i < items.size() && !error; ++i) {
            // The position is handed down for the messages: the third item of the menu "File"
            // without a type gives: invalid menu: item 2 of menu "File" has no type.
            GtkWidget* item = build(items[i], "item " + std::to_string(i) + " of " + where);
            if (item)
                gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
        }
    }

private:
    void fail(std::string text)
    {
        // Keeps the first error, so that a later one cannot hide the cause.
        if (!error)
            error = "invalid menu: " + std::move(text);
    }

    // Null counts as absent. For an optional key, nullopt can mean either absent or of the wrong
    // type; only `error` tells them apart.
    std::optional<std::string> text(const Json& item, const char* key, bool required, const std::string& where)
    {
        auto found = item.find(key);
        if (found == item.end() || found->is_null()) {
            if (required)
                fail(where + " has no " + key);
            return std::nullopt;
        }
        if (!found->is_string()) {
            fail(std::string(key) + " of " + where + " must be a string");
            return std::nullopt;
        }
        return found->get<std::string>();
    }

    // Gives the fallback for a wrong type too, so callers have to look at `error` before using the
    // widget.
    bool flag(const Json& item, const char* key, bool fallback, const std::string& where)
    {
        auto found = item.find(key);
        if (found == item.end() || found->is_null())
            return fallback;
        if (!found->is_boolean()) {
            fail(std::string(key) + " of " + where + " must be a boolean");
            return fallback;
        }
        return found->get<bool>();
    }

    void remember(GtkWidget* item, const std::string& id)
    {
        // The widget owns this copy of the id and frees it with itself, so handlers can read it
        // for as long as the item exists.
        g_object_set_data_full(G_OBJECT(item), id_key, g_strdup(id.c_str()), g_free);
        ids.emplace_back(id, item);
    }

    // Returns null exactly when `error` has been set. The caller receives a floating widget, to be
    // put in a menu or discarded.
    GtkWidget* build(const Json& item, const std::string& where)
    {
        if (!item.is_object()) {
            fail(where + " must be an object");
            return nullptr;
        }
        auto type = text(item, "type", true, where);
        if (!type)
            return nullptr;
        if (*type == "separator")
            return gtk_separator_menu_item_new();
        // Editing items are settled before the general types, so a label, id or enabled flag the
        // page sends with them is not read. Without an id they cannot be found later by
        // set_enabled.
        for (const auto& edit : edit_items) {
            if (edit.type != *type)
                continue;
            GtkWidget* widget = gtk_menu_item_new_with_label(edit.label);
            guint key = 0;
            GdkModifierType mods{};
            gtk_accelerator_parse(edit.accel, &key, &mods);
            // Writes the key on the label only and registers it with no accelerator group;
            // otherwise the menu would compete with the webview for it.
            gtk_accel_label_set_accel(GTK_ACCEL_LABEL(gtk_bin_get_child(GTK_BIN(widget))), key, mods);
            g_object_set_data(G_OBJECT(widget), "uvak-command", const_cast<char*>(edit.command));
            g_signal_connect(widget, "activate", G_CALLBACK(on_edit), &window_);
            return widget;
        }
        if (*type != "submenu" && *type != "command" && *type != "check") {
            fail(where + " has the unknown type \"" + *type + "\"");
            return nullptr;
        }
        auto label = text(item, "label", true, where);
        bool enabled = flag(item, "enabled", true, where);
        if (!label)
            return nullptr;
        if (*type == "submenu") {
            auto id = text(item, "id", false, where);
            GtkWidget* widget = gtk_menu_item_new_with_label(label->c_str());
            GtkWidget* menu = gtk_menu_new();
            gtk_menu_set_accel_group(GTK_MENU(menu), window_.accels);
            gtk_menu_item_set_submenu(GTK_MENU_ITEM(widget), menu);
            gtk_widget_set_sensitive(widget, enabled);
            // Only a submenu with an id can be refilled later through set_submenu.
            if (id)
                remember(widget, *id);
            auto items = item.find("items");
            fill(menu, items == item.end() ? Json() : *items, "submenu \"" + *label + "\"");
            // Catches errors from the whole subtree, and also a bad `enabled` or `id` read above.
            // Each level discards its own widget, which takes the items already appended with it.
            return error ? (discard(widget), nullptr) : widget;
        }
        auto id = text(item, "id", true, where);
        auto accel = text(item, "accel", false, where);
        // A "checked" value on a plain command is ignored, whatever its type.
        bool checked = *type == "check" && flag(item, "checked", false, where);
        // `error` is tested as well because a malformed accel or flag also comes back as an
        // ordinary value.
        if (!id || error)
            return nullptr;
        guint key = 0;
        GdkModifierType mods{};
        if (accel) {
            auto gtk = gtk_accelerator(*accel);
            if (gtk)
                gtk_accelerator_parse(gtk->c_str(), &key, &mods);
            // The key is still 0 both when the text could not be translated and when GTK could not
            // parse the translation, so one test covers the two.
            if (!key) {
                fail("accel of " + where + " is not understood: \"" + *accel + "\"");
                return nullptr;
            }
        }
        GtkWidget* widget = *type == "check" ? gtk_check_menu_item_new_with_label(label->c_str())
                                             : gtk_menu_item_new_with_label(label->c_str());
        // Set before on_activate is connected below: setting the state activates the item, and the
        // page would otherwise receive a menu event for its own initial value.
        if (*type == "check")
            gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(widget), checked);
        if (key)
            gtk_widget_add_accelerator(widget, "activate", window_.accels, key, mods, GTK_ACCEL_VISIBLE);
        gtk_widget_set_sensitive(widget, enabled);
        remember(widget, *id);
        g_signal_connect(widget, "activate", G_CALLBACK(on_activate), &window_);
        return widget;
    }

    Window& window_;
};

GtkWidget* find_item(Window& window, const std::string& id)
{
    auto found = window.items.find(id);
    return found == window.items.end() ? nullptr : found->second;
}

// Forgets the ids of `menu`'s items and of everything below them.
void forget(Window& window, GtkWidget* menu)
{
    // Works on the widgets' own ids, so it has to run while they still exist.
    GList* children = gtk_container_get_children(GTK_CONTAINER(menu));
    for (GList* l = children; l; l = l->next) {
        auto* child = GTK_WIDGET(l->data);
        if (auto* id = static_cast<const char*>(g_object_get_data(G_OBJECT(child), id_key))) {
            auto found = window.items.find(id);
            // With a repeated id, the entry may belong to an item elsewhere in the menu bar; that
            // one stays.
            if (found != window.items.end() && found->second == child)
                window.items.erase(found);
        }
        if (GTK_IS_MENU_ITEM(child))
            if (GtkWidget* sub = gtk_menu_item_get_submenu(GTK_MENU_ITEM(child)))
                forget(window, sub);
    }
    g_list_free(children);
}

} // namespace

// Replaces the whole bar. An id on a top-level menu is not read, so set_submenu reaches only
// submenus further down.
base::Failure set_menu(Window& window, const Json& menu)
{
    if (!menu.is_array())
        return base::Failure("invalid menu: the menu must be a list of menus");
    GtkAccelGroup* accels = gtk_accel_group_new();
    GtkAccelGroup* previous = window.accels;
    // Swapped in before building because the Builder registers shortcuts in window.accels; the
    // failure path below puts the previous group back.
    window.accels = accels;
    GtkWidget* bar = gtk_menu_bar_new();
    Builder builder(window);
    for (std::size_t i = 0; i < menu.size() && !builder.error; ++i) {
        const Json& top = menu[i];
        auto label = top.is_object() ? top.find("label") : top.end();
        if (!top.is_object() || label == top.end() || !label->is_string()) {
            builder.error = "invalid menu: menu " + std::to_string(i) + " needs a label";
            break;
        }
        GtkWidget* item = gtk_menu_item_new_with_label(label->get_ref<const std::string&>().c_str());
        GtkWidget* sub = gtk_menu_new();
        gtk_menu_set_accel_group(GTK_MENU(sub), accels);
        gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), sub);
        gtk_menu_shell_append(GTK_MENU_SHELL(bar), item);
        auto items = top.find("items");
        builder.fill(sub, items == top.end() ? Json() : *items, "menu \"" + label->get<std::string>() + "\"");
    }
    if (builder.error) {
        discard(bar);
        window.accels = previous;
        g_object_unref(accels);
        return base::Failure(*builder.error);
    }
    if (window.menubar)
        gtk_widget_destroy(window.menubar);
    // The old group has to leave the window together with the old bar. Removing it drops the
    // window's reference, and the unref drops the one kept in window.accels.
    if (previous) {
        gtk_window_remove_accel_group(GTK_WINDOW(window.window), previous);
        g_object_unref(previous);
    }
    gtk_window_add_accel_group(GTK_WINDOW(window.window), accels);
    // The old bar's widgets are destroyed by now, so their entries go before the new ones are
    // filled in.
    window.items.clear();
    for (auto& [id, item] : builder.ids)
        window.items[id] = item;
    window.menubar = bar;
    gtk_box_pack_start(GTK_BOX(window.box), bar, FALSE, FALSE, 0);
    // Packing puts the bar after the box's existing children; this moves it to the top.
    gtk_box_reorder_child(GTK_BOX(window.box), bar, 0);
    gtk_widget_show_all(bar);
    return base::Failure::none();
}

// Exchanges the items inside an existing submenu. The menu widget itself stays, so its parent item
// and id remain valid.
base::Failure set_submenu(Window& window, const std::string& id, const Json& items)
{
    GtkWidget* item = find_item(window, id);
    GtkWidget* menu = item && GTK_IS_MENU_ITEM(item) ? gtk_menu_item_get_submenu(GTK_MENU_ITEM(item)) : nullptr;
    if (!menu)
        return base::Failure("no submenu with the id \"" + id + "\"");
    // Build into a fresh menu first, so that a malformed list leaves the old items in place.
    GtkWidget* fresh = gtk_menu_new();
    Builder builder(window);
    builder.fill(fresh, items, "submenu \"" + id + "\"");
    if (builder.error) {
        discard(fresh);
        return base::Failure(*builder.error);
    }
    // Comes before the destruction below, which would leave window.items pointing at dead widgets.
    forget(window, menu);
    // GTK returns a copy of the child list, so destroying or moving children does not disturb the
    // loop.
    GList* old = gtk_container_get_children(GTK_CONTAINER(menu));
    for (GList* l = old; l; l = l->next)
        gtk_widget_destroy(GTK_WIDGET(l->data));
    g_list_free(old);
    GList* built = gtk_container_get_children(GTK_CONTAINER(fresh));
    for (GList* l = built; l; l = l->next) {
        auto* child = GTK_WIDGET(l->data);
        // Removing the child drops the container's reference, possibly the last one; ours carries
        // it over to the other menu.
        g_object_ref(child);
        gtk_container_remove(GTK_CONTAINER(fresh), child);
        gtk_menu_shell_append(GTK_MENU_SHELL(menu), child);
        g_object_unref(child);
    }
    g_list_free(built);
    discard(fresh);
    // Entered after forget has run, so an id used by both the old and the new items now leads to
    // the new widget.
    for (auto& [child_id, child] : builder.ids)
        window.items[child_id] = child;
    gtk_widget_show_all(menu);
    return base::Failure::none();
}

base::Failure set_checked(Window& window, const std::string& id, bool checked)
{
    GtkWidget* item = find_item(window, id);
    if (!item || !GTK_IS_CHECK_MENU_ITEM(item))
        return base::Failure("no check item with the id \"" + id + "\"");
    // Setting the state activates the item; the page asked for it, so it is not told back.
    g_signal_handlers_block_by_func(item, reinterpret_cast<gpointer>(on_activate), &window);
    gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item), checked);
    g_signal_handlers_unblock_by_func(item, reinterpret_cast<gpointer>(on_activate), &window);
    return base::Failure::none();
}

// Works for commands, check items and submenus that have an id; separators and editing items have
// none and end in the failure below.
base::Failure set_enabled(Window& window, const std::string& id, bool enabled)
{
    GtkWidget* item = find_item(window, id);
    if (!item)
        return base::Failure("no menu item with the id \"" + id + "\"");
    gtk_widget_set_sensitive(item, enabled);
    return base::Failure::none();
}

} // namespace uvak::shell
