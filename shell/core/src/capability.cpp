// Resolving a capability into the access table the shell checks calls with.

#include <set>
#include <utility>

#include "shell/acl.hpp"

namespace shell {
namespace {

// Turns a capability's permission names into the commands they allow and deny, then into an
// AccessTable. Resolver expands each name through the manifests, following sets and default lists
// recursively, and gathers commands in a Collected, whose sets drop duplicates. resolve_capability
// then gives every command one grant per context, all with the same window and webview patterns.
// The first unknown name or unusable remote pattern ends the work with an error, and no partial
// table is returned.
struct Collected {
    std::set<std::string> allowed;
    std::set<std::string> denied;
};

// Keeps a reference to the manifests, so it must not be used once they are moved away. One
// instance serves all names of a capability, which lets visited_ cover them together.
class Resolver {
  public:
    explicit Resolver(const std::map<std::string, PermissionManifest>& manifests)
        : manifests_(manifests) {}

    // `name` as a capability writes it: "allow-x" (the program's manifest),
    // "<manifest>:<id>", "<manifest>:default" or a manifest key by itself
    // (its default set).
    Status add(const std::string& name, Collected& out) {
        // Manifest keys can contain a colon themselves, so the whole name is tried first:
        // "core:window" would otherwise be split into manifest "core" and id "window".
        if (manifests_.contains(name))
            return add_default(name, name, out);
        // The last colon separates: "core:window:allow-close" gives manifest "core:window" and id
        // "allow-close".
        auto colon = name.rfind(':');
        if (colon == std::string::npos)
            return add_in(std::string(kAppManifestKey), name, name, out);
        return add_in(name.substr(0, colon), name.substr(colon + 1), name, out);
    }

  private:
    static std::string not_found(const std::string& name) {
        return "Permission " + name + " not found";
    }

    // A member of a set or default list: without a prefix it names an entry of
    // the same manifest.
    Status add_member(const std::string& manifest, const std::string& member, Collected& out) {
        if (member.find(':') == std::string::npos)
            return add_in(manifest, member, member, out);
        return add(member, out);
    }

    // `shown` is the name as it was written and serves only the error text.
    Status add_default(const std::string& manifest, const std::string& shown, Collected& out) {
        auto m = manifests_.find(manifest);
        if (m == manifests_.end())
            return fail(not_found(shown));
        // Marked before the members are expanded, so a list that leads back to itself stops here
        // instead of recursing without end.
        if (!visited_.insert({manifest, "default"}).second)
            return {};
        if (!m->second.default_permissions)
            return fail(not_found(shown));
        for (const auto& member : *m->second.default_permissions)
            if (auto s = add_member(manifest, member, out); !s)
                return s;
        return {};
    }

    Status add_in(const std::string& manifest, const std::string& id, const std::string& shown,
                  Collected& out) {
        auto m = manifests_.find(manifest);
        if (m == manifests_.end())
            return fail(not_found(shown));
        // A permission hides a set with the same id, and the word "default" is tried only after
        // both.
        if (auto p = m->second.permissions.find(id); p != m->second.permissions.end()) {
            // One permission may carry commands of both kinds. It needs no visited mark, since
            // inserting a command twice changes nothing.
            out.allowed.insert(p->second.allowed_commands.begin(),
                               p->second.allowed_commands.end());
            out.denied.insert(p->second.denied_commands.begin(), p->second.denied_commands.end());
            return {};
        }
        if (auto s = m->second.sets.find(id); s != m->second.sets.end()) {
            if (!visited_.insert({manifest, id}).second)
                return {};
            for (const auto& member : s->second.permissions)
                if (auto st = add_member(manifest, member, out); !st)
                    return st;
            return {};
        }
        if (id == "default")
            return add_default(manifest, shown, out);
        return fail(not_found(shown));
    }

    const std::map<std::string, PermissionManifest>& manifests_;
    std::set<std::pair<std::string, std::string>> visited_;  // sets already expanded
};

// A local context and two remote ones give three grants. With no contexts the list is empty, and
// check_call then refuses an allowed command.
std::vector<CommandGrant> grants_for(const std::vector<CallContext>& contexts,
                                     const std::vector<Glob>& windows,
                                     const std::vector<Glob>& webviews) {
    std::vector<CommandGrant> grants;
    grants.reserve(contexts.size());
    for (const auto& context : contexts)
        grants.push_back(CommandGrant{context, windows, webviews, std::nullopt});
    return grants;
}

}  // namespace

// Takes the manifests by value because the finished table keeps them.
Result<AccessTable> resolve_capability(std::map<std::string, PermissionManifest> manifests,
                                       const Capability& capability) {
    Collected commands;
    Resolver resolver(manifests);
    for (const auto& name : capability.permissions)
        if (auto s = resolver.add(name, commands); !s)
            return fail(s.error());

    std::vector<CallContext> contexts;
    if (capability.local)
        contexts.push_back(CallContext::local());
    for (const auto& text : capability.remote) {
        auto context = CallContext::remote(text);
        if (!context)
            return fail(context.error());
        contexts.push_back(std::move(*context));
    }
    std::vector<Glob> windows(capability.windows.begin(), capability.windows.end());
    std::vector<Glob> webviews(capability.webviews.begin(), capability.webviews.end());

    AccessTable table;
    for (const auto& command : commands.allowed)
        table.allowed.emplace(command, grants_for(contexts, windows, webviews));
    for (const auto& command : commands.denied)
        table.denied.emplace(command, grants_for(contexts, windows, webviews));
    // Has to be read before the next line moves the map into the table.
    table.has_app_manifest = manifests.contains(std::string(kAppManifestKey));
    table.manifests = std::move(manifests);
    return table;
}

}  // namespace shell
