/*
 * Sends HTTP calls over libcurl, one at a time per client, and hands out the answer's body as a
 * stream. `Client::send` starts a hop, drives it until the final headers are in, follows redirects
 * itself under `redirect_allowed`, and returns a `Response` that pulls the body from the same
 * handle while it is read. Client and response share one `Impl`; a generation number ties a
 * response to its call, so a new call cuts off the one before. The client has to outlive a
 * response still attached to it.
 */
#include "app/api/http.h"

#include <curl/curl.h>
#include <sys/stat.h>

#include <cerrno>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/files.h"

namespace veriroz_razad::http {

using razad_platform::fail;

namespace {

// Tested before a delivery is appended, so `pending` can pass this mark by one delivery.
constexpr std::size_t kHighWater = 1 << 20;  // unread body bytes before the transfer pauses
constexpr long kCurlBuffer = 64 * 1024;

// The cast to unsigned char is needed because `std::tolower` is undefined for negative values,
// which bytes above 127 can be.
std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Other 3xx answers, such as 304, go to the caller like any final answer.
bool is_redirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Compares exactly, so the host must already be in lower case, as `parse_url` delivers it.
bool loopback_host(std::string_view host) { return host == "localhost" || host == "127.0.0.1" || host == "[::1]"; }

}  // namespace

// At the end `k` is 0, which tells the reader that the body is complete.
Result<std::size_t> MemoryBody::read(char* out, std::size_t n) {
    std::size_t k = std::min(n, bytes_.size() - pos_);
    std::memcpy(out, bytes_.data() + pos_, k);
    pos_ += k;
    return k;
}

Result<std::shared_ptr<FileBody>> FileBody::open(const std::string& path) {
    std::shared_ptr<FileBody> body(new FileBody());
    body->file_ = std::fopen(path.c_str(), "rb");
    if (!body->file_) return fail(razad_platform::errno_text(errno));
    struct stat st {};
    // Only a regular file has a size known beforehand. For anything else, such as a pipe, the
    // length stays empty and `Impl::start` sends the body chunked.
    if (::fstat(::fileno(body->file_), &st) == 0 && S_ISREG(st.st_mode)) body->length_ = static_cast<std::uint64_t>(st.st_size);
    return body;
}

FileBody::~FileBody() {
    if (file_) std::fclose(file_);
}

Result<std::size_t> FileBody::read(char* out, std::size_t n) {
    std::size_t k = std::fread(out, 1, n, file_);
    // Bytes read before an error are delivered first; the error is reported once a read yields
    // nothing. Zero without an error is the end of the file.
    if (k == 0 && std::ferror(file_)) return fail(razad_platform::errno_text(errno));
    return k;
}

// Fails on a source that cannot seek, and `Client::send` then gives up a redirect that would need
// the body again.
bool FileBody::rewind() { return std::fseek(file_, 0, SEEK_SET) == 0; }

Call& Call::json(std::string text) {
    content_type = "application/json";
    body = std::make_shared<MemoryBody>(std::move(text));
    return *this;
}

std::string redact(std::string text, const std::vector<std::string>& secrets) {
    for (const std::string& secret : secrets) {
        if (secret.empty()) continue;
        // The search goes on behind the three asterisks just written, so a secret that itself
        // contains an asterisk cannot match its own replacement forever.
        for (std::size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at + 3))
            text.replace(at, secret.size(), "***");
    }
    return text;
}

// --- Addresses -------------------------------------------------------------------------------

std::optional<Url> parse_url(std::string_view address) {
    CURLU* u = curl_url();
    if (!u) return std::nullopt;
    std::string text(address);
    std::optional<Url> out;
    // Without flags curl does not guess a scheme, so an address such as "server/path" is refused
    // here.
    if (curl_url_set(u, CURLUPART_URL, text.c_str(), 0) == CURLUE_OK) {
        char *scheme = nullptr, *host = nullptr, *port = nullptr, *user = nullptr, *password = nullptr;
        curl_url_get(u, CURLUPART_SCHEME, &scheme, 0);
        curl_url_get(u, CURLUPART_HOST, &host, 0);
        curl_url_get(u, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT);
        curl_url_get(u, CURLUPART_USER, &user, 0);
        curl_url_get(u, CURLUPART_PASSWORD, &password, 0);
        if (scheme && host && port) {
            std::string s = lower(scheme);
            if (s == "http" || s == "https")
                out = Url{s, lower(host), std::atoi(port), user != nullptr || password != nullptr};
        }
        // Each part is a separate allocation of curl; those not present are null, which
        // `curl_free` accepts.
        for (char* p : {scheme, host, port, user, password}) curl_free(p);
    }
    curl_url_cleanup(u);
    return out;
}

// Accepts https to any host, and plain http only to this machine. The test works on the text as
// written, so the scheme and the host name have to be in lower case.
bool secure_address(std::string_view address) {
    if (address.starts_with("https://")) return true;
    if (!address.starts_with("http://")) return false;
    std::string_view rest = address.substr(7);
    for (std::string_view host : {"localhost", "127.0.0.1", "[::1]"}) {
        if (!rest.starts_with(host)) continue;
        std::string_view after = rest.substr(host.size());
        if (after.empty() || after.front() == '/') return true;
        if (after.front() != ':') return false;
        after.remove_prefix(1);
        std::size_t digits = 0;
        long port = 0;
        // At most five digits are taken, which keeps `port` from overflowing. In ":8080/x" they
        // give 8080 and leave "/x"; in ":123456" the "6" is left over and the address is refused.
        while (digits < after.size() && std::isdigit(static_cast<unsigned char>(after[digits])) && digits < 5)
            port = port * 10 + (after[digits++] - '0');
        if (digits == 0 || port < 1 || port > 65535) return false;
        after.remove_prefix(digits);
        return after.empty() || after.front() == '/';
    }
    return false;
}

// Decides whether a call first sent to `from` may go on to `to`. `keeps_body` tells that the next
// hop would send the body again. An address that cannot be parsed is refused.
bool redirect_allowed(std::string_view from, std::string_view to, bool keeps_body) {
    auto origin = parse_url(from), target = parse_url(to);
    if (!origin || !target) return false;
    const bool same_host = target->host == origin->host;
    if (loopback_host(origin->host)) {
        // A server on this machine hands nothing to another machine, nor to another local name.
        if (!same_host || target->userinfo) return false;
    } else if (target->scheme != "https") {
        // Away from this machine a redirect must lead to https, even when the call began with
        // http; another host is then accepted as long as no body goes along.
        return false;
    }
    // A body (passwords, a backup archive) goes only where the call itself was meant to go.
    if (keeps_body) return same_host && (target->scheme == "https" || (target->scheme == origin->scheme && target->port == origin->port));
    return true;
}

// Decides whether a hop gets the token and the sensitive headers. An address that cannot be parsed
// counts as foreign, so they are held back.
bool same_origin(std::string_view a, std::string_view b) {
    auto x = parse_url(a), y = parse_url(b);
    return x && y && x->scheme == y->scheme && x->host == y->host && x->port == y->port;
}

// --- Client ----------------------------------------------------------------------------------

// The state of the one easy handle of a client and of the call it runs.
struct Response::Impl {
    Options options;
    CURLM* multi = nullptr;
    CURL* easy = nullptr;
    // Curl keeps a pointer to this list instead of a copy, so it has to live until the handle is
    // detached.
    curl_slist* header_list = nullptr;
    char errbuf[CURL_ERROR_SIZE] = {};

    // The running hop.
    std::uint64_t generation = 0;
    // The easy handle is currently attached to `multi`.
    bool active = false;
    // The header block of the final answer is complete; interim 1xx blocks do not count.
    bool headers_done = false;
    // The transfer has ended or was given up, and `result` tells how. Unread bytes may still wait
    // in `pending`.
    bool done = false;
    bool paused = false;
    CURLcode result = CURLE_OK;
    int status = 0;
    std::vector<Header> headers;
    // Shared with the call, so the source stays alive for curl's callbacks while the hop runs.
    std::shared_ptr<BodySource> body;
    std::string pending;
    std::size_t pending_at = 0;
    // The buffer of a waiting read: body bytes go there first, without a copy through `pending`.
    char* direct = nullptr;
    std::size_t direct_cap = 0;
    std::size_t direct_len = 0;
    std::vector<std::string> secrets;
    // Wakes a wait for the network when a stop is requested (from any thread).
    struct Wake {
        CURLM* multi;
        void operator()() const { curl_multi_wakeup(multi); }
    };
    std::optional<std::stop_callback<Wake>> on_stop;

    ~Impl() {
        // Goes first because the callback uses `multi`: the reset waits for a wake-up running in
        // another thread, and none can start after it.
        on_stop.reset();
        stop();
        if (easy) curl_easy_cleanup(easy);
        if (multi) curl_multi_cleanup(multi);
    }

    std::size_t unread() const { return pending.size() - pending_at; }

    void stop() {
        // The handle is detached before the header list and the body go, since the transfer refers
        // to both until then.
        if (active) curl_multi_remove_handle(multi, easy);
        active = false;
        if (header_list) curl_slist_free_all(header_list);
        header_list = nullptr;
        body.reset();
        pending.clear();
        pending_at = 0;
    }

    std::string error_text() const {
        // Prefers the detailed text in `errbuf`, which this class fills too, over curl's general
        // text for the code.
        std::string text = errbuf[0] ? std::string(errbuf) : std::string(curl_easy_strerror(result));
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        return redact(std::move(text), secrets);
    }

    // Runs the transfer until `ready()` holds or it has finished.
    template <class Ready>
    void drive(Ready ready) {
        while (!ready() && !done) {
            // Looked at once per round. The stop callback only ends the poll below early; the
            // transfer is given up here, in the thread that drives it.
            if (options.stop.stop_requested()) {
                done = true;
                result = CURLE_ABORTED_BY_CALLBACK;
                std::snprintf(errbuf, sizeof errbuf, "%s", "Anfrage abgebrochen");
                break;
            }
            int running = 0;
            CURLMcode mc = curl_multi_perform(multi, &running);
            int queued = 0;
            // The end of a transfer is reported as a queued message, with the only reliable result
            // code of the transfer in it.
            while (CURLMsg* m = curl_multi_info_read(multi, &queued)) {
                if (m->msg == CURLMSG_DONE) {
                    done = true;
                    result = m->data.result;
                }
            }
            if (mc != CURLM_OK && !done) {
                done = true;
                result = CURLE_FAILED_INIT;
                std::snprintf(errbuf, sizeof errbuf, "%s", curl_multi_strerror(mc));
            }
            if (ready() || done) break;
            // A paused transfer moves on only after the reader has made room, so polling here
            // would wait for nothing.
            if (paused) break;  // waiting for the reader
            // Returns on network activity, on the wake-up of a stop request or after one second at
            // the latest.
            curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
        }
    }

    static std::size_t on_header(char* data, std::size_t size, std::size_t n, void* self) {
        auto* s = static_cast<Impl*>(self);
        std::string_view line(data, size * n);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
        // A status line opens a new block, so the headers of an interim answer are dropped.
        // "HTTP/1.1 204 No Content" gives 204 from the three characters after the first space.
        if (line.starts_with("HTTP/")) {
            s->headers.clear();
            std::size_t sp = line.find(' ');
            s->status = sp == std::string_view::npos ? 0 : std::atoi(std::string(line.substr(sp + 1, 3)).c_str());
        } else if (line.empty()) {
            // An empty line ends a block. After a 1xx status the real answer is still to come.
            if (s->status >= 200) s->headers_done = true;
        } else if (std::size_t colon = line.find(':'); colon != std::string_view::npos) {
            std::string_view value = line.substr(colon + 1);
            while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
            s->headers.push_back({lower(line.substr(0, colon)), std::string(value), false});
        }
        return size * n;
    }

    // Curl takes any count other than `bytes` as a failure, so a delivery is either accepted whole
    // or refused whole by pausing.
    static std::size_t on_write(char* data, std::size_t size, std::size_t n, void* self) {
        auto* s = static_cast<Impl*>(self);
        const std::size_t bytes = size * n;
        std::size_t taken = 0;
        // Bytes may skip `pending` only while it is empty, or they would overtake older ones. With
        // room for 4096, a delivery of 16384 puts 4096 into the reader's buffer and 12288 into
        // `pending`.
        if (s->direct && s->unread() == 0) {
            taken = std::min(bytes, s->direct_cap - s->direct_len);
            std::memcpy(s->direct + s->direct_len, data, taken);
            s->direct_len += taken;
            if (taken == bytes) return bytes;
        } else if (s->unread() >= kHighWater) {
            s->paused = true;
            // Nothing has been taken at this point; curl keeps the data and delivers it again once
            // the transfer is resumed.
            return CURL_WRITEFUNC_PAUSE;
        }
        // The part already read is dropped only when all of it is read, which saves moving the
        // rest on each read.
        if (s->pending_at == s->pending.size()) {
            s->pending.clear();
            s->pending_at = 0;
        }
        s->pending.append(data + taken, bytes - taken);
        return bytes;
    }

    // Returning 0 tells curl that the body has ended; a failed read aborts the transfer so that no
    // shortened body passes as complete.
    static std::size_t on_read(char* out, std::size_t size, std::size_t n, void* self) {
        auto* s = static_cast<Impl*>(self);
        if (!s->body) return 0;
        auto got = s->body->read(out, size * n);
        if (!got) {
            std::snprintf(s->errbuf, sizeof s->errbuf, "%s", got.error().c_str());
            return CURL_READFUNC_ABORT;
        }
        return *got;
    }

    // Curl asks for this when it must send the body again, for instance after a reused connection
    // broke. Only a return to the start is supported.
    static int on_seek(void* self, curl_off_t offset, int origin) {
        auto* s = static_cast<Impl*>(self);
        if (offset == 0 && origin == SEEK_SET && s->body && s->body->rewind()) return CURL_SEEKFUNC_OK;
        return CURL_SEEKFUNC_CANTSEEK;
    }

    // Sets up and starts one hop of a call.
    void start(const Call& call, const std::string& url, bool to_origin) {
        // Ends the previous hop or call; the reset after it clears the options but keeps open
        // connections for reuse.
        stop();
        curl_easy_reset(easy);
        // From here on, responses of earlier calls no longer match and can neither read nor stop
        // this transfer.
        ++generation;
        headers_done = done = paused = false;
        result = CURLE_OK;
        status = 0;
        headers.clear();
        errbuf[0] = 0;
        body = call.body;

        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errbuf);
        curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, kCurlBuffer);
        curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Impl::on_header);
        curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Impl::on_write);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
        // `Client::send` follows redirects itself, so that each target is checked and credentials
        // are decided anew for each hop.
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
        if (options.ca_file) curl_easy_setopt(easy, CURLOPT_CAINFO, options.ca_file->c_str());

        // A transfer may take as long as it needs while data keeps flowing: only connecting and a
        // speed below the limit for too long end it. Other calls get one limit for the whole hop.
        if (call.limit == Limit::Transfer) {
            curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.connect_timeout.count()));
            curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, static_cast<long>(options.low_speed_bytes));
            curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, static_cast<long>(options.low_speed_time.count()));
        } else {
            curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(call.timeout.value_or(options.timeout).count()));
        }

        auto add = [&](const std::string& line) { header_list = curl_slist_append(header_list, line.c_str()); };
        for (const Header& h : options.default_headers) add(h.name + ": " + h.value);
        // `to_origin` is false after a redirect to another scheme, host or port; the token and
        // headers marked sensitive then stay behind.
        for (const Header& h : call.headers)
            if (!h.sensitive || to_origin) add(h.name + ": " + h.value);
        if (!call.bearer.empty() && to_origin) add("Authorization: Bearer " + call.bearer);
        if (call.content_type) add("Content-Type: " + *call.content_type);
        // A name without a value removes the header curl would add itself, so a large body is sent
        // without waiting for a "100 Continue".
        add("Expect:");

        switch (call.method) {
            case Method::Get: curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L); break;
            case Method::Delete: curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, "DELETE"); break;
            case Method::Post:
            case Method::Put:
                // PUT runs through curl's POST path with only the method name replaced, so both
                // share the body handling below.
                if (call.method == Method::Put) curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, "PUT");
                curl_easy_setopt(easy, CURLOPT_POST, 1L);
                if (body) {
                    auto length = body->length();
                    curl_easy_setopt(easy, CURLOPT_READFUNCTION, &Impl::on_read);
                    curl_easy_setopt(easy, CURLOPT_READDATA, this);
                    curl_easy_setopt(easy, CURLOPT_SEEKFUNCTION, &Impl::on_seek);
                    curl_easy_setopt(easy, CURLOPT_SEEKDATA, this);
                    // -1 stands for an unknown length, which is why the chunked header is added in
                    // that case.
                    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                                     length ? static_cast<curl_off_t>(*length) : curl_off_t{-1});
                    if (!length) add("Transfer-Encoding: chunked");
                } else {
                    // With an explicit empty body curl does not turn to its read callback for
                    // data.
                    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, "");
                    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, 0L);
                }
                break;
        }
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, header_list);
        // This only attaches the handle; the network work happens in `drive`.
        curl_multi_add_handle(multi, easy);
        active = true;
    }
};

Result<Client> Client::create(Options options) {
    // Curl's global setup runs once per process, even with several threads creating clients. Its
    // result is kept, so after a failure each later call fails as well.
    static std::once_flag once;
    static CURLcode global = CURLE_OK;
    std::call_once(once, [] { global = curl_global_init(CURL_GLOBAL_DEFAULT); });
    if (global != CURLE_OK) return fail(curl_easy_strerror(global));
    Client client;
    // Held by pointer so that its address stays the same when the client is moved; curl's
    // callbacks and the responses refer to it.
    client.impl_ = std::make_unique<Response::Impl>();
    client.impl_->options = std::move(options);
    client.impl_->multi = curl_multi_init();
    client.impl_->easy = curl_easy_init();
    if (!client.impl_->multi || !client.impl_->easy) return fail("curl konnte nicht gestartet werden");
    // Comes after the check for null because the callback needs a valid `multi`. If a stop was
    // already requested, it runs right here.
    client.impl_->on_stop.emplace(client.impl_->options.stop, Response::Impl::Wake{client.impl_->multi});
    return client;
}

Client::Client(Client&&) noexcept = default;
Client& Client::operator=(Client&&) noexcept = default;
Client::~Client() = default;

const Options& Client::options() const { return impl_->options; }

Result<Response> Client::send(Call call) {
    Response::Impl& s = *impl_;
    s.secrets = call.secrets;
    // The token counts as a secret as well, so it is masked in error texts.
    if (!call.bearer.empty()) s.secrets.push_back(call.bearer);

    std::string url = call.url;
    if (!call.query.empty()) {
        // An address that already has a query is extended: "/a?x=1" with y = "b c" becomes
        // "/a?x=1&y=b%20c". Only values are escaped, so names must be fit for an address as given.
        url += url.find('?') == std::string::npos ? '?' : '&';
        for (std::size_t i = 0; i < call.query.size(); ++i) {
            char* v = curl_easy_escape(s.easy, call.query[i].second.c_str(), static_cast<int>(call.query[i].second.size()));
            if (i) url += '&';
            url += call.query[i].first + "=" + (v ? v : "");
            curl_free(v);
        }
    }
    // Every hop is measured against this first address, not against the hop before it, so a chain
    // of redirects cannot loosen the rules step by step.
    const std::string origin = url;
    for (int hop = 0;; ++hop) {
        s.start(call, url, same_origin(origin, url));
        s.drive([&] { return s.headers_done; });
        // A transfer can also end without an error and without a final header block, hence the
        // second text.
        if (!s.headers_done) {
            std::string text = s.done && s.result != CURLE_OK ? s.error_text() : "keine Antwort vom Server";
            s.stop();
            return fail(std::move(text));
        }
        const Header* location = nullptr;
        // If the header occurs more than once, the last one counts.
        for (const Header& h : s.headers)
            if (h.name == "location") location = &h;
        if (!is_redirect(s.status) || !location) break;

        std::string target;
        if (CURLU* u = curl_url()) {
            char* full = nullptr;
            if (curl_url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
                curl_url_set(u, CURLUPART_URL, location->value.c_str(), 0) == CURLUE_OK &&
                curl_url_get(u, CURLUPART_URL, &full, 0) == CURLUE_OK)
                target = full;
            curl_free(full);
            curl_url_cleanup(u);
        }
        int status = s.status;
        s.stop();
        // With a limit of 5, five redirects are followed and the sixth fails; a limit of 0 refuses
        // the first.
        if (hop >= s.options.max_redirects) return fail("zu viele Weiterleitungen");
        // 303 turns any method into GET, 301 and 302 only POST; 307 and 308 keep method and body.
        const bool to_get = status == 303 || ((status == 301 || status == 302) && call.method == Method::Post);
        if (target.empty() || !redirect_allowed(origin, target, !to_get && call.body))
            return fail("Weiterleitung auf eine unsichere Adresse abgelehnt");
        if (to_get) {
            call.method = Method::Get;
            call.body.reset();
            // The type described the dropped body and must not go out with the GET.
            call.content_type.reset();
        } else if (call.body && !call.body->rewind()) {
            return fail("Weiterleitung nicht möglich");
        }
        url = std::move(target);
    }

    Response r;
    r.impl_ = impl_.get();
    r.generation_ = s.generation;
    r.status_ = s.status;
    // Copied, because the next call clears the lists in `s` while the caller may still hold this
    // response.
    r.headers_ = s.headers;
    r.secrets_ = s.secrets;
    bool chunked = false;
    for (const Header& h : r.headers_) {
        if (h.name == "transfer-encoding" && lower(h.value).find("chunked") != std::string::npos) chunked = true;
    }
    // In a chunked answer the chunks mark the end, so a stated length is not used. Otherwise the
    // value must be a number to its last character.
    if (!chunked) {
        if (auto length = r.header("content-length")) {
            char* end = nullptr;
            unsigned long long v = std::strtoull(length->c_str(), &end, 10);
            if (end && *end == 0 && !length->empty()) r.content_length_ = v;
        }
    }
    return r;
}

// --- Response --------------------------------------------------------------------------------

Response::Response(Response&& o) noexcept { *this = std::move(o); }

// Ends the transfer this object held before, then takes over the other's; with its `impl_`
// emptied, `o` cannot stop the transfer when destroyed.
Response& Response::operator=(Response&& o) noexcept {
    if (this != &o) {
        release();
        impl_ = std::exchange(o.impl_, nullptr);
        generation_ = o.generation_;
        status_ = o.status_;
        content_length_ = o.content_length_;
        headers_ = std::move(o.headers_);
        secrets_ = std::move(o.secrets_);
    }
    return *this;
}

Response::~Response() { release(); }

void Response::release() {
    // Only the response of the current call may stop the transfer; an older one just lets go.
    if (impl_ && impl_->generation == generation_) impl_->stop();
    impl_ = nullptr;
}

// Names are stored in lower case, so the search ignores case. Of repeated headers the first is
// returned.
std::optional<std::string> Response::header(std::string_view name) const {
    std::string key = lower(name);
    for (const Header& h : headers_)
        if (h.name == key) return h.value;
    return std::nullopt;
}

// Returns at least one byte when there is one, often fewer than `n`; 0 means the end of the body.
// `n` must be greater than 0.
Result<std::size_t> Response::read(char* out, std::size_t n) {
    if (!impl_ || impl_->generation != generation_) return fail("Antwort durch eine neue Anfrage beendet");
    Impl& s = *impl_;
    if (s.unread() == 0 && !s.done) {
        // Set before the transfer is resumed, since resuming can deliver data at once and it
        // should land in the caller's buffer.
        s.direct = out;
        s.direct_cap = n;
        s.direct_len = 0;
        if (s.paused) {
            s.paused = false;
            curl_easy_pause(s.easy, CURLPAUSE_CONT);
        }
        s.drive([&] { return s.direct_len > 0 || s.unread() > 0; });
        // The buffer belongs to the caller and is valid only during this call, so later deliveries
        // must not reach it.
        s.direct = nullptr;
        if (s.direct_len > 0) return s.direct_len;
    }
    if (s.unread() > 0) {
        std::size_t k = std::min(n, s.unread());
        std::memcpy(out, s.pending.data() + s.pending_at, k);
        s.pending_at += k;
        // Resumed only when all is read and copied out, because a delivery made during the resume
        // clears `pending` and fills it anew.
        if (s.paused && s.unread() == 0) {
            s.paused = false;
            curl_easy_pause(s.easy, CURLPAUSE_CONT);
        }
        return k;
    }
    // Comes after the buffered bytes, so the reader gets all that arrived before hearing of the
    // failure.
    if (s.result != CURLE_OK) return fail(s.error_text());
    return std::size_t{0};
}

Result<std::string> Response::read_all(std::uint64_t limit) {
    std::string out;
    // The stated length is only a hint for the allocation, used when it lies within the limit; the
    // loop below counts the real bytes.
    if (content_length_ && *content_length_ <= limit) out.reserve(static_cast<std::size_t>(*content_length_));
    char buf[65536];
    for (;;) {
        auto got = read(buf, sizeof buf);
        if (!got) return fail(got.error());
        if (*got == 0) return out;
        // Tested before appending, so `out` does not grow past `limit`; a body of exactly `limit`
        // bytes is accepted.
        if (out.size() + *got > limit) return fail("Antwort grösser als erlaubt");
        out.append(buf, *got);
    }
}

}  // namespace veriroz_razad::http
