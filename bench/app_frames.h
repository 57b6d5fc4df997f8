#pragma once
// The whole application for frame benchmarks: a temporary APPDATA, a GUI context without a
// renderer, a manual clock, a frame-rate cap that never sleeps, no serial ports and no notices.
#include <memory>

#include "app/account/notice.h"
#include "app/shell/app.h"
#include "app/stick/usb.h"
#include "support/headless.h"
#include "support/support.h"

namespace razad_bench {

class NoWindow final : public veriroz_razad::app::AppWindow {
public:
    veriroz_razad::app::Viewport viewport() const override { return {}; }
    void set_title(const std::string&) override {}
    bool protect_from_capture(bool) override { return true; }
    std::optional<float> cpu_ms() const override { return std::nullopt; }
    void close() override {}
};

struct AppFrames {
    razad_test::TempDir dir;
    razad_test::ScopedEnv appdata{"APPDATA", dir.path().string()};
    Headless gui{razad_basis::theme::ThemeMode::Light, {1280, 820}, false};
    razad_platform::ManualClock clock;
    veriroz_razad::app::FrameCap cap{clock, [] { return false; }, [](veriroz_razad::app::FrameCap::duration) {}};
    std::unique_ptr<veriroz_razad::app::RazadApp> app;
    NoWindow window;

    AppFrames() {
        veriroz_razad::app::Services services;
        services.repaint = std::make_shared<veriroz_razad::Repaint>(clock);
        services.clock = &clock;
        services.frame_cap = &cap;
        services.list_ports = [] { return std::vector<veriroz_razad::usb::PortInfo>{}; };
        // Only the receiving end is kept; the sender goes with the temporary pair, so no notice
        // can ever arrive.
        services.fetch_notices = [] {
            return razad_platform::channel<std::vector<veriroz_razad::notice::Notice>>().second;
        };
        app = std::make_unique<veriroz_razad::app::RazadApp>(std::move(services));
        app->auto_connect = false;
    }
    void frame() {
        gui.frame([&] { app->update(window); });
    }
};

}  // namespace razad_bench
