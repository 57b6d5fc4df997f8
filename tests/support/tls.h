#pragma once
// HTTPS for the loopback server: a certificate authority made at test time, and a TLS front that
// accepts TLS connections on a loopback port and relays each one, decrypted, to a plain server
// (the ApiServer) on another port. The program trusts the authority through the HTTP client's CA
// setting; certificates are verified as always.
#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/api/http.h"
#include "support/api_server.h"
#include "support/support.h"

namespace razad_test {

// A certificate authority and a server certificate it signed for 127.0.0.1 and localhost.
class TestCa {
public:
    TestCa();
    ~TestCa();
    TestCa(const TestCa&) = delete;
    TestCa& operator=(const TestCa&) = delete;

    // The authority's certificate (PEM), for `http::Options::ca_file`.
    const std::filesystem::path& ca_file() const { return ca_file_; }

    struct Keys;
    const Keys& keys() const { return *keys_; }

private:
    std::unique_ptr<Keys> keys_;
    TempDir dir_;
    std::filesystem::path ca_file_;
};

class TlsFront {
public:
    // Listens on a free loopback port; every connection is relayed to 127.0.0.1:`backend_port`.
    TlsFront(const TestCa& ca, unsigned short backend_port);
    ~TlsFront();
    TlsFront(const TlsFront&) = delete;
    TlsFront& operator=(const TlsFront&) = delete;

    unsigned short port() const { return port_; }
    // "https://127.0.0.1:<port>".
    std::string base() const;

private:
    void accept_loop();
    void relay(int client);

    struct Context;
    std::unique_ptr<Context> context_;
    unsigned short backend_;
    int listener_ = -1;
    unsigned short port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread acceptor_;
    std::mutex mutex_;
    std::vector<std::thread> connections_;
    std::vector<int> open_fds_;
};

// The loopback API server reached over HTTPS, and the client settings that trust it.
struct HttpsApiServer {
    TestCa ca;
    ApiServer api;
    TlsFront tls{ca, api.port()};

    std::string base() const { return tls.base(); }
    veriroz_razad::http::Options options() const {
        veriroz_razad::http::Options o;
        o.ca_file = ca.ca_file().string();
        return o;
    }
};

}  // namespace razad_test
