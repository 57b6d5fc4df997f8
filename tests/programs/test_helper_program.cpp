// The helper program of the tests of helper processes: answers each request as it asks.
//   "pid"             one message: its process id
//   "echo 0 1 70000"  messages of these sizes, byte k of message i being (7 k + i) mod 256
//   "hold 64"         takes and fills 64 MB, then answers "held"
//   "scatter 64"      takes 64 MB in small pieces and gives all back but one taken last, which the
//                     heap keeps above them, then answers "scattered"
//   "wait 150 5"      five messages "tick", each after 150 ms
//   "forever"         never answers
//   "abort"           crashes
//   "exit"            ends without answering
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/helper_process.h"

int main(int argc, char** argv) {
    return razad_platform::serve_requests(argc, argv, [](std::string_view request, razad_platform::HelperOut& out) {
        std::istringstream words{std::string(request)};
        std::string what;
        words >> what;
        if (what == "pid") {
            out.send(std::to_string(::getpid()));
        } else if (what == "echo") {
            std::size_t i = 0;
            for (std::size_t n = 0; words >> n; ++i) {
                std::string message(n, '\0');
                for (std::size_t k = 0; k < n; ++k) message[k] = static_cast<char>((7 * k + i) & 255);
                out.send(message);
            }
        } else if (what == "hold") {
            std::size_t mb = 0;
            words >> mb;
            std::vector<char> held(mb << 20, 1);
            out.send(held.back() == 1 ? "held" : "");
        } else if (what == "scatter") {
            std::size_t mb = 0;
            words >> mb;
            std::vector<std::unique_ptr<char[]>> pieces((mb << 20) / 4096);
            for (auto& piece : pieces) piece = std::make_unique<char[]>(4000);
            static auto* kept = new char[64];
            kept[0] = 1;
            pieces.clear();
            out.send("scattered");
        } else if (what == "wait") {
            int ms = 0, n = 0;
            words >> ms >> n;
            for (int i = 0; i < n; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(ms));
                out.send("tick");
            }
        } else if (what == "forever") {
            for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
        } else if (what == "abort") {
            std::abort();
        } else if (what == "exit") {
            ::_exit(3);
        }
    });
}
