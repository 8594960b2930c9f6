#pragma once
// Access control for page command calls: permission manifests, capabilities
// resolved into an access table, and the check every call passes before any
// handler sees it.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/result.hpp"
#include "weburl/url.hpp"

namespace shell {

// A window or web-view label pattern: '*' matches any run of characters
// (the empty run included); every other character matches itself,
// case-sensitively. The whole label must match.
class Glob {
public:
    explicit Glob(std::string pattern) : pattern_(std::move(pattern)) {}
    bool matches(std::string_view label) const;
    const std::string& text() const { return pattern_; }

private:
    std::string pattern_;
};

// A URL pattern compiled from a constructor string ("https://*.example.com").
// Missing or empty search and hash become "*"; a missing, empty or "/"
// pathname becomes "*"; missing user name, password and port match anything.
// In a hostname, "*" matches any run of characters, dots included.
class UrlPattern {
public:
    static Result<UrlPattern> compile(std::string_view constructor);
    bool matches(const weburl::Url& url) const;
    const std::string& text() const { return text_; }

    struct Component {
        std::string pattern;  // "*" or a pattern with '*' wildcards
        bool matches(std::string_view value) const;
    };

private:
    std::string text_;
    Component protocol_, username_, password_, hostname_, port_, pathname_, search_, hash_;
};

struct CallContext {
    enum class Kind { Local, Remote };
    Kind kind = Kind::Local;
    std::optional<UrlPattern> pattern;  // Remote only
    std::string text;                   // the pattern's text, Remote only

    static CallContext local() { return {}; }
    static Result<CallContext> remote(std::string_view pattern_text);
};

struct CommandGrant {
    CallContext context;
    std::vector<Glob> windows;
    std::vector<Glob> webviews;
    std::optional<std::uint64_t> scope;
};

struct Permission {
    std::string identifier;
    std::optional<std::string> description;
    std::vector<std::string> allowed_commands;
    std::vector<std::string> denied_commands;
};

struct PermissionSet {
    std::string identifier;
    std::string description;
    std::vector<std::string> permissions;  // identifiers, possibly "<manifest>:<id>"
};

struct PermissionManifest {
    std::optional<std::vector<std::string>> default_permissions;
    std::map<std::string, Permission> permissions;
    std::map<std::string, PermissionSet> sets;
};

// The key of the program's own manifest in the manifest map.
inline constexpr std::string_view kAppManifestKey = "__app-acl__";

// What a capability grants, before it is resolved.
struct Capability {
    std::vector<std::string> windows;   // label patterns
    std::vector<std::string> webviews;  // label patterns
    bool local = true;                  // pages served from the shell's assets
    std::vector<std::string> remote;    // URL pattern constructor strings
    std::vector<std::string> permissions;  // "allow-x" (app) or "<manifest>:<id>"
};

struct AccessTable {
    std::map<std::string, PermissionManifest> manifests;
    std::map<std::string, std::vector<CommandGrant>> allowed;
    std::map<std::string, std::vector<CommandGrant>> denied;
    std::map<std::uint64_t, std::string> command_scopes;
    std::vector<std::string> global_scopes;
    bool has_app_manifest = false;
};

// Resolves `capability` against `manifests` (a permission without a manifest
// prefix names the "__app-acl__" manifest; a set or a manifest's "default"
// expands to its members). Fails with a text for an unknown permission or a
// pattern that does not compile.
Result<AccessTable> resolve_capability(std::map<std::string, PermissionManifest> manifests,
                                       const Capability& capability);

// Who is calling: a local page (the shell's own asset address) or a remote
// page at `url`.
struct CallOrigin {
    bool local = false;
    weburl::Url url;
};

// The check the shell runs on every page call. Gives the grants that match,
// or the refusal text "Command <name> not allowed by ACL".
Result<std::vector<const CommandGrant*>> check_call(const AccessTable& table,
                                                    std::string_view command,
                                                    std::string_view window_label,
                                                    std::string_view webview_label,
                                                    const CallOrigin& origin);

// The shell's built-in manifests (one per area of its page interface, and
// "core:default", the combined default set) and the name of that set.
std::map<std::string, PermissionManifest> builtin_manifests();
inline constexpr std::string_view kBuiltinDefaultPermission = "core:default";

}  // namespace shell
