#include "vemra/app/setup.hpp"

#include "vemra/app/boot_language.hpp"
#include "vemra/fatal.hpp"
#include "vemra/app/offline_page.hpp"
#include "vemra/app/startup.hpp"
#include "vemra/app/update.hpp"
#include "vemra/app_signin/app_signin.hpp"
#include "vemra/pages/pages.hpp"

namespace vemra::app {

std::string main_init_script(std::string_view start_address,
                             const std::optional<std::string>& boot_language) {
    std::string script = "window.__VE_PANEL_URL=";
    script += pages::quoted_literal(start_address);
    script += ";\nwindow.__VE_BOOT_LANG=";
    script += pages::quoted_literal(boot_language.value_or(std::string{}));
    script += ";\n";
    script += pages::page_script();
    return script;
}

shell::Status setup_shell(shell::AppHandle& app, SetupState state) {
    const std::string& start = state.start_address;

    // 1. The installer download's state, before anything else can ask for it.
    app.manage(std::make_shared<update::UpdateState>());

    // 2. The start-up sign-in decides the first address.
    std::string window_address;
    if (app_signin::shared_signin_enabled()) {
        window_address = app_signin::start_signin(start).value_or(start);
    } else {
        app_signin::log_line("start: off");
        window_address = start;
    }

    // 3. The window target.
    auto target = weburl::parse(window_address);
    if (!target)
        fatal("invalid start address: " + target.error());

    // 4. The Boot language.
    std::optional<std::string> boot_language = read_boot_language(app);

    // 5.-7. The main window.
    shell::WindowBuilder builder("main", std::move(*target));
    builder.with_title(std::move(state.title))
        .with_inner_size(1280, 800)
        .with_min_inner_size(480, 360)
        .with_maximized(true)
        .with_visible(true)
        .with_init_script(main_init_script(start, boot_language));
    auto window = app.build_window(std::move(builder));
    if (!window)
        return shell::fail(window.error());

    // 8. The Offline page, with a title of its own and a copy of the Start
    // address. A hand-over that cannot be delivered leaves the engine's page.
    (void)window->with_webview([title = window_title(), start](shell::NativeWebView& view) mutable {
        install_offline_page(view, std::move(title), std::move(start));
    });

    // 9. The drivers of the sign-out check, only while the shared sign-in is on.
    if (app_signin::shared_signin_enabled())
        app_signin::start_sign_out_drivers(*window, start);

    return {};
}

}  // namespace vemra::app
