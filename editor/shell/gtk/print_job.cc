#include "editor/shell/gtk/print_job.hh"

namespace uvak::shell {

namespace {

// One print job from its start to WebKit's "finished", which comes after the dialog has closed.
struct PrintJob {
    base::Failure failure;
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    bool finished = false;
};

// Tests name a PDF file in UVAK_PRINT_TO_PDF to check a real print without anyone at the dialog.
base::Failure print_to_file(WebKitPrintOperation* operation, const char* file)
{
    gchar* uri = g_filename_to_uri(file, nullptr, nullptr);
    if (!uri)
        return base::Failure("chemin d'impression invalide : " + std::string(file));
    GtkPrintSettings* settings = gtk_print_settings_new();
    gtk_print_settings_set_printer(settings, "Print to File");
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
    webkit_print_operation_set_print_settings(operation, settings);
    g_object_unref(settings);
    g_free(uri);
    webkit_print_operation_print(operation);
    return base::Failure::none();
}

} // namespace

base::Failure run_print_job(Window& window)
{
    WebKitPrintOperation* operation = webkit_print_operation_new(window.view);
    PrintJob job;
    g_signal_connect(operation, "failed", G_CALLBACK(+[](WebKitPrintOperation*, GError* error, gpointer data) {
        static_cast<PrintJob*>(data)->failure =
            base::Failure(error && error->message ? error->message : "échec de l'impression");
    }),
        &job);
    g_signal_connect(operation, "finished", G_CALLBACK(+[](WebKitPrintOperation*, gpointer data) {
        auto* job = static_cast<PrintJob*>(data);
        job->finished = true;
        g_main_loop_quit(job->loop);
    }),
        &job);
    bool printing = false;
    if (const char* file = g_getenv("UVAK_PRINT_TO_PDF"); file && *file) {
        job.failure = print_to_file(operation, file);
        printing = !job.failure;
    } else {
        // Modal: the print dialog runs its own loop until the user prints or cancels.
        printing = webkit_print_operation_run_dialog(operation, GTK_WINDOW(window.window)) ==
            WEBKIT_PRINT_OPERATION_RESPONSE_PRINT;
    }
    // The pages are rendered after the dialog has closed: a failure then must still reach the page.
    if (printing && !job.finished)
        g_main_loop_run(job.loop);
    g_signal_handlers_disconnect_by_data(operation, &job);
    g_object_unref(operation);
    g_main_loop_unref(job.loop);
    return job.failure;
}

} // namespace uvak::shell
