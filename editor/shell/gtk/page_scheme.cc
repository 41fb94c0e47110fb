/*
 * Answers requests under the page's scheme from assets held in memory and refuses navigations that
 * lead elsewhere. The scheme is registered on a web context, whose requests then reach the serving
 * callback, while the navigation check is connected to a single view. Both callbacks use the same
 * prefix test, so the addresses that can be opened and those that can be served share one origin.
 */
#include "editor/shell/gtk/page_scheme.hh"

#include <string>

#include "editor/shell/assets.hh"

namespace uvak::shell {

namespace {

constexpr const char* scheme = "uvak";
constexpr const char* page_origin = "uvak://app/";

void serve(WebKitURISchemeRequest* request, gpointer)
{
    // The lookup sees only the path, "/index.html" for instance, and would find it under a foreign
    // host as well; the URI test refuses that case.
    const Asset* asset = find_asset(page_assets(), webkit_uri_scheme_request_get_path(request));
    if (!asset || !is_page_uri(webkit_uri_scheme_request_get_uri(request))) {
        GError* error =
            g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found: %s", webkit_uri_scheme_request_get_uri(request));
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        return;
    }
    // The stream reads the asset's bytes in place, without a copy or a free function, so they must
    // outlive it.
    GInputStream* stream = g_memory_input_stream_new_from_data(asset->data, gssize(asset->size), nullptr);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, gint64(asset->size));
    std::string type(asset->type);
    std::string policy(content_security_policy);
    webkit_uri_scheme_response_set_content_type(response, type.c_str());
    // With nosniff, WebKit takes the type from the header map only.
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", type.c_str());
    soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
    soup_message_headers_append(headers, "Content-Security-Policy", policy.c_str());
    soup_message_headers_append(headers, "Cache-Control", "no-cache");
    // The response takes the headers over, which is why they are not released below.
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_response_set_status(response, 200, "OK");
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
}

// TRUE says the decision was taken here; FALSE leaves it to WebKit's default, as for responses and
// permitted navigations.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer)
{
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
        WebKitNavigationAction* action =
            webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
        // A null `uri` passes neither test and is ignored like a foreign one.
        if (!is_page_uri(uri) && g_strcmp0(uri, "about:blank") != 0) {
            webkit_policy_decision_ignore(decision);
            return TRUE;
        }
    }
    return FALSE;
}

} // namespace

void register_page_scheme(WebKitWebContext* context)
{
    webkit_web_context_register_uri_scheme(context, scheme, &serve, nullptr, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme);
}

bool is_page_uri(const char* uri)
{
    return uri && g_str_has_prefix(uri, page_origin);
}

void keep_to_page(WebKitWebView* view)
{
    g_signal_connect(view, "decide-policy", G_CALLBACK(&on_decide_policy), nullptr);
}

} // namespace uvak::shell
