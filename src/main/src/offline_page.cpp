#include "vemra/app/offline_page.hpp"

#include "vemra/pages/pages.hpp"

namespace vemra::app {

void show_offline_page(shell::NativeWebView& view, const shell::LoadFailure& failure,
                       std::string_view title, std::string_view start_address) {
    // A navigation that was replaced or stopped shows nothing.
    if (failure.cancelled)
        return;
    view.load_html(pages::offline_page_html(title, failure.code, start_address));
}

void install_offline_page(shell::NativeWebView& view, std::string title,
                          std::string start_address) {
    view.set_builtin_error_page(false);
    // The view outlives nothing it hands the handler: the handler runs on the
    // event-loop thread while the view exists and is called with it.
    view.on_load_failed([&view, title = std::move(title),
                         start = std::move(start_address)](const shell::LoadFailure& failure) {
        show_offline_page(view, failure, title, start);
    });
}

}  // namespace vemra::app
