// The access check every page call passes before a handler sees it.

#include "shell/acl.hpp"

namespace shell {
namespace {

// Decides whether a command may run for an origin, a window and a webview, using the table's
// denied and allowed maps. A matching denial wins over any grant. Success returns at least one
// grant, as pointers into the table, so they are valid only while its grant lists stay in place.
bool context_matches(const CallContext& context, const CallOrigin& origin) {
    if (context.kind == CallContext::Kind::Local)
        return origin.local;
    // A remote context without a pattern matches nothing.
    return !origin.local && context.pattern && context.pattern->matches(origin.url);
}

// An empty list matches no label.
bool any_matches(const std::vector<Glob>& globs, std::string_view label) {
    for (const auto& g : globs)
        if (g.matches(label))
            return true;
    return false;
}

}  // namespace

Result<std::vector<const CommandGrant*>> check_call(const AccessTable& table,
                                                    std::string_view command,
                                                    std::string_view window_label,
                                                    std::string_view webview_label,
                                                    const CallOrigin& origin) {
    auto refused = [&] { return fail("Command " + std::string(command) + " not allowed by ACL"); };
    std::string key(command);
    // Only the context counts for a denial; the grant's window and webview patterns are not
    // consulted.
    if (auto d = table.denied.find(key); d != table.denied.end())
        for (const auto& grant : d->second)
            if (context_matches(grant.context, origin))
                return refused();

    auto a = table.allowed.find(key);
    if (a == table.allowed.end())
        return refused();
    std::vector<const CommandGrant*> kept;
    // One matching label is enough, either the webview's or the window's.
    for (const auto& grant : a->second)
        if (context_matches(grant.context, origin) && (any_matches(grant.webviews, webview_label) ||
                                                       any_matches(grant.windows, window_label)))
            kept.push_back(&grant);
    if (kept.empty())
        return refused();
    return kept;
}

}  // namespace shell
