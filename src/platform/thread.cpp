#include "platform/thread.h"

#include <stdexcept>

namespace razad_platform {

std::string exception_text(std::exception_ptr e) {
    try {
        if (e) std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        return ex.what();
    } catch (...) {
    }
    return "unbekannter Fehler";
}

std::thread spawn_thread(std::function<void()> body, std::function<void(const std::string&)> on_error) {
    return std::thread([body = std::move(body), on_error = std::move(on_error)] {
        try {
            body();
        } catch (...) {
            if (on_error) {
                try {
                    on_error(exception_text(std::current_exception()));
                } catch (...) {
                }
            }
        }
    });
}

}  // namespace razad_platform
